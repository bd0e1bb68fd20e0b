// The pins-and-ports dialog offscreen, and pictures of it and of a sheet with
// port drivers for a look by eye.
#include "testsupport/hardware/HwFixtures.h"

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "TestPaths.h"
#include "core/Platine.h"
#include "core/ui/DLG_Default.h"
#include "hardware/framework/DLG_PinPort.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/Locale.h"
#include "testsupport/platform/ProcessLocale.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Runs the pins-and-ports dialog offscreen and checks that its panel and the driver's pins stay in
// step. The dialog is one shared object, made before each test and freed after it, and the tests
// reach its panel through a short accessor. Ports are handed to the panel, rows are clicked by
// calling the handlers, and the result is read from the widgets or from the pins. Modal dialogs
// opened on the way are answered by a script that must be queued before the call that opens them.
// The last test saves two pictures.
class PinDialog : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    CreatePinPortDlg();
  }
  void TearDown() override {
    FreePinPortDlg();
    HwTest::TearDown();
  }
  TPinEdit& Edit() { return *PinPortDlg()->PinEdit; }
};

QString ScreenshotPath(const char* name) {
  // Saving an image does not create directories, so the folder is made first.
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  return QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + QLatin1String(name);
}

TEST_F(PinDialog, EditedDescriptionSurvivesCancel) {
  TTestDriver d;
  SetPinPanelPorts(d.Ports);
  TModalScript script;
  script.Then([&](QDialog&) {
    // Row 3 is the pin with index 3 and column 1 its description. The text goes to the pin as it
    // is edited, so Cancel has nothing left to undo.
    Edit().Grid->item(3, 1)->setText("Motor");
    return mrCancel;
  });
  PinPortDlg()->Execute(d.Name);
  EXPECT_EQ(d.Ports[0]->Pins[3]->Name, "Motor");
}

TEST_F(PinDialog, PinBoxFollowsThePin) {
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  TAOutPort* analog = nullptr;
  std::vector<std::unique_ptr<TIOPort>> ports;
  // The order gives the indices used below: 0 digital outputs, 1 analog outputs, 2 an analog input
  // port that stays without pins.
  ports.push_back(std::make_unique<TDOutPort>());
  ports.push_back(std::make_unique<TAOutPort>());
  ports.push_back(std::make_unique<TAInPort>());
  analog = static_cast<TAOutPort*>(ports[1].get());
  // The reference outlives the next AddPin, because a port holds its pins by pointer and a growing
  // list does not move them.
  TPin& u = analog->AddPin("U", "A0", 0, 10, true);
  u.Direction = 1;
  TPin& dir = analog->AddPin("Selectable", "A1", 0, 10, true);
  dir.Mode3 = 1;
  Edit().SetPortliste(ports);
  // A digital pin: no range, no button.
  EXPECT_TRUE(Edit().RangeLabel->text().isEmpty());
  EXPECT_FALSE(Edit().ConfigureBtn->isEnabled());
  // A driver's OnChange sees the port the shown pin belongs to.
  int portSeen = -1;
  // The panel must set CurrentPort before it calls the hook; otherwise a driver would still see
  // port 0 here.
  Edit().OnChange = [&](TPinEdit* e) { portSeen = e->CurrentPort; };
  Edit().PortListClick(1);
  EXPECT_EQ(portSeen, 1);
  EXPECT_EQ(Edit().PortList->currentRow(), 1);
  // The hook captures a local variable by reference, while the panel lives on until TearDown.
  Edit().OnChange = nullptr;
  EXPECT_EQ(Edit().RangeLabel->text().toStdString(), "0,000 ... 10,000 (Ausgang)");
  EXPECT_TRUE(Edit().ConfigureBtn->isEnabled());
  EXPECT_EQ(Edit().PinBox->title().toStdString(), "U [A0]");
  // A range that is no number gives 0 .. 5.
  TModalScript script;
  script.Then([](QDialog& dlg) {
    auto edits = dlg.findChildren<QLineEdit*>();
    if (edits.size() >= 2) {
      // Only the lower limit is bad, yet both are replaced: the valid 10 is dropped and the pin
      // gets 0 to 5.
      edits[0]->setText("abc");
      edits[1]->setText("10");
    }
    return mrOk;
  });
  Edit().ConfigureClick();
  EXPECT_EQ(u.Low, 0.0L);
  EXPECT_EQ(u.High, 5.0L);
  // A pin whose direction may be chosen opens the direction row.
  Edit().GridClick(1);
  script.Then([](QDialog& dlg) {
    // The direction dialog has no text fields, which sets it apart from the range dialog.
    EXPECT_TRUE(dlg.findChildren<QLineEdit*>().isEmpty());
    return mrCancel;
  });
  Edit().ConfigureClick();
  EXPECT_EQ(script.Shown.back(), "Selectable");
  // A port without pins: the grid disabled, the pin box hidden.
  Edit().PortListClick(2);
  EXPECT_FALSE(Edit().Grid->isEnabled());
  EXPECT_TRUE(Edit().PinBox->isHidden());
  // No pin of the port shown before may stay selected, or later edits would go to a pin that is no
  // longer on display.
  EXPECT_EQ(Edit().SelectedPin, nullptr);
}

// The range shows with the user's separator and reads "," or "." alike, under every locale.
TEST_F(PinDialog, RangeDialogReadsTypedNumbersUnderEveryLocale) {
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  std::vector<std::unique_ptr<TIOPort>> ports;
  ports.push_back(std::make_unique<TAInPort>());
  TPin& pin = ports[0]->AddPin("U", "A0", 0, 10, true);
  Edit().SetPortliste(ports);
  Edit().GridClick(0);
  ASSERT_EQ(Edit().SelectedPin, &pin);
  for (const std::string& name : InstalledTestLocales()) {
    // The process locale changes with each round while the user's separator stays a comma, so a
    // conversion that follows the C locale would fail in some of them.
    TProcessLocale locale(name);
    for (const TTypedNumber& typed : kTypedNumbers) {
      SCOPED_TRACE(name + " " + typed.text);
      // The round before wrote the typed number into both limits, so they are set again to give
      // the expected texts.
      pin.Low = -0.25L;
      pin.High = 12.5L;
      std::vector<std::string> shown;
      TModalScript script;
      script.Then([&](QDialog& dlg) {
        for (QLineEdit* edit : dlg.findChildren<QLineEdit*>()) {
          shown.push_back(edit->text().toStdString());
          edit->setText(typed.text);
        }
        return mrOk;
      });
      Edit().ConfigureClick();
      // The fields show only the digits needed, unlike the range label with its fixed three
      // decimals.
      EXPECT_EQ(shown, (std::vector<std::string>{"-0,25", "12,5"}));
      EXPECT_EQ(pin.Low, typed.value);
      EXPECT_EQ(pin.High, typed.value);
    }
  }
}

TEST_F(PinDialog, DestroyedDriverDialogUnhooksThePanel) {
  int changes = 0;
  // Stand for the hooks a driver's dialog sets. Destroying a TDefault_Dlg has to clear both, or
  // the panel could call into a dialog that is gone.
  Edit().OnChange = [&](TPinEdit*) { ++changes; };
  Edit().OnConfigure = [](TPinEdit*) {};
  { TDefault_Dlg dlg; }
  EXPECT_FALSE(Edit().OnChange);
  EXPECT_FALSE(Edit().OnConfigure);
}

TEST_F(PinDialog, Screenshots) {
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  // A registered test driver with an analog input port, its first pin chosen.
  std::unique_ptr<TObject> made = ClassRegistry().CreateObject("TTestDriver");
  auto& d = static_cast<TTestDriver&>(*made);
  auto analog = std::make_unique<TAInPort>();
  analog->AddPin("Temperature", "T0", -20, 120, true);
  analog->AddPin("Pressure", "P0", 0, 10, true);
  d.Ports.push_back(std::move(analog));
  // The port was added to the list directly, so the flat pin list has to be built again to include
  // its pins.
  d.RebuildPinList();
  SetPinPanelPorts(d.Ports);
  PinPortDlg()->setWindowTitle(QString::fromStdString(d.Name));
  // The driver comes with two ports of its own, so the added one has index 2.
  Edit().PortListClick(2);
  Edit().GridClick(0);
  EXPECT_EQ(Edit().SelectedPin, d.Ports[2]->Pins[0].get());
  EXPECT_EQ(Edit().RangeLabel->text().toStdString(), "-20,000 ... 120,000 (Eingang)");
  // grab renders the widget without putting it on screen.
  EXPECT_TRUE(PinPortDlg()->grab().toImage().save(ScreenshotPath("pins-and-ports.png")));

  TPlatine sheet;
  TBauteil* lpt = sheet.Add(MakeHost("TLPTInterface"));
  TBauteil* reg = sheet.Add(MakeHost("TwPort"));
  lpt->MoveBy({-200, 0});
  reg->MoveBy({400, 0});
  const TRect b = sheet.GetObjectsBounds(false);
  // Two sheet units go to one pixel, hence the halving. With a right edge at 1000 the bitmap is
  // (1000 + 100) / 2 = 550 pixels wide, 50 of them margin.
  TBitmap bitmap((b.Right + 100) / 2, (b.Bottom + 100) / 2);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Color = clr::White;
  canvas.Brush.Style = bsSolid;
  // The background is filled while coordinates are still pixels; after the scaling below, the same
  // rectangle would cover only a quarter of the bitmap.
  canvas.FillRect(TRect(0, 0, bitmap.Width(), bitmap.Height()));
  // The window and viewport extents take effect only in a mapping mode that lets them be set, so
  // the mode comes first.
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(2, 2);
  canvas.SetViewportExt(1, 1);
  sheet.PaintObjects(canvas);
  canvas.Release();
  EXPECT_TRUE(BitmapImage(bitmap).save(ScreenshotPath("sheet-with-port-drivers.png")));
}

}  // namespace
