// The set list on the real front-panel window: settings files saved by the
// window's own save and chosen again by click, hot key and web value, and the
// window in run appearance with every input element.
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_Joystick.h"
#include "frontpanel/FP_Setliste.h"
#include "frontpanel/FP_TextInput.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/bound/BT_Eingabe.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"

namespace {

using panel::TFrontplatte;

// Gives each test its own temporary folder and makes it the project's folder through the globals,
// so that the window and the set list look for settings files there. Only the project file's path
// is set; the fixture creates no such file. TearDown clears both paths before the base class
// resets its own state, because globals outlive the test and would carry this folder into the next
// one.
class SetListWindow : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    globals::LanguageIndex = 0;
    globals::RuntimeMode = false;
    globals::ProjectFileName = (dir_.Path() / "anlage.prj").string();
    globals::ProjectDir = dir_.Path();
  }
  void TearDown() override {
    globals::ProjectFileName.clear();
    globals::ProjectDir.clear();
    PanelTest::TearDown();
  }
  TTempDir dir_;
};

TEST_F(SetListWindow, SavedSettingsAreChosenByClickHotkeyAndWebValue) {
  TRecordingDialogs dialogs;
  TFrontplatte w;
  w.resize(400, 300);
  w.Root().Designation = "FP";
  auto* number = static_cast<TNumEingabe*>(w.AddElement(w.Root(), "TNumEingabe"));
  number->Designation = "NE1";
  number->SetBounds(10, 10, 96, 21);
  auto component = MakeObject<TBTNumEingabe>();
  // The link is made in both directions: the component learns its element, and the element holds a
  // plain pointer back. component therefore has to stay alive as long as the element may use it.
  component->SetPanelElement(number);
  number->Component = component.get();
  component->SimStart();
  auto* list = static_cast<TSetliste*>(w.AddElement(w.Root(), "TSetliste"));
  list->Designation = "SL1";
  list->SetBounds(10, 50, 120, 100);
  w.AllowSave = true;
  w.SetRunning(true);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  // Saved in the order 20, 80, so the panel stands at 80 afterwards, while the list shows achtzig
  // (80) in row 0 and zwanzig (20) in row 1. The two spellings of the extension show that both are
  // listed.
  for (const auto& [file, value] : {std::pair{"zwanzig.EST", 20.0}, {"achtzig.est", 80.0}}) {
    number->WebValue(std::to_string(static_cast<int>(value)));
    // The answer has to be queued before the click, since the save asks for the file name while
    // SaveBtnClick runs.
    dialogs.AnswerValue((dir_.Path() / file).string());
    w.SaveBtnClick();
  }
  ASSERT_EQ(Out(*component, 0), 80.0L);
  list->FillList();
  ASSERT_EQ(list->Count(), 2);
  ASSERT_EQ(list->EntryText(0), "achtzig");
  ASSERT_EQ(list->EntryText(1), "zwanzig");
  // Forgets the questions asked while saving, so that the later check for no requests covers the
  // choosing alone.
  dialogs.Requests.clear();

  auto click = [&](int row) {
    QListWidgetItem* item = list->List->item(row);
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget itself.
    QTest::mouseClick(list->List->viewport(), Qt::LeftButton, {}, list->List->visualItemRect(item).center());
  };
  auto hotkey = [&](int row) {
    list->Hotkeys[0]->ActionIndex = row == 0 ? 1 : 2;
    list->HotkeyDown(list->Hotkeys[0].get());
  };
  auto web = [&](int row) { list->WebValue(std::to_string(row)); };
  const struct {
    const char* how;
    std::function<void(int)> choose;
  } ways[] = {{"click", click}, {"hot key", hotkey}, {"web value", web}};
  for (const auto& way : ways) {
    // The panel starts at 80, so row 1 already has to change it. The second and third ways start
    // on the row the way before left selected; for them the steps to row 0 and back show the
    // change.
    for (const auto& [row, value] : {std::pair{1, 20.0}, {0, 80.0}, {1, 20.0}}) {
      SCOPED_TRACE(std::string(way.how) + " " + std::to_string(row));
      way.choose(row);
      EXPECT_EQ(number->Value, value);
      EXPECT_EQ(Out(*component, 0), static_cast<Extended>(value));
      EXPECT_EQ(list->SelectedIndex(), row);
    }
  }
  EXPECT_TRUE(dialogs.Requests.empty());
  EXPECT_FALSE(panel::SetListLoading);

  // A file that does not fit the panel: from the web it loads without a question,
  // by hot key the window asks.
  const std::filesystem::path odd = dir_.Path() / "zz.est";
  std::filesystem::copy_file(dir_.Path() / "zwanzig.EST", odd);
  // Append mode keeps the copied settings and adds a section for an element this panel does not
  // have. The temporary stream closes at the end of the statement, so the file is complete before
  // the list is filled.
  std::ofstream(odd, std::ios::app) << "[MainModul.FP.GONE]\nValue=1\n";
  list->FillList();
  ASSERT_EQ(list->EntryText(2), "zz");
  // Brings the panel to 80 first, which can be told apart from the 20 that the copied file holds.
  web(0);
  ASSERT_EQ(number->Value, 80.0);
  web(2);
  EXPECT_TRUE(dialogs.Requests.empty());
  EXPECT_EQ(number->Value, 80.0);
  dialogs.Answer(mrNo);
  list->Hotkeys[0]->ActionIndex = 2;
  list->HotkeyDown(list->Hotkeys[0].get());
  ASSERT_EQ(dialogs.Requests.size(), 1u);
  EXPECT_EQ(dialogs.Last().Caption, "Warnung");
  EXPECT_EQ(number->Value, 80.0);
  // Locals die in reverse order, so component goes before the window. Without its callback the
  // element cannot call into a destroyed component while the window is torn down.
  number->OnSetWert = nullptr;
}

TEST_F(SetListWindow, ScreenshotOfTheInputElementsOnARunningPanel) {
  for (const char* name : {"Morgen.EST", "Abend.EST", "Nacht.EST"}) std::ofstream(dir_.Path() / name) << "[Korvix]\n";
  TFrontplatte w;
  w.resize(520, 300);
  // Returns the base pointer, so each caller's static_cast has to name the same class as the
  // string it passes; nothing checks this at run time.
  auto add = [&](const char* cls, int left, int top, int width, int height) {
    TFP_Element* e = w.AddElement(w.Root(), cls);
    e->SetBounds(left, top, width, height);
    return e;
  };
  static_cast<TFPJoystick*>(add("TFPJoystick", 10, 10, 96, 96))->SetValue({60, 35});
  auto* wheel = static_cast<TFPRaendel*>(add("TFPRaendel", 10, 115, 64, 24));
  wheel->SetHorizontal(true);
  static_cast<THexInput*>(add("THexInput", 120, 10, 40, 60))->SetStand(12);
  static_cast<TNumEingabe*>(add("TNumEingabe", 175, 10, 120, 24))->WebValue("3.14");
  auto* choice = static_cast<TAuswahlliste*>(add("TAuswahlliste", 175, 45, 120, 21));
  choice->SetItems({"Aus", "Langsam", "Schnell"});
  choice->Select(2);
  auto* list = static_cast<TSetliste*>(add("TSetliste", 310, 10, 96, 80));
  list->FillList();
  list->Select(1);
  auto* display = static_cast<TASCII_Display*>(add("TASCII_Display", 310, 100, 190, 64));
  // The two carriage returns part the text into the three lines expected below.
  for (const char c : std::string("Temperatur 21.5\rDruck 1013\rOK")) display->PutChar(static_cast<std::uint8_t>(c));
  static_cast<TTastatur*>(add("TTastatur", 120, 150, 128, 32))->Memo->setPlainText("Eingabe");
  static_cast<TFP_Str_Edit*>(add("TFP_Str_Edit", 175, 80, 120, 21))->WebValue("Hallo");
  w.SetRunning(true);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(display->Lines().size(), 3u);
  // The macro has to be a string literal, as it is joined with the folder name at compile time.
  // The test checks that the picture could be saved, not what it shows.
  const QString dir = QStringLiteral(KORVIX_BUILD_DIR "/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(w.grab().toImage().save(dir + "/input-elements-running.png"));
}

}  // namespace
