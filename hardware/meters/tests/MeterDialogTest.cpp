// The drivers' texts by language, the model row of the dialog (only in the
// editor while stopped), OK at run time, timers that cannot start, and
// pictures of the dialogs for a look by eye.
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/MeterFixtures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "testsupport/platform/Screenshots.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Opens a driver's property dialog without running it, so that its rows and captions can be read
// from the sheet. The translation table is built when there is none yet, and tests that find one
// use it as it is.
class MeterDialog : public MeterTest {
 protected:
  void SetUp() override {
    MeterTest::SetUp();
    if (!TranslationTableExists()) BuildTranslationTable();
  }
  static void Open(TIOInterface& d, bool running, bool runtime) {
    // Both flags have to be set before the dialog is created, because its rows depend on them;
    // getKonfigData then fills it from the driver.
    d.InSimulation = running;
    d.InRuntimeMode = runtime;
    d.KonfigDlg = d.CreateKonfigDialog();
    d.getKonfigData();
  }
  // Needs an open KonfigDlg. The captions come in the order of the rows.
  static std::vector<std::string> Captions(TIOInterface& d) {
    std::vector<std::string> captions;
    const TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
    for (int i = 0; i < sheet.RowCount(); ++i) captions.push_back(sheet.Row(i)->Caption);
    return captions;
  }
};

TEST_F(MeterDialog, TextsByLanguage) {
  struct TCase {
    int Language;
    const char* Bibo;
    const char* PortCaption;
    const char* Channel;
    const char* SartoriusName;
    const char* SartoriusValue;
  } cases[] = {
      {0, "Multimeter\r(COM)", "DMM-Kanäle", "Kanal 1", "Sartorius-Waage", "Wert"},
      {1, "Multimeter\r(COM)", "DMM channels", "Channel 1", "Sartorius scale", "Value"},
      {2, "Multimètre\r(COM)", "Canaux DMM", "Canal 1", "Balance Sartorius", "Valeur"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Language);
    // Set before the drivers below are made, so that they are built in this language.
    globals::LanguageIndex = c.Language;
    TDMMInterface dmm;
    EXPECT_EQ(dmm.BiboName(), c.Bibo);
    EXPECT_EQ(dmm.Praefix(), "DMM");
    EXPECT_EQ(dmm.HelpContext, 36000);
    EXPECT_EQ(dmm.DmmPort()->Name, c.PortCaption);
    EXPECT_EQ(dmm.DmmPort()->Pins[0]->Name, c.Channel);
    EXPECT_EQ(dmm.DmmPort()->Pins[1]->Name, "Overrange");
    EXPECT_EQ(dmm.DmmPort()->Pins[1]->ShortName, "OL");
    EXPECT_EQ(dmm.DmmPort()->Pins[2]->ShortName, "ERR");
    EXPECT_EQ(dmm.NumOutputs, 0);
    TSartoriusInterface scale;
    EXPECT_EQ(scale.Name, c.SartoriusName);
    const auto& pins = scale.DmmPort()->Pins;
    // The scale has no overrange pin: its three are value, ready and error.
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(pins[0]->Name, c.SartoriusValue);
    EXPECT_EQ(pins[0]->ShortName, "Z");
    EXPECT_EQ(pins[1]->Name, "Ready");
    EXPECT_EQ(pins[1]->ShortName, "RDY");
    EXPECT_EQ(pins[2]->Name, "Error");
  }
  // A port on its own, without a driver around it, has one pin to start with.
  TDMMInPort fresh;
  ASSERT_EQ(fresh.Pins.size(), 1u);
  EXPECT_EQ(fresh.Pins[0]->ShortName, "Kx");
}

// The model decides how many pins the part has, and its row is missing as soon as the circuit runs
// or the run-time program is used. The COM row has to be there in all three cases.
TEST_F(MeterDialog, ModelRowOnlyInTheEditorWhileStopped) {
  struct TCase {
    const char* What;
    bool Running;
    bool Runtime;
    bool ModelRow;
  } cases[] = {{"editor, stopped", false, false, true},
               {"editor, running", true, false, false},
               {"run-time program", false, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TDMMInterface d;
    Open(d, c.Running, c.Runtime);
    const std::vector<std::string> rows = Captions(d);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "Gerät") != rows.end(), c.ModelRow);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "COM"), rows.end());
    EXPECT_EQ(d.KonfigDlg->Caption(), "Multimeter\r(COM)");
    // DlgModel is an index into the sorted names, not a type number. A new driver stands on M 3610
    // D, which is type 0.
    EXPECT_EQ(d.SortedModels()[static_cast<std::size_t>(d.DlgModel)], "M 3610 D");
    d.KonfigDlg.reset();
  }
  THygrotecInterface hygro;
  Open(hygro, false, false);
  EXPECT_EQ(hygro.KonfigDlg->Caption(), "Hygrosens");
}

// The same OK in two states. In the stopped editor it takes over name, type and pins of the chosen
// model. In the running circuit the model stays, but the protocol object is replaced all the same
// and has to connect and ask again.
TEST_F(MeterDialog, OkChangesTheModelInTheEditorAndRecreatesTheMeterAlways) {
  TDMMInterface editor;
  Open(editor, false, false);
  const auto& sorted = editor.SortedModels();
  // Looked up by name, because the place in the sorted list differs from the type number, 22.
  editor.DlgModel = static_cast<int>(std::find(sorted.begin(), sorted.end(), "LX 1108") - sorted.begin());
  editor.setKonfigData();
  EXPECT_EQ(editor.Name, "LX 1108");
  EXPECT_EQ(editor.Type(), 22);
  EXPECT_EQ(editor.InputPinCount(), 5);

  auto d = Started();
  Receive(*d, "DC  1.500   V\r");
  // Read and thrown away, so that the check after the OK sees just the requests sent from here on.
  Written();
  Open(*d, true, false);
  // Chooses the LX 1108 here too, which the running driver must not take over.
  d->DlgModel = editor.DlgModel;
  d->setKonfigData();
  EXPECT_EQ(d->Name, "M 3610 D");
  EXPECT_EQ(d->Type(), 0);
  // The 1.5 received before went with the old object.
  EXPECT_EQ(Channel(*d, 1), 0.0) << "a new protocol object";
  // The running circuit goes on reading through it.
  EXPECT_TRUE(d->Meter()->Comm.Connected());
  EXPECT_EQ(Written(), "DD");
  Receive(*d, "DC  2.500   V\r");
  EXPECT_EQ(Channel(*d, 1), 2.5);
  d->SimStop();
}

// First the timer by itself, which throws, then the driver, which must not let that out of
// SimStart and has to end up disconnected, silent and with Error set.
TEST_F(MeterDialog, TimerThatCannotStartLeavesTheMeterQuietWithError) {
  Timers.FailStarts = true;
  TMMTimer timer;
  try {
    timer.SetEnabled(true);
    // Reached if nothing was thrown. The handler is written out because the message is compared as
    // well.
    ADD_FAILURE() << "started";
  } catch (const EMMTimer& e) {
    EXPECT_STREQ(e.what(), "Unable to start multimedia timer.");
  }
  EXPECT_FALSE(timer.Enabled());
  TDMMInterface d;
  d.SetComPort(3);
  Line();
  EXPECT_NO_THROW(d.SimStart());
  EXPECT_FALSE(d.Meter()->Comm.Connected());
  EXPECT_EQ(Written(), "");
  EXPECT_EQ(Error(d), 5.0);
  d.SimStop();
}

// The host's dialog as it opens; with a row's caption, that row's list drawn open
// beside it, and its entries in `items`.
QImage DialogPicture(const char* driverClass, const std::string& listRow = {},
                     std::vector<std::string>* items = nullptr) {
  auto host = MakeHost(driverClass);
  TModalScript modal;
  QImage picture;
  // The script runs once EditProperties opens the dialog further down, so picture and items are
  // filled when that call returns. Ending with mrCancel closes the dialog without taking over any
  // setting.
  modal.Then([&](QDialog& dialog) {
    // Lets pending layout and paint events through before the picture is taken.
    QCoreApplication::processEvents();
    if (listRow.empty()) {
      picture = dialog.grab().toImage();
      return mrCancel;
    }
    TPropScrollbox& rows = DialogSheet(*host->Driver->KonfigDlg);
    QComboBox* combo = nullptr;
    // Takes the first row with this caption and casts its editor without a test, so listRow must
    // name a row with a combo box.
    for (int i = 0; i < rows.RowCount() && !combo; ++i)
      if (rows.Row(i)->Caption == listRow) combo = static_cast<TComboPropEditor*>(rows.Row(i)->Editor.get())->Combo;
    if (!combo) {
      // ASSERT macros return without a value and do not fit a lambda that has a result, hence the
      // failure and the return by hand.
      ADD_FAILURE() << "no row " << listRow;
      return mrCancel;
    }
    for (int i = 0; items && i < combo->count(); ++i) items->push_back(combo->itemText(i).toStdString());
    combo->showPopup();
    QCoreApplication::processEvents();
    // The open list is a window of its own and not part of dialog.grab(), so the two are drawn
    // into one picture that spans both.
    QWidget* list = combo->view()->window();
    const QRect area = dialog.frameGeometry().united(list->geometry());
    picture = QImage(area.size(), QImage::Format_RGB32);
    picture.fill(Qt::lightGray);
    QPainter painter(&picture);
    // Taking off the corner of the area turns screen positions into picture positions. The dialog
    // goes to geometry() and not frameGeometry(), because grab() leaves out the window frame.
    painter.drawPixmap(dialog.geometry().topLeft() - area.topLeft(), dialog.grab());
    painter.drawPixmap(list->geometry().topLeft() - area.topLeft(), list->grab());
    combo->hidePopup();
    return mrCancel;
  });
  host->EditProperties();
  return picture;
}

TEST_F(MeterDialog, ScreenshotsOfTheModelListAndTheHygrosensDialog) {
  const QImage dmm = DialogPicture("TDMMInterface", "Gerät");
  // A null picture means the script gave up early, for example because the row was not found.
  ASSERT_FALSE(dmm.isNull());
  EXPECT_TRUE(SaveScreenshot(dmm, "dmm-com-dialog-models.png"));
  const QImage hygro = DialogPicture("THygrotecInterface");
  ASSERT_FALSE(hygro.isNull());
  EXPECT_TRUE(SaveScreenshot(hygro, "hygrosens-dialog.png"));
}

// The port list a user picks the meter's converter from: each number with its device,
// one named in the port file too, those plugged in marked.
TEST_F(MeterDialog, ComListShowsTheDevices) {
  // COM 3 is mapped to a device that is not plugged in, while /dev/ttyUSB0 is plugged in and has
  // no mapping here. The mark must therefore appear at COM 5 and not at COM 3.
  MapCom(3, "/dev/serial/by-id/usb-FTDI_Messadapter");
  TestSerialBackend().Line("/dev/ttyUSB0");
  std::vector<std::string> items;
  const QImage picture = DialogPicture("TDMMInterface", "COM", &items);
  // The index in the list is the port number, as the three entries below show.
  ASSERT_EQ(items.size(), 100u);
  EXPECT_EQ(items[3], "COM 3 \u2013 /dev/serial/by-id/usb-FTDI_Messadapter");
  EXPECT_EQ(items[5], "COM 5 \u2013 /dev/ttyUSB0 (vorhanden)");
  EXPECT_EQ(items[6], "COM 6 \u2013 /dev/ttyUSB1");
  EXPECT_FALSE(picture.isNull());
}

TEST_F(MeterDialog, ScreenshotOfTheComListWithItsDevices) {
  MapCom(3, "/dev/serial/by-id/usb-FTDI_Messadapter");
  TestSerialBackend().Line("/dev/ttyUSB0");
  const QImage picture = DialogPicture("TDMMInterface", "COM");
  ASSERT_FALSE(picture.isNull());
  EXPECT_TRUE(SaveScreenshot(picture, "dmm-com-list-devices.png"));
}

// The chosen port in the closed box: a name too long for it keeps its number and its
// end, cut in the middle, and shows whole as the box's tool tip; a short one stays as it is.
TEST_F(MeterDialog, ChosenComEntryKeepsBothEndsInTheClosedBox) {
  // Present adds the mark for a plugged-in device, Cut says that the entry is too long for the
  // box. The second path is long but not plugged in, so its end is that of the path itself.
  struct TCase {
    int Com;
    const char* Path;
    bool Present;
    bool Cut;
  } cases[] = {
      {4, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", true, true},
      {6, "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D-if00-port0", false, true},
      {5, "/dev/ttyUSB0", true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    MapCom(c.Com, c.Path);
    if (c.Present) TestSerialBackend().Line(c.Path);
    auto host = MakeHost("TDMMInterface");
    static_cast<TSerialInterface&>(*host->Driver).SetComPort(c.Com);
    // Filled while the dialog is open and checked after it has closed.
    std::string whole, shown, tip;
    int room = 0, used = 0;
    bool drawn = false;
    TModalScript modal;
    modal.Then([&](QDialog&) {
      QCoreApplication::processEvents();
      TPropScrollbox& rows = DialogSheet(*host->Driver->KonfigDlg);
      for (int i = 0; i < rows.RowCount(); ++i) {
        if (rows.Row(i)->Caption != "COM") continue;
        const auto& row = static_cast<const TComboPropEditor&>(*rows.Row(i)->Editor);
        whole = row.Text();
        shown = row.ShownText();
        tip = row.Combo->toolTip().toStdString();
        QStyleOptionComboBox opt;
        opt.initFrom(row.Combo);
        // The width of the text field inside the box, without the arrow; the shown text has to fit
        // into it.
        room = row.Combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, row.Combo).width();
        used = row.Combo->fontMetrics().horizontalAdvance(QString::fromStdString(shown));
        // What the box draws is that text: a plain box holding only it looks the same.
        QComboBox plain(row.Combo->parentWidget());
        // Parent and geometry are those of the real box, so a difference between the two pictures
        // comes from the text.
        plain.addItem(QString::fromStdString(shown));
        plain.setGeometry(row.Combo->geometry());
        drawn = row.Combo->grab().toImage() == plain.grab().toImage();
      }
      return mrCancel;
    });
    host->EditProperties();
    const std::string number = "COM " + std::to_string(c.Com) + " \u2013 ";
    // The comparisons of head and tail below count on this form, so the test stops here if it
    // differs.
    ASSERT_EQ(whole, number + c.Path + (c.Present ? " (vorhanden)" : ""));
    EXPECT_LE(used, room) << shown;
    EXPECT_TRUE(drawn) << shown;
    if (!c.Cut) {
      EXPECT_EQ(shown, whole);
      EXPECT_EQ(tip, "");
      continue;
    }
    const std::string dots = "\u2026";
    // The ellipsis takes three bytes in UTF-8, so the tail begins at cut + 3.
    const std::size_t cut = shown.find(dots);
    ASSERT_NE(cut, std::string::npos) << shown;
    const std::string head = shown.substr(0, cut), tail = shown.substr(cut + dots.size());
    // Head and tail have to be the unchanged ends of the entry; nothing but the middle may be
    // missing.
    EXPECT_EQ(whole.substr(0, head.size()), head);
    EXPECT_EQ(whole.substr(whole.size() - tail.size()), tail);
    EXPECT_EQ(head.substr(0, number.size()), number) << shown;
    // Some of the path on both sides of the cut, the mark of a plugged-in device too.
    EXPECT_GT(head.size(), number.size()) << shown;
    // With the mark, part of the path must still stand before it. Without a mark the comparison is
    // with 0, and any tail will do.
    EXPECT_GT(tail.size(), std::string(c.Present ? " (vorhanden)" : "").size()) << shown;
    EXPECT_EQ(tip, whole);
  }
}

// A long path cut in the middle of the closed box.
TEST_F(MeterDialog, ScreenshotOfALongComEntry) {
  const char* path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  MapCom(4, path);
  TestSerialBackend().Line(path);
  auto host = MakeHost("TDMMInterface");
  static_cast<TSerialInterface&>(*host->Driver).SetComPort(4);
  TModalScript modal;
  // Takes the whole dialog with the box closed; what the box shows is checked in the test before.
  modal.Then([](QDialog& dialog) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveScreenshot(dialog, "dmm-com-long-name.png"));
    return mrCancel;
  });
  host->EditProperties();
}

}  // namespace
