// The running front panel's keys typed on the real keyboard (xdotool on the test's X
// server): the window sees every key before the element that has the focus, so
// Escape stops the run and F2 and the hot keys act whichever element has it, and a
// key held down is one press however often the server repeats it.
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>

#include "components/system/BT_Hotkey.h"
#include "core/Hotkey.h"
#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_Eingabe.h"
#include "registry/Families.h"
#include "testsupport/platform/WaitCap.h"
#include "WindowManager.h"

namespace {

constexpr std::uint16_t kKeyA = 'A';
constexpr int kWaitMs = static_cast<int>(std::chrono::milliseconds(kWaitCap).count());

// The keys as the program's windows get them from the server: real presses and
// releases, and the presses the server repeats while a key is held.
class TKeyWatch : public QObject {
 public:
  TKeyWatch() { qApp->installEventFilter(this); }
  ~TKeyWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (!watched->isWindowType() || (type != QEvent::KeyPress && type != QEvent::KeyRelease)) return false;
    if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) Repeats += type == QEvent::KeyPress;
    else (type == QEvent::KeyPress ? Presses : Releases)++;
    return false;
  }
  int Presses = 0, Releases = 0, Repeats = 0;
};

class PanelKeys : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    InstallComponentFamilies();
    TForm1& form = Make();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    Xdotool({"windowactivate", "--sync", QString::number(Fp().winId())});
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Fp(); }, kWaitMs));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &target; }, kWaitMs));
  }

  // A key typed, once the program has had its release (and so its press before it).
  void Type(const char* key) {
    const int released = Keys.Releases;
    Xdotool({"key", key});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Releases > released; }, kWaitMs)) << key;
  }

  bool ReceiverHigh() { return receiver_->Outputs[0]->Value >= 2.5L; }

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
         ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == panel::WidgetOf(hex_); }, kWaitMs));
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
    EXPECT_EQ(Dialogs.Requests.size(), asked + 1) << "F2 asks where to save the settings";
    if (Dialogs.Requests.size() > asked) {
      EXPECT_EQ(Dialogs.Last().Kind, TDialogKind::SaveFile);
    }
    Type("Escape");
    EXPECT_FALSE(globals::SimulationRunning) << "Escape stops the run";
    EXPECT_EQ(Releases, 1) << "the receive component's hot key A";
    if (globals::SimulationRunning) Form->SB_StopClick();
  }
}

TEST_F(PanelKeys, AHotKeyHeldDownIsOnePress) {
  Run();
  // No element's key handling in the way.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  const std::uint32_t before = hex_->Stand;
  const int pressed = Keys.Presses, released = Keys.Releases;
  Xdotool({"keydown", "a"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Presses > pressed; }, kWaitMs));
  QTest::qWait(1500);
  EXPECT_TRUE(ReceiverHigh()) << "held";
  Xdotool({"keyup", "a"});
  ASSERT_TRUE(QTest::qWaitFor([&] { return Keys.Releases > released; }, kWaitMs));
  ASSERT_GT(Keys.Repeats, 0) << "the server repeated nothing: the test shows nothing";
  // The window has acted on the release by the next key at the latest.
  Type("Escape");
  EXPECT_EQ(hex_->Stand, (before + 1) % 16) << "\"= INC\" held 1.5 s (" << Keys.Repeats << " repeats)";
  EXPECT_EQ(Presses, 1) << "the receive component's hot key A";
  EXPECT_EQ(Releases, 1);
  EXPECT_FALSE(globals::SimulationRunning);
}

}  // namespace
