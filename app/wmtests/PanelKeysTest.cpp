// The front panel's keys typed on the real keyboard (xdotool on the test's X server):
// the window sees every key before the element that has the focus, so Escape stops
// the run and F2 and the hot keys act whichever element has it; the window's own keys
// are never the focused element's, a key one of its own hot keys acted on is not its
// too, and every other key goes on to it; a key held down is one press however often
// the server repeats it, and every press typed between two releases counts; a
// full-screen panel starts with F9 and stops with Escape as often as its user likes;
// in the edit appearance a held arrow key moves the selection on. Escape stops the run
// before a hot key could see it, F9 starts it before the hot keys see it.
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "components/system/BT_Hotkey.h"
#include "core/Hotkey.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_Media.h"
#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Schalter.h"
#include "frontpanel/FP_TextInput.h"
#include "platform/Browser.h"
#include "platform/IniFiles.h"
#include "registry/Families.h"
#include "testsupport/platform/WaitCap.h"
#include "Keyboard.h"
#include "TestPaths.h"
#include "WindowManager.h"

namespace {

constexpr std::uint16_t kKeyA = 'A';
constexpr std::uint16_t kSpace = ' ';
constexpr std::uint16_t kPageUp = 0x21;
constexpr std::uint16_t kTab = 9;
constexpr std::uint16_t kReturn = 13;
constexpr std::uint16_t kDown = 40;
constexpr std::uint16_t kEscape = 27;
constexpr std::uint16_t kF9 = 120;

class PanelKeys : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    ShowMainWindow();
    if (HasFatalFailure()) return;
    hex_ = PlaceElement<THexInput>("TBTHexInput", 8, 8);
    hex_->Hotkeys[0]->KeyCode = kKeyA;
    hex_->Hotkeys[0]->ActionIndex = 4;  // "= INC"
    receiver_ = dynamic_cast<TBTHotkey_Empfangen*>(PlaceByName("TBTHotkey_Empfangen"));
    ASSERT_NE(receiver_, nullptr);
    receiver_->Hotkey().KeyCode = kKeyA;
    THotkey& key = receiver_->Hotkey();
    key.OnKeyDown = [this, down = key.OnKeyDown](THotkey* h) {
      ++Presses;
      down(h);
    };
    key.OnKeyUp = [this, up = key.OnKeyUp](THotkey* h) {
      ++Releases;
      up(h);
    };
    Form->RootSheet->SetAllSelected(false);
  }

  // The component's element, moved where no other element lies.
  template <class T = TFP_Element>
  T* PlaceElement(const std::string& component, int left, int top) {
    TIOBauteil* c = PlaceByName(component);
    EXPECT_NE(c, nullptr) << component;
    auto* e = c ? dynamic_cast<T*>(c->PanelElement) : nullptr;
    EXPECT_NE(e, nullptr) << component;
    if (!e) return nullptr;
    // A new element lies selected in its sizer until then.
    Fp().Root().DeselectElement(e);
    e->SetBounds(left, top, e->Width, e->Height);
    return e;
  }

  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // Started, with the panel window the one that gets the keys.
  void Run() {
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    Activate();
  }

  // The panel window shown and the one that gets the keys, as after a click on it.
  void Activate() {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    Xdotool({"windowactivate", "--sync", QString::number(Fp().winId())});
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Fp(); }, kWaitCapMs));
  }

  // Once what the program queued up to now has run (the window's own actions on the
  // keys delivered so far among it).
  void Served() {
    bool served = false;
    QMetaObject::invokeMethod(qApp, [&served] { served = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&served] { return served; }, kWaitCapMs));
  }

  // A key pressed and held until the server has repeated it `repeats` times, then released.
  void Hold(const char* key, int repeats) {
    const int pressed = Keys.Presses, released = Keys.Releases, repeated = Keys.Repeats;
    Xdotool({"keydown", key});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Presses > pressed; }, kWaitCapMs)) << key;
    const bool repeatedEnough = QTest::qWaitFor([&] { return Keys.Repeats >= repeated + repeats; }, kWaitCapMs);
    Xdotool({"keyup", key});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Releases > released; }, kWaitCapMs)) << key;
    ASSERT_TRUE(repeatedEnough) << key << ": the server repeated it " << Keys.Repeats - repeated << " times";
  }

  // What a click on the element gives the focus to: its edit or list where it has one,
  // else the element itself.
  static QWidget* FocusTarget(TFP_Element& element) {
    QWidget* w = panel::WidgetOf(&element);
    for (QWidget* child : w->findChildren<QWidget*>())
      if ((child->focusPolicy() & Qt::ClickFocus) && child->isVisible()) return child;
    return w;
  }

  void Focus(QWidget& target) {
    target.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &target; }, kWaitCapMs));
  }

  // A key typed, once the program has had its release (and so its press before it).
  void Type(const char* key) {
    const int released = Keys.Releases;
    Xdotool({"key", key});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Releases > released; }, kWaitCapMs)) << key;
  }

  bool ReceiverHigh() { return receiver_->Outputs[0]->Value >= 2.5L; }

  // A receive component more, its presses counted into `presses`.
  TBTHotkey_Empfangen* AddReceiver(int& presses) {
    auto* r = dynamic_cast<TBTHotkey_Empfangen*>(PlaceByName("TBTHotkey_Empfangen"));
    EXPECT_NE(r, nullptr);
    if (!r) return nullptr;
    THotkey& key = r->Hotkey();
    key.OnKeyDown = [&presses, down = key.OnKeyDown](THotkey* h) {
      ++presses;
      down(h);
    };
    return r;
  }

  void Click(QWidget& target) {
    const QPoint at = target.mapToGlobal(target.rect().center());
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &target; }, kWaitCapMs));
  }

  void Stop() {
    Type("Escape");
    ASSERT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs)) << "Escape stops the run";
  }

  // The element's "Value" in a settings or run-time state file, without blanks.
  static std::string StoredValue(const std::filesystem::path& file, const TFP_Element& element) {
    std::string v = TIniFile(file).ReadString("MainModul.Frontplatte." + element.Designation, "Value", "(none)");
    std::erase(v, ' ');
    return v;
  }

  TKeyWatch Keys;
  THexInput* hex_ = nullptr;
  TBTHotkey_Empfangen* receiver_ = nullptr;
  int Presses = 0;
  int Releases = 0;
};

TEST_F(PanelKeys, EscapeAndHotKeysActWhicheverElementHasTheFocus) {
  struct TRow {
    const char* Name;
    TFP_Element* Element;
    // How the user gave it the focus; a plain focus when empty.
    std::function<void()> Take;
  };
  const TRow rows[] = {
      {"HEX selector, after a click on its +", hex_,
       [this] {
         const QPoint at = hex_->PlusButton->mapToGlobal(hex_->PlusButton->rect().center());
         Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
         ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == panel::WidgetOf(hex_); }, kWaitCapMs));
       }},
      {"knob", PlaceElement("TBTPoti", 60, 8), {}},
      {"switch", PlaceElement("TBTSchalter", 160, 8), {}},
      {"slider", PlaceElement("TBTSlider", 220, 8), {}},
      {"joystick", PlaceElement("TBTJoyst", 8, 120), {}},
      {"thumbwheel", PlaceElement("TBTRaendel", 120, 120), {}},
      {"numeric input", PlaceElement("TBTNumEingabe", 8, 240), {}},
      {"ASCII input", PlaceElement("TBTTastatur", 120, 240), {}},
      {"HEX selection", PlaceElement("TBTAuswahlliste", 8, 300), {}},
      {"set list", PlaceElement("TBTSetliste", 240, 240), {}},
  };
  Form->RootSheet->SetAllSelected(false);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_NE(row.Element, nullptr);
    Run();
    if (row.Take) row.Take();
    else Focus(*FocusTarget(*row.Element));
    const std::uint32_t before = hex_->Stand;
    Presses = Releases = 0;
    Type("a");
    EXPECT_EQ(hex_->Stand, (before + 1) % 16) << "the HEX selector's hot key A \"= INC\"";
    EXPECT_EQ(Presses, 1) << "the receive component's hot key A";
    const std::size_t asked = Dialogs.Requests.size();
    Type("F2");
    // The window acts on its own keys once the key is delivered.
    Served();
    EXPECT_EQ(Dialogs.Requests.size(), asked + 1) << "F2 asks where to save the settings";
    if (Dialogs.Requests.size() > asked) {
      EXPECT_EQ(Dialogs.Last().Kind, TDialogKind::SaveFile);
    }
    Type("Escape");
    EXPECT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs)) << "Escape stops the run";
    EXPECT_EQ(Releases, 1) << "the receive component's hot key A";
    if (globals::SimulationRunning) Form->SB_StopClick();
  }
}

// A browser placed on the shown panel gives the window a new native window (the page
// is drawn by the graphics card's means); its keys still reach the hot keys and the
// window's own actions, and the running panel sees them however often a browser comes.
TEST_F(PanelKeys, TheKeysStillActAfterABrowserIsPlacedOnTheShownPanel) {
#ifndef KORVIX_BROWSER_MODULE_FILE
  GTEST_SKIP() << "a build without the web browser";
#else
  // The sanitizer build's tests give the programs they start no GL on the X server, and
  // the page's window cannot be drawn without it.
  if (qgetenv("QT_XCB_GL_INTEGRATION") == "none") GTEST_SKIP() << "no GL on this run's X connection";
  // The engine asks no name server: the home page's name fails here and now.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--host-resolver-rules=\"MAP * ~NOTFOUND\"");
  const browser::TBrowserFactory previous = browser::SetBrowserFactory(nullptr);
  browser::SetBrowserModule(KORVIX_BROWSER_MODULE_FILE);
  for (int browsers = 1; browsers <= 2; ++browsers) {
    SCOPED_TRACE(std::to_string(browsers) + " browser(s) placed");
    auto* web = PlaceElement<TFP_Browser>("TBTBrowser", 100 * browsers, 120);
    ASSERT_NE(web, nullptr);
    ASSERT_NE(web->Control(), nullptr) << "the browser's control is made on the panel";
    Form->RootSheet->SetAllSelected(false);
    Run();
    const std::uint32_t before = hex_->Stand;
    Presses = 0;
    Type("a");
    EXPECT_EQ(hex_->Stand, (before + 1) % 16) << "the HEX selector's hot key A \"= INC\"";
    EXPECT_EQ(Presses, 1) << "the receive component's hot key A";
    const std::size_t asked = Dialogs.Requests.size();
    Type("F2");
    Served();
    EXPECT_EQ(Dialogs.Requests.size(), asked + 1) << "F2 asks where to save the settings";
    Type("Escape");
    EXPECT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs)) << "Escape stops the run";
    if (globals::SimulationRunning) Form->SB_StopClick();
  }
  browser::SetBrowserModule({});
  browser::SetBrowserFactory(previous);
#endif
}

// The window acts on its own keys first and passes a key on to the hot keys only while
// the run goes on then: a receive component on Escape never sees the key that stopped
// the run, one on F9 sees the key that started it.
TEST_F(PanelKeys, EscapeAndF9StopAndStartTheRunBeforeTheHotKeysSeeThem) {
  struct TRow {
    const char* Key;
    std::uint16_t Code;
    bool RunningBefore;
    // How often the receive component fires on each key.
    int Fired;
  };
  const TRow rows[] = {{"Escape", kEscape, true, 0}, {"F9", kF9, false, 1}};
  for (const TRow& row : rows) {
    receiver_->Hotkey().KeyCode = row.Code;
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(std::string(row.Key) + ", round " + std::to_string(round));
      if (row.RunningBefore) {
        Run();
      } else {
        Fp().show();
        Activate();
      }
      if (HasFatalFailure()) return;
      Presses = 0;
      // The key's release may reach no window while the panel turns.
      Xdotool({"key", row.Key});
      ASSERT_TRUE(QTest::qWaitFor([&] { return globals::SimulationRunning != row.RunningBefore; }, kWaitCapMs))
          << row.Key << (row.RunningBefore ? " stops the run" : " starts the run");
      Served();
      EXPECT_EQ(Presses, row.Fired) << "the receive component's hot key " << row.Key;
      if (globals::SimulationRunning) Form->SB_StopClick();
    }
  }
}

TEST_F(PanelKeys, AHotKeyHeldDownIsOnePress) {
  Run();
  // No element's key handling in the way.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  const std::uint32_t before = hex_->Stand;
  const int pressed = Keys.Presses, released = Keys.Releases;
  // A busy machine: after each release the program gets it is kept from its events a
  // while, so a press that follows comes late by the program's clock.
  int releasesWhileHeld = 0;
  bool held = false;
  Keys.BeforeEachKey = [&](const QKeyEvent& key) {
    if (!held || key.type() != QEvent::KeyRelease || key.isAutoRepeat()) return;
    ++releasesWhileHeld;
    QMetaObject::invokeMethod(qApp, [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); },
                              Qt::QueuedConnection);
  };
  Xdotool({"keydown", "a"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Presses > pressed; }, kWaitCapMs));
  held = true;
  // Each repeat is a chance to take the key for pressed again.
  const int repeated = Keys.Repeats;
  const bool repeatedEnough = QTest::qWaitFor([&] { return Keys.Repeats >= repeated + 300; }, kWaitCapMs);
  held = false;
  EXPECT_TRUE(ReceiverHigh()) << "held";
  Xdotool({"keyup", "a"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Releases > released; }, kWaitCapMs));
  ASSERT_TRUE(repeatedEnough) << "the server repeated the key " << Keys.Repeats - repeated << " times";
  // The window has acted on the release by the next key at the latest.
  Type("Escape");
  Keys.BeforeEachKey = nullptr;
  EXPECT_EQ(hex_->Stand, (before + 1) % 16) << "\"= INC\" held for " << Keys.Repeats - repeated << " repeats, "
                                            << releasesWhileHeld << " releases the program got while it was held";
  EXPECT_EQ(Presses, 1) << "the receive component's hot key A";
  EXPECT_EQ(Releases, 1);
  EXPECT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs));
}

TEST_F(PanelKeys, AKeyTheFocusedElementAndAHotKeyShareActsOnce) {
  struct TRow {
    const char* Name;
    TFP_Element* Element;
    const char* Key;
    std::uint16_t Code;
    int Action;
    std::function<int()> Value;
  };
  auto* knob = PlaceElement<TPoti>("TBTPoti", 60, 8);
  auto* onOff = PlaceElement<TSchalter>("TBTSchalter", 160, 8);
  ASSERT_TRUE(knob && onOff);
  const TRow rows[] = {
      {"switch, Space and \"= TOG\"", onOff, "space", kSpace, 1, [onOff] { return onOff->GetEingeschaltet() ? 1 : 0; }},
      {"knob, Page Up and \"+1\"", knob, "Prior", kPageUp, 5, [knob] { return knob->Step(); }},
      {"HEX selector, Page Up and \"= INC\"", hex_, "Prior", kPageUp, 4, [this] { return static_cast<int>(hex_->Stand); }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    THotkey& key = *row.Element->Hotkeys[1];
    key.KeyCode = row.Code;
    key.ActionIndex = row.Action;
    Run();
    Focus(*FocusTarget(*row.Element));
    const int before = row.Value();
    Type(row.Key);
    EXPECT_EQ(row.Value(), before + 1) << "one press, one step";
    Type("Escape");
    ASSERT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs));
    key.KeyCode = 0;
  }
}

// Receive components on keys a person types into an input: each fires, and each key
// goes on to the input as well, so what is typed is what the input takes.
TEST_F(PanelKeys, AKeyReceiveComponentsActOnGoesOnToTheFocusedInput) {
  auto* number = PlaceElement<TNumEingabe>("TBTNumEingabe", 8, 240);
  auto* text = PlaceElement<TFP_Str_Edit>("TBTStrEdit", 120, 240);
  auto* list = PlaceElement<TAuswahlliste>("TBTAuswahlliste", 8, 300);
  ASSERT_TRUE(number && text && list);
  list->SetItems({"rot", "gelb", "gr\u00fcn"});
  int presses[2] = {0, 0};
  TBTHotkey_Empfangen* receivers[2] = {AddReceiver(presses[0]), AddReceiver(presses[1])};
  ASSERT_TRUE(receivers[0] && receivers[1]);
  struct TRow {
    const char* Name;
    TFP_Element* Element;
    // The receive components' keys.
    std::vector<std::uint16_t> HotKeys;
    std::vector<const char*> Typed;
    // How often each receive component fired.
    std::vector<int> Fired;
    std::function<void()> Check;
  };
  QWidget* numberEdit = FocusTarget(*number);
  const TRow rows[] = {
      {"numeric input, 12,5 with hot keys 1 and 5", number, {'1', '5'}, {"1", "2", "comma", "5", "Return"}, {1, 1},
       [number] { EXPECT_DOUBLE_EQ(number->Value, 12.5) << number->EditText(); }},
      {"text input, Serie 15 fertig with hot keys 1 and 5", text, {'1', '5'},
       {"S", "e", "r", "i", "e", "space", "1", "5", "space", "f", "e", "r", "t", "i", "g", "Return"}, {1, 1},
       [text] { EXPECT_EQ(text->CurrentText, "Serie 15 fertig"); }},
      {"numeric input, 7,25 with hot key Return", number, {kReturn}, {"7", "comma", "2", "5", "Return"}, {1},
       [number] { EXPECT_DOUBLE_EQ(number->Value, 7.25) << number->EditText(); }},
      {"numeric input, hot key Tab", number, {kTab}, {"Tab"}, {1},
       [numberEdit] { EXPECT_NE(QApplication::focusWidget(), numberEdit) << "the focus moves on"; }},
      {"selection, hot key Down", list, {kDown}, {"Down"}, {1},
       [list] { EXPECT_EQ(list->Combo->currentIndex(), 1) << "the selection moves down"; }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    for (std::size_t i = 0; i < 2; ++i) receivers[i]->Hotkey().KeyCode = i < row.HotKeys.size() ? row.HotKeys[i] : 0;
    Run();
    list->Combo->setCurrentIndex(0);
    Focus(*FocusTarget(*row.Element));
    presses[0] = presses[1] = 0;
    for (const char* key : row.Typed) Type(key);
    row.Check();
    for (std::size_t i = 0; i < row.Fired.size(); ++i) EXPECT_EQ(presses[i], row.Fired[i]) << "receive component " << i;
    Stop();
  }
}

// The window's own keys with an input focused: the input keeps what it shows, for the
// stop, for the save and for the next run that starts where the last one stopped.
TEST_F(PanelKeys, TheWindowsOwnKeysNeverReachTheFocusedInput) {
  auto* number = PlaceElement<TNumEingabe>("TBTNumEingabe", 8, 240);
  auto* keyboard = PlaceElement<TTastatur>("TBTTastatur", 120, 240);
  ASSERT_TRUE(number && keyboard);
  const std::filesystem::path settings = Dir / "Sollwerte.EST";
  const std::filesystem::path state = Dir / "UNSAVED_Default.set";
  struct TRow {
    const char* Name;
    TFP_Element* Element;
    // Done once the run is started and before the element has the focus.
    std::function<void()> Before;
    // Typed before the window's keys; a plain click into the element when empty.
    std::vector<const char*> Typed;
    // The window's keys; then Escape stops the run.
    std::vector<const char*> Own;
    // The element's value as shown and as stored.
    std::function<std::string()> Shown;
    std::string Stored;
  };
  const auto numberShown = [number] {
    std::string v = number->EditText();
    std::erase(v, ' ');
    return v;
  };
  const auto keyShown = [keyboard] { return std::to_string(keyboard->LastKey); };
  const TRow rows[] = {
      {"numeric input, 80 typed", number, {}, {"8", "0", "Return"}, {}, numberShown, "80"},
      {"numeric input at 80, a click into it", number, [number] { number->WebValue("80"); }, {}, {}, numberShown, "80"},
      {"numeric input, 80 typed, F2", number, {}, {"8", "0", "Return"}, {"F2"}, numberShown, "80"},
      {"numeric input, 80 typed, F9 and F8 twice", number, {}, {"8", "0", "Return"}, {"F9", "F8", "F8"}, numberShown,
       "80"},
      {"keyboard field, x typed", keyboard, {}, {"x"}, {}, keyShown, "120"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::filesystem::remove(settings);
    Run();
    if (row.Before) row.Before();
    if (row.Typed.empty()) Click(*FocusTarget(*row.Element));
    else Focus(*FocusTarget(*row.Element));
    for (const char* key : row.Typed) Type(key);
    const bool saves = std::find(row.Own.begin(), row.Own.end(), std::string_view("F2")) != row.Own.end();
    if (saves) Dialogs.AnswerValue(settings.string());
    for (const char* key : row.Own) {
      Type(key);
      Served();
      EXPECT_EQ(row.Shown(), row.Stored) << "after " << key;
    }
    Stop();
    EXPECT_EQ(StoredValue(state, *row.Element), row.Stored) << "in the run-time state";
    if (saves) {
      EXPECT_EQ(StoredValue(settings, *row.Element), row.Stored) << "in the settings file";
    }
    Run();
    EXPECT_EQ(row.Shown(), row.Stored) << "the next run";
    Stop();
  }
}

TEST_F(PanelKeys, EveryPressTypedFastCounts) {
  // A scanner types a key again within a millisecond or two of its release.
  for (const char* delay : {"1", "2"}) {
    SCOPED_TRACE(std::string("xdotool type --delay ") + delay);
    Run();
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    const std::uint32_t before = hex_->Stand;
    Presses = Releases = 0;
    Xdotool({"type", "--delay", delay, "aaaaaaaa"});
    // Each key reaches the window after the one typed before it.
    Type("b");
    EXPECT_EQ(Presses, 8) << "the receive component's hot key A";
    EXPECT_EQ(Releases, 8);
    EXPECT_EQ(hex_->Stand, (before + 8) % 16) << "the HEX selector's hot key A \"= INC\"";
    Type("Escape");
    ASSERT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs));
  }
}

TEST_F(PanelKeys, APushButtonHeldBySpaceStaysPressed) {
  auto* push = PlaceElement<TSchalter>("TBTTaster", 160, 8);
  ASSERT_NE(push, nullptr);
  ASSERT_TRUE(push->Taster);
  Run();
  Focus(*FocusTarget(*push));
  // Seen at each key the server sends while Space is down: the push button let go is a
  // release the window took for the key's.
  bool down = false;
  int letGo = 0, seen = 0;
  Keys.BeforeEachKey = [&](const QKeyEvent&) {
    if (!down) return;
    ++seen;
    letGo += push->GetEingeschaltet() ? 0 : 1;
  };
  const int pressed = Keys.Presses, released = Keys.Releases;
  Xdotool({"keydown", "space"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Presses > pressed; }, kWaitCapMs));
  down = true;
  const int repeated = Keys.Repeats;
  const bool repeatedEnough = QTest::qWaitFor([&] { return Keys.Repeats >= repeated + 500; }, kWaitCapMs);
  Xdotool({"keyup", "space"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Releases > released; }, kWaitCapMs));
  down = false;
  Keys.BeforeEachKey = nullptr;
  ASSERT_TRUE(repeatedEnough) << "the server repeated Space " << Keys.Repeats - repeated << " times";
  EXPECT_EQ(letGo, 0) << "of " << seen << " keys the server sent while Space was held";
  EXPECT_FALSE(push->GetEingeschaltet()) << "let go";
}

// With a small title bar the panel is a tool window of the main window: the main
// window's command keys and menu keys typed there stay the panel's, and act again once
// the main window has the keys.
TEST_F(PanelKeys, TheMainWindowsKeysActOnlyInTheMainWindow) {
  Fp().SmallTitleBar = true;
  Fp().SetRunning(false);
  TBauteil* hexComponent = nullptr;
  for (TBauteil* o : Form->RootSheet->Objects)
    if (auto* c = dynamic_cast<TIOBauteil*>(o); c && c->PanelElement == hex_) hexComponent = c;
  ASSERT_NE(hexComponent, nullptr);
  struct TRow {
    const char* Name;
    std::vector<const char*> Keys;
    // What the sheet has selected as the keys come.
    TBauteil* Selected;
  };
  const TRow rows[] = {
      {"add a panel", {"ctrl+o"}, nullptr},
      {"the panel menu and its add command", {"alt+f", "h"}, nullptr},
      {"select all", {"ctrl+a"}, nullptr},
      {"cut", {"ctrl+x"}, receiver_},
      {"delete", {"Delete"}, hexComponent},
  };
  // The sheet's objects, and those of them selected.
  const auto sheet = [this] {
    const auto& objects = Form->RootSheet->Objects;
    const auto selected = std::count_if(objects.begin(), objects.end(), [](TBauteil* o) { return o->Selected; });
    return std::to_string(objects.size()) + " objects, " + std::to_string(selected) + " selected";
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Form->RootSheet->SetAllSelected(false);
    if (row.Selected) row.Selected->SetSelected(true);
    const auto before = sheet();
    const int tabs = Fp().TabCount();
    Activate();
    for (const char* key : row.Keys) Type(key);
    Served();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    EXPECT_EQ(Fp().TabCount(), tabs);
    EXPECT_EQ(sheet(), before);
  }
  // The main window's own key is there as before.
  Xdotool({"windowactivate", "--sync", QString::number(Form->winId())});
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == Form.get(); }, kWaitCapMs));
  const int tabs = Fp().TabCount();
  Type("ctrl+o");
  Served();
  EXPECT_EQ(Fp().TabCount(), tabs + 1);
}

TEST_F(PanelKeys, AHeldArrowKeyMovesTheSelectionOnInTheEditAppearance) {
  struct TRow {
    const char* Modifier;
    const char* Key;
    int Dx, Dy;
  };
  // The grid's step; with Ctrl one pixel.
  const TRow rows[] = {{nullptr, "Right", 4, 0}, {nullptr, "Down", 0, 4}, {"ctrl", "Right", 1, 0}};
  const int savedGrid = panel::GridSize;
  panel::GridSize = 4;
  TFP_Element* moved = PlaceElement("TBTSchalter", 8, 8);
  ASSERT_NE(moved, nullptr);
  Fp().show();
  Fp().resize(1000, 800);
  Activate();
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Modifier ? row.Modifier : "") + " " + row.Key);
    moved->SetBounds(8, 8, moved->Width, moved->Height);
    Fp().Root().SelectElement(Fp().Root().IndexOfElement(moved));
    const int presses = Keys.Downs[row.Dx ? Qt::Key_Right : Qt::Key_Down];
    // Held before the key and let go after it, as a person does.
    if (row.Modifier) {
      const int pressed = Keys.Presses;
      Xdotool({"keydown", row.Modifier});
      ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Presses > pressed; }, kWaitCapMs));
    }
    Hold(row.Key, 8);
    if (row.Modifier) {
      const int released = Keys.Releases;
      Xdotool({"keyup", row.Modifier});
      ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Releases > released; }, kWaitCapMs));
    }
    const int steps = Keys.Downs[row.Dx ? Qt::Key_Right : Qt::Key_Down] - presses;
    Served();
    Fp().Root().Deselect(-1);
    EXPECT_EQ(moved->Left, 8 + row.Dx * steps) << steps << " presses and repeats";
    EXPECT_EQ(moved->Top, 8 + row.Dy * steps) << steps << " presses and repeats";
  }
  panel::GridSize = savedGrid;
}

TEST_F(PanelKeys, AFullScreenPanelStartsWithF9AndStopsWithEscapeAgainAndAgain) {
  Fp().FullScreen = true;
  Fp().show();
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Typed as a person does; the release may reach another window, the new one not yet shown.
    Activate();
    Xdotool({"key", "F9"});
    ASSERT_TRUE(QTest::qWaitFor([] { return globals::SimulationRunning; }, kWaitCapMs)) << "F9 starts the run";
    ASSERT_TRUE(QTest::qWaitFor([this] { return Fp().isVisible() && Fp().windowFlags() & Qt::FramelessWindowHint; },
                                kWaitCapMs))
        << "full screen, without a border";
    Activate();
    Xdotool({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([] { return !globals::SimulationRunning; }, kWaitCapMs)) << "Escape stops the run";
    ASSERT_TRUE(QTest::qWaitFor([this] { return Fp().isVisible() && !(Fp().windowFlags() & Qt::FramelessWindowHint); },
                                kWaitCapMs))
        << "its border back";
  }
}

}  // namespace
