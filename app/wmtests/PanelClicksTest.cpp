// The running front panel's elements clicked, double-clicked and dragged with the
// real mouse (xdotool on the test's X server). Qt hands a widget the second press of
// a double-click only as a double-click: every press must still act as a press, the
// double-click opening the dialog of an element editable at run time besides. And
// what else a person does with the mouse and keys there: the set list loads an entry
// however it was chosen, the keyboard field takes only keys that type a character.
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScreen>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_Eingabe.h"
#include "frontpanel/FP_Joystick.h"
#include "frontpanel/FP_Poti.h"
#include "frontpanel/FP_Schalter.h"
#include "frontpanel/FP_Setliste.h"
#include "frontpanel/FP_TextInput.h"
#include "platform/GraphicsQt.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"
#include "WindowManager.h"

namespace {

// A point of a window as the server places it: the window manager may still be
// moving the window when Qt's idea of where it lies is already out of date.
struct TAt {
  WId Window;
  QPoint Point;
  TAt Moved(int dx, int dy) const { return {Window, Point + QPoint(dx, dy)}; }
};

TAt At(const QWidget& w, QPoint local) { return {w.window()->winId(), w.mapTo(w.window(), local)}; }
TAt Centre(const QWidget& w) { return At(w, w.rect().center()); }

QStringList MoveTo(const TAt& at) {
  return {"mousemove", "--window", QString::number(at.Window), QString::number(at.Point.x()), QString::number(at.Point.y())};
}

// The mouse as the program's windows get it from the server, before any widget has
// seen it: at every release `Sample` reads the element, which has taken the press
// before it by then.
class TMouseWatch : public QObject {
 public:
  TMouseWatch() { qApp->installEventFilter(this); }
  ~TMouseWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWindowType()) return false;
    if (event->type() == QEvent::MouseButtonDblClick) {
      ++DoubleClicks;
    } else if (event->type() == QEvent::MouseMove) {
      LastMove = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      ++Releases;
      if (Sample) Samples.push_back(Sample());
    }
    return false;
  }
  void Reset(std::function<int()> sample) {
    Sample = std::move(sample);
    Samples.clear();
    Releases = DoubleClicks = 0;
  }
  std::function<int()> Sample;
  std::vector<int> Samples;
  int Releases = 0, DoubleClicks = 0;
  QPoint LastMove;
};

// What the user did at a point, as xdotool commands, with the releases and
// double-clicks the program must get from it.
struct TPattern {
  const char* Name;
  std::function<QStringList(const TAt&)> Commands;
  int Releases;
  int DoubleClicks;
};

QStringList Clicks(const TAt& at, int count) {
  return MoveTo(at) << "click" << "--repeat" << QString::number(count) << "--delay" << "120" << "1";
}

// Pressed, moved up and to the right in small steps, released.
QStringList Drag(const TAt& at) {
  QStringList c = MoveTo(at) << "mousedown" << "1";
  for (int d = 4; d <= 16; d += 4) c << MoveTo(at.Moved(d, -d));
  return c << "mouseup" << "1";
}

const TPattern kClick{"a click", [](const TAt& at) { return Clicks(at, 1); }, 1, 0};
const TPattern kFiveClicks{"5 clicks 120 ms apart", [](const TAt& at) { return Clicks(at, 5); }, 5, 2};
const TPattern kDoubleClick{"a double-click", [](const TAt& at) { return Clicks(at, 2); }, 2, 1};
const TPattern kGrabAgain{"clicked, then grabbed again within 400 ms and dragged",
                          [](const TAt& at) { return Clicks(at, 1) << "sleep" << "0.15" << Drag(at); }, 2, 1};

class PanelClicks : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    // A double-click for Qt however long a busy machine holds xdotool between the
    // clicks; a person's 120 ms are well inside the usual 400.
    interval_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(5000);
    TForm1& form = Make();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Qt takes a press near the last one within the interval for the second of a
    // double-click, the last test's press too; a move away over a window of ours
    // makes it forget that press.
    const QPoint away = form.mapToGlobal(QPoint(3, 3));
    for (const QPoint p : {away + QPoint(20, 20), away}) Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mouse.LastMove == away; }, kWaitCapMs)) << "the move away never came";
  }
  void TearDown() override {
    if (interval_ > 0) QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval_);
    globals::ProjectDir = projectDir_;
    PanelOnTheServerTest::TearDown();
  }

  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  // An element of the panel itself, where no other lies.
  template <class T>
  T* Add(const char* className, int left, int top, int width = 0, int height = 0) {
    auto* e = dynamic_cast<T*>(Fp().Root().AddElement(className));
    EXPECT_NE(e, nullptr) << className;
    if (!e) return nullptr;
    Fp().Root().DeselectElement(e);
    e->SetBounds(left, top, width > 0 ? width : e->Width, height > 0 ? height : e->Height);
    return e;
  }

  // Started, with the panel window the active one.
  void Run() {
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    Xdotool({"windowactivate", "--sync", QString::number(Fp().winId())});
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Fp(); }, kWaitCapMs));
  }

  // The pattern done at `at`, once the program has had every release of it and has
  // run what the last one queued.
  void Do(const TPattern& pattern, const TAt& at) {
    Xdotool(pattern.Commands(at));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mouse.Releases >= pattern.Releases; }, kWaitCapMs))
        << Mouse.Releases << " releases";
    QCoreApplication::processEvents();
    ASSERT_EQ(Mouse.Releases, pattern.Releases);
    ASSERT_EQ(Mouse.DoubleClicks, pattern.DoubleClicks) << "the server's clicks were not what the row needs";
  }

  TMouseWatch Mouse;
  TModalScript Modal;

 private:
  int interval_ = 0;
  const std::filesystem::path projectDir_ = globals::ProjectDir;
};

// A press acted when the reading changed since the one before (a switch toggles at
// the press, the HEX selector's + counts at the release) or, for a push button, when
// it was held at the release.
enum class TActs { Changes, HeldAtRelease };

int PressesActed(TActs acts, int before, const std::vector<int>& samples) {
  int n = 0;
  for (int s : samples) {
    n += acts == TActs::Changes ? s != before : s != 0;
    before = s;
  }
  return n;
}

TEST_F(PanelClicks, EveryPressActsAndADoubleClickAddsTheDialog) {
  auto* hex = Add<THexInput>("THexInput", 8, 8, 40, 60);
  auto* switchLook0 = Add<TSchalter>("TSchalter", 70, 8);
  auto* switchLook1 = Add<TSchalter>("TSchalter", 130, 8);
  auto* switchLook2 = Add<TSchalter>("TSchalter", 220, 8);
  auto* switchLook3 = Add<TSchalter>("TSchalter", 290, 8);
  auto* pushLook0 = Add<TSchalter>("TSchalter", 70, 120);
  auto* pushLook1 = Add<TSchalter>("TSchalter", 130, 120);
  ASSERT_TRUE(hex && switchLook0 && switchLook1 && switchLook2 && switchLook3 && pushLook0 && pushLook1);
  for (auto [element, look] : {std::pair{switchLook1, 1}, {switchLook2, 2}, {switchLook3, 3}, {pushLook1, 1}}) {
    element->Look = static_cast<std::int16_t>(look);
    element->ShowLook();
    element->SetBounds(element->Left, element->Top, 60, 50);
  }
  for (TSchalter* push : {pushLook0, pushLook1}) push->SetTaster(true);
  Run();

  auto on = [](TSchalter* s) { return [s] { return s->GetEingeschaltet() ? 1 : 0; }; };
  const struct {
    const char* Name;
    TFP_Element* Element;
    QWidget* Target;
    std::function<int()> Read;
    TActs Acts;
  } elements[] = {
      {"HEX selector's +", hex, hex->PlusButton, [hex] { return static_cast<int>(hex->Stand); }, TActs::Changes},
      {"switch, look 0", switchLook0, switchLook0, on(switchLook0), TActs::Changes},
      {"switch, look 1", switchLook1, switchLook1, on(switchLook1), TActs::Changes},
      {"switch, look 2", switchLook2, switchLook2, on(switchLook2), TActs::Changes},
      {"switch, look 3", switchLook3, switchLook3, on(switchLook3), TActs::Changes},
      {"push button, look 0", pushLook0, pushLook0, on(pushLook0), TActs::HeldAtRelease},
      {"push button, look 1", pushLook1, pushLook1, on(pushLook1), TActs::HeldAtRelease},
  };
  const struct {
    const TPattern& Pattern;
    bool Editable;
    std::size_t Dialogs;
  } patterns[] = {{kFiveClicks, false, 0}, {kDoubleClick, false, 0}, {kDoubleClick, true, 1}};
  for (const auto& e : elements) {
    for (const auto& p : patterns) {
      SCOPED_TRACE(std::string(e.Name) + ", " + p.Pattern.Name + (p.Editable ? ", editable at run time" : ""));
      e.Element->RuntimeEditable = p.Editable;
      Modal.Shown.clear();
      const int before = e.Read();
      Mouse.Reset(e.Read);
      Do(p.Pattern, Centre(*e.Target));
      // A button that counts at the release has counted the last one by now.
      Mouse.Samples.push_back(e.Read());
      EXPECT_EQ(PressesActed(e.Acts, before, Mouse.Samples), p.Pattern.Releases) << "presses that acted";
      EXPECT_EQ(Modal.Shown.size(), p.Dialogs) << "property dialogs";
      e.Element->RuntimeEditable = false;
      // The next row's first click is no double-click with this one's last.
      Xdotool({"mousemove", "0", "0"});
    }
  }
}

TEST_F(PanelClicks, KnobJoystickAndThumbwheelMoveOnEveryGrab) {
  auto* knob = Add<TPoti>("TPoti", 8, 8);
  auto* joystick = Add<TFPJoystick>("TFPJoystick", 100, 8);
  auto* wheel = Add<TFPRaendel>("TFPRaendel", 240, 8, 24, 48);
  ASSERT_TRUE(knob && joystick && wheel);
  Run();

  const struct {
    const char* Name;
    TFP_Element* Element;
    QWidget* Target;
    std::function<int()> Read;
  } elements[] = {
      {"knob", knob, knob, [knob] { return knob->Step(); }},
      {"joystick", joystick, joystick->Knob(),
       [joystick] { return joystick->CurrentValue().X * 1000 + joystick->CurrentValue().Y; }},
      {"thumbwheel", wheel, wheel->Ribs(), [wheel] { return static_cast<int>(wheel->Steps.size()); }},
  };
  for (const auto& e : elements) {
    {
      SCOPED_TRACE(std::string(e.Name) + ", " + kGrabAgain.Name);
      const int before = e.Read();
      Mouse.Reset({});
      Do(kGrabAgain, Centre(*e.Target));
      EXPECT_NE(e.Read(), before) << "the drag moved nothing";
      Xdotool({"mousemove", "0", "0"});
    }
    {
      SCOPED_TRACE(std::string(e.Name) + ", dragged after its run-time dialog");
      e.Element->RuntimeEditable = true;
      Modal.Shown.clear();
      Mouse.Reset({});
      const TAt at = Centre(*e.Target);
      Do(kDoubleClick, at);
      EXPECT_EQ(Modal.Shown.size(), 1u) << "property dialogs";
      e.Element->RuntimeEditable = false;
      const int before = e.Read();
      // Far enough from the double-click's place that this press is a plain one.
      const TPattern drag{"a drag", [](const TAt& p) { return Drag(p); }, 1, 0};
      Mouse.Reset({});
      Do(drag, at.Moved(0, 6));
      EXPECT_NE(e.Read(), before) << "the drag moved nothing";
      Xdotool({"mousemove", "0", "0"});
    }
  }
}

TEST_F(PanelClicks, TheSetListLoadsTheEntryChosenByClickDragOrKey) {
  TTempDir project;
  globals::ProjectDir = project.Path();
  auto* knob = Add<TPoti>("TPoti", 8, 8);
  auto* list = Add<TSetliste>("TSetliste", 100, 8, 120, 100);
  ASSERT_TRUE(knob && list);
  knob->Designation = "P1";
  list->Designation = "SL1";
  Run();
  // The settings files the window saves, one per knob position.
  for (const auto& [file, value] : {std::pair{"a.est", 20.0}, {"b.est", 80.0}}) {
    knob->SetValue(value);
    Dialogs.AnswerValue((project.Path() / file).string());
    Fp().SaveBtnClick();
  }
  list->FillList();
  ASSERT_EQ(list->Count(), 2);
  Dialogs.Requests.clear();

  auto entry = [list](int row) {
    return At(*list->List->viewport(), list->List->visualItemRect(list->List->item(row)).center());
  };
  const struct {
    const char* Name;
    std::function<void()> Choose;
  } ways[] = {
      {"a click on the entry",
       [&] {
         Mouse.Reset({});
         Do(kClick, entry(1));
       }},
      {"a press on the entry above released on it",
       [&] {
         Mouse.Reset({});
         const TAt from = entry(0), to = entry(1);
         Xdotool(MoveTo(from) << "mousedown" << "1" << MoveTo(from.Moved(0, (to.Point.y() - from.Point.y()) / 2))
                              << MoveTo(to) << "mouseup" << "1");
         ASSERT_TRUE(QTest::qWaitFor([&] { return Mouse.Releases == 1; }, kWaitCapMs));
       }},
      {"the Down key from the entry above",
       [&] {
         Mouse.Reset({});
         Do(kClick, entry(0));
         ASSERT_TRUE(QTest::qWaitFor([&] { return list->SelectedIndex() == 0; }, kWaitCapMs));
         knob->SetValue(50);
         Xdotool({"key", "Down"});
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    list->Select(0);
    knob->SetValue(50);
    way.Choose();
    EXPECT_TRUE(QTest::qWaitFor([&] { return knob->GetValue() == 80.0; }, kWaitCapMs))
        << "the knob stands at " << knob->GetValue() << ": b.est was not loaded";
    EXPECT_EQ(list->SelectedIndex(), 1);
    EXPECT_EQ(list->EntryText(list->SelectedIndex()), "b");
    Xdotool({"mousemove", "0", "0"});
  }
  EXPECT_TRUE(Dialogs.Requests.empty());
  Form->SB_StopClick();
}

// The keys as the keyboard field's text area gets them, before the field: at the
// first release after Arm (of the key or of a Ctrl held with it, whichever the
// server sends first), whether the field took the key as held.
class TFieldReleaseWatch : public QObject {
 public:
  TFieldReleaseWatch(QObject* area, const bool& held) : area_(area), held_(held) { qApp->installEventFilter(this); }
  ~TFieldReleaseWatch() override { qApp->removeEventFilter(this); }
  void Arm() { sampled_ = false; }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != area_ || event->type() != QEvent::KeyRelease) return false;
    if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) return false;
    if (!sampled_) HeldAtRelease = held_;
    sampled_ = true;
    ++Releases;
    return false;
  }
  bool HeldAtRelease = false;
  int Releases = 0;

 private:
  QObject* area_;
  const bool& held_;
  bool sampled_ = true;
};

TEST_F(PanelClicks, TheKeyboardFieldTakesOnlyKeysThatTypeACharacter) {
  auto* field = Add<TTastatur>("TTastatur", 8, 8, 200, 60);
  ASSERT_NE(field, nullptr);
  Run();
  Mouse.Reset({});
  Do(kClick, Centre(*field->Memo));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field->Memo; }, kWaitCapMs));
  TFieldReleaseWatch keys(field->Memo, field->KeyHeld);
  const struct {
    const char* Key;
    // -1: the last key stays as it was.
    int Code;
  } cases[] = {{"a", 97}, {"Delete", -1}, {"Return", 13}, {"ctrl+b", -1}, {"BackSpace", 8}, {"Delete", -1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Key);
    const int before = field->LastKey, released = keys.Releases;
    // Every key of a combination comes up.
    const int keysDown = static_cast<int>(QString::fromLatin1(k.Key).count('+')) + 1;
    keys.Arm();
    Xdotool({"key", k.Key});
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.Releases >= released + keysDown; }, kWaitCapMs));
    EXPECT_EQ(field->LastKey, k.Code < 0 ? before : k.Code);
    EXPECT_EQ(keys.HeldAtRelease, k.Code >= 0) << "the clock while the key was down";
    EXPECT_FALSE(field->KeyHeld);
  }
  Form->SB_StopClick();
}

// The selection list opened with the mouse shows its items in the element's own
// colours, as the closed list does, and the item clicked there is the one chosen.
TEST_F(PanelClicks, TheOpenedSelectionListShowsTheElementsColours) {
  auto* list = Add<TAuswahlliste>("TAuswahlliste", 8, 8, 140);
  ASSERT_NE(list, nullptr);
  list->SetItems({"Aus", "Langsam", "Schnell"});
  constexpr TColor kYellow = 0x00FFFF, kNavy = 0x800000;
  list->SetZeichenFarbe(kYellow);
  list->SetHintergrundFarbe(kNavy);
  Run();
  ASSERT_EQ(list->SelectedIndex, 0);
  Mouse.Reset({});
  Do(kClick, Centre(*list->Combo));
  QAbstractItemView* view = list->Combo->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, kWaitCapMs)) << "the list did not open";
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  // An item that is neither the current one nor under the mouse, as the server shows it.
  const QRect item = view->visualRect(view->model()->index(2, 0)).intersected(view->viewport()->rect());
  const QRect row(view->viewport()->mapToGlobal(item.topLeft()), item.size());
  const QImage shown = view->screen()->grabWindow(0).toImage();
  ASSERT_TRUE(shown.rect().contains(row)) << "the opened list lies off the screen";
  // The text is smoothed into the background at its edges: its strokes are near the colour.
  const QColor navy = ToQColor(kNavy);
  int background = 0, text = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x) {
      const QColor c = shown.pixelColor(x, y);
      background += c == navy;
      text += c.red() > 200 && c.green() > 200 && c.blue() < 80;
    }
  EXPECT_GT(background, row.width() * row.height() / 2) << "the opened list's background is not the element's";
  EXPECT_GT(text, 0) << "the opened list's text is not in the element's colour";
  Mouse.Reset({});
  Do(kClick, At(*view->viewport(), item.center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, kWaitCapMs));
  EXPECT_EQ(list->SelectedIndex, 2);
  EXPECT_EQ(list->Text(), "Schnell");
  Form->SB_StopClick();
}

}  // namespace
