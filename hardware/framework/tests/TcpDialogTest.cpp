// The network drivers' dialogs offscreen: which rows exist when, which are
// enabled and greyed, the port text, what OK and Cancel keep of the values
// confirmed in the rows' own dialogs, and pictures for a look by eye.
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/HwFixtures.h"

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

#include "TestPaths.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "core/ui/DLG_Sync.h"
#include "hardware/framework/IO_NetAVR.h"
#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_TCP.h"
#include "testsupport/platform/TestModal.h"

namespace {

// Builds the drivers' configuration dialogs, finds rows by their German captions and works them
// through their editors. Open fills the rows from the driver; WriteBack and then setKonfigData
// carry changed contents back, while RestoreKonfigData undoes what a choice has already changed in
// the driver. One test goes through EditProperties instead and answers the nested modal dialogs
// from a script. The last one saves pictures.
constexpr TColor kGrey = 0x808080;

// Returns null when no row has exactly this caption; the tests use that to show that a row is
// absent.
TPropEditor* RowOf(TIOInterface& d, const std::string& caption) {
  TPropScrollbox& sheet = DialogSheet(*d.KonfigDlg);
  for (int i = 0; i < sheet.RowCount(); ++i)
    if (sheet.Row(i)->Caption == caption) return sheet.Row(i)->Editor.get();
  return nullptr;
}

// The darkest channel among the pixels of a row's caption as it is drawn: the colour the user sees
// its text in, whatever the palette holds (the caption panel's background is light).
int DarkestDrawn(const TPropEditor& row) {
  const QImage shot = row.NameLabel->grab().toImage();
  int darkest = 255;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      darkest = std::min({darkest, c.red(), c.green(), c.blue()});
    }
  return darkest;
}

// Both flags have to be set before the dialog is created, because they decide which rows it gets.
void Open(TIOInterface& d, bool running, bool runtime) {
  d.InSimulation = running;
  d.InRuntimeMode = runtime;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
}

// Language 0 gives the German captions that RowOf is asked for. The translation table is built
// only if there is none yet.
class TcpDialog : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    globals::LanguageIndex = 0;
    if (!TranslationTableExists()) BuildTranslationTable();
  }
};

TEST_F(TcpDialog, ModeAndSignalRowsOnlyInTheEditorWhileStopped) {
  struct TCase {
    const char* What;
    bool Running;
    bool Runtime;
    bool Editable;
  } cases[] = {{"editor, stopped", false, false, true},
               {"editor, running", true, false, false},
               {"run-time program", false, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTCP link;
    Open(link, c.Running, c.Runtime);
    // Compares the row's presence with Editable, so a row too many fails as well as one missing.
    // "Kanal" below has to be there in all three cases.
    EXPECT_EQ(RowOf(link, "Typ") != nullptr, c.Editable);
    EXPECT_EQ(RowOf(link, "Signal") != nullptr, c.Editable);
    EXPECT_NE(RowOf(link, "Kanal"), nullptr);
    TPureTCP raw;
    Open(raw, c.Running, c.Runtime);
    EXPECT_EQ(RowOf(raw, "Typ") != nullptr, c.Editable);
    EXPECT_NE(RowOf(raw, "Synchronisation"), nullptr);
  }
}

TEST_F(TcpDialog, DisabledRowsAreGreyedAsTheChoicesChange) {
  struct TCase {
    const char* What;
    int Mode;
    int Framing;
    bool Host;
    bool Delimiter;
    bool Fixed;
  } cases[] = {{"client, delimiter", 0, 0, true, true, false}, {"server, fixed length", 1, 1, false, false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TPureTCP raw;
    Open(raw, false, false);
    // Nothing is written back after the two choices: the other rows have to react to the selection
    // itself.
    static_cast<TComboPropEditor*>(RowOf(raw, "Typ"))->SetItemIndex(c.Mode);
    static_cast<TComboPropEditor*>(RowOf(raw, "Synchronisation"))->SetItemIndex(c.Framing);
    const std::pair<const char*, bool> rows[] = {
        {"Host", c.Host}, {"Trennzeichen", c.Delimiter}, {"Fest (n Bytes)", c.Fixed}};
    for (const auto& [caption, enabled] : rows) {
      TPropEditor* row = RowOf(raw, caption);
      ASSERT_NE(row, nullptr) << caption;
      EXPECT_EQ(row->Enabled(), enabled) << caption;
      EXPECT_EQ(row->CaptionColor(), enabled ? clr::Black : kGrey) << caption;
      // Drawn black (anti-aliased edges are lighter, never darker) or in grey 0x80.
      const int darkest = DarkestDrawn(*row);
      // Black text has to come out below 0x40. Grey is 0x80 and may be off by 0x20 either way,
      // from 0x60 to 0xA0, which leaves a gap between the two ranges.
      if (enabled)
        EXPECT_LT(darkest, 0x40) << caption;
      else
        EXPECT_TRUE(darkest >= 0x60 && darkest <= 0xA0) << caption << " drawn with darkest channel " << darkest;
    }
    TTCP link;
    Open(link, false, false);
    static_cast<TComboPropEditor*>(RowOf(link, "Typ"))->SetItemIndex(c.Mode);
    EXPECT_EQ(RowOf(link, "Host")->Enabled(), c.Host);
  }
}

TEST_F(TcpDialog, SignalKindRebuildsThePinsAndCancelRestoresThem) {
  TTCP link;
  Open(link, false, false);
  // The choice rebuilds the driver's ports at once, before any OK: 17 pins instead of 2.
  // Cancelling therefore has to restore the pins as well as the setting.
  static_cast<TComboPropEditor*>(RowOf(link, "Signal"))->SetItemIndex(1);
  EXPECT_EQ(link.Ports[0]->Pins.size(), 17u);
  EXPECT_EQ(link.Ports[1]->Pins[2]->ShortName, "RX2");
  EXPECT_EQ(link.NumOutputs, 17);
  link.RestoreKonfigData();
  EXPECT_EQ(link.Ports[0]->Pins.size(), 2u);
  EXPECT_EQ(link.SignalKind, 0);
}

// The delimiter and the frame are confirmed in dialogs of their own, but they are
// the driver's settings: the driver's dialog keeps them with OK and, as with every
// other row, leaves the driver as it was with Cancel.
TEST_F(TcpDialog, ConfirmedDelimiterAndFrameStayOnlyWhenTheDriverDialogIsConfirmed) {
  for (const int outer : {mrOk, mrCancel}) {
    SCOPED_TRACE(outer == mrOk ? "OK" : "Abbrechen");
    auto host = MakeHost("TPureTCP");
    auto& raw = static_cast<TPureTCP&>(*host->Driver);
    // The driver's whole record before the dialog; after Cancel it has to come out byte for byte
    // the same, which also covers settings not compared by name.
    const TBytes before = Written([&](TStream& s, TWriter& w) { raw.writeToStream(s, w); });
    TModalScript modal;
    // The script's steps answer the dialogs in the order in which they open. This first one has
    // the driver's dialog, and its two clicks open the dialogs handled by the next two steps, so
    // the delimiter must be clicked before the frame.
    modal.Then([&](QDialog&) {
      RowOf(raw, "Trennzeichen")->ChangeBtn->click();
      RowOf(raw, "Rahmen")->ChangeBtn->click();
      return outer;
    });
    modal.Then([](QDialog& d) {
      static_cast<TSync_Dlg&>(d).SynchronEdit->setText("13 10");
      return mrOk;
    });
    modal.Then([](QDialog& d) {
      auto& frame = static_cast<TFrame_Dlg&>(d);
      frame.PrefixEdit->setText("$02");
      frame.SuffixEdit->setText("3");
      return mrOk;
    });
    EXPECT_EQ(host->EditProperties(), outer);
    // No step left over means that both inner dialogs really opened; otherwise the values after
    // Cancel would prove nothing.
    EXPECT_EQ(modal.PendingSteps(), 0u);
    const bool kept = outer == mrOk;
    EXPECT_EQ(raw.Options.Delimiter, kept ? "13 10" : "13");
    EXPECT_EQ(raw.Options.Prefix, kept ? "$02" : "");
    EXPECT_EQ(raw.Options.Suffix, kept ? "3" : "");
    if (!kept) {
      EXPECT_EQ(Written([&](TStream& s, TWriter& w) { raw.writeToStream(s, w); }), before);
    }
  }
}

TEST_F(TcpDialog, PortTextTakesItsLowSixteenBitsOrShowsTheConversionError) {
  TRecordingDialogs dialogs;
  // Port is the value expected afterwards: 70000 - 65536 = 4464, and a leading blank is accepted.
  // Text that is no number, the empty one included, leaves the port at 30000.
  struct TCase {
    const char* Text;
    std::uint16_t Port;  // of a device whose port was 30000
    bool Error;
  } cases[] = {{"70000", 4464, false}, {" 31001", 31001, false}, {"abc", 30000, true}, {"", 30000, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    dialogs.Requests.clear();
    TTCP link;
    Open(link, false, false);
    static_cast<TEditPropEditor*>(RowOf(link, "Port [TCP]"))->SetText(c.Text);
    DialogSheet(*link.KonfigDlg).WriteBack();
    link.setKonfigData();
    EXPECT_EQ(link.TcpPort, c.Port);
    // The raw device's framing comes after its port: not applied after an error.
    TPureTCP raw;
    // Set to the port a new TTCP has already, so that one expected value serves both devices.
    raw.Options.Port = 30000;
    Open(raw, false, false);
    static_cast<TEditPropEditor*>(RowOf(raw, "Port [TCP]"))->SetText(c.Text);
    // A second change in the same dialog, to see whether setKonfigData gets past the port.
    static_cast<TComboPropEditor*>(RowOf(raw, "Synchronisation"))->SetItemIndex(1);
    DialogSheet(*raw.KonfigDlg).WriteBack();
    raw.setKonfigData();
    EXPECT_EQ(raw.Options.Port, c.Port);
    EXPECT_EQ(raw.Options.FramingMode, c.Error ? 0 : 1);
    // One message from each of the two devices, or none at all.
    ASSERT_EQ(dialogs.Requests.size(), c.Error ? 2u : 0u);
    if (c.Error) {
      EXPECT_EQ(dialogs.Requests[0].Text, std::string("'") + c.Text + "' is not a valid integer value");
    }
  }
}

// mkpath also creates missing parent directories and is content if the directory exists already.
QString ScreenshotPath(const char* name) {
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  return QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + QLatin1String(name);
}

TEST_F(TcpDialog, Screenshots) {
  TPureTCP raw;
  // A server with a frame, so that the picture shows the host row greyed and the frame filled in.
  raw.Options.Mode = 1;
  raw.Options.Prefix = "$02";
  raw.Options.Suffix = "3";
  Open(raw, false, false);
  raw.KonfigDlg->FitToRows();
  EXPECT_TRUE(DialogWindow(*raw.KonfigDlg).grab().toImage().save(ScreenshotPath("raw-tcp-server-dialog.png")));
  TTCP link;
  link.Channel = 12;
  Open(link, false, false);
  link.KonfigDlg->FitToRows();
  EXPECT_TRUE(DialogWindow(*link.KonfigDlg).grab().toImage().save(ScreenshotPath("tcp-link-dialog.png")));
}

}  // namespace
