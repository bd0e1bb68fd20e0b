// The front panel under the real mouse (xdotool on the test's X server): an element's
// hint above the mouse while the panel is edited, its hint at run time while hints are
// on (F8 and the hint button switch them), and the design's menu that adds panels and
// moves elements onto another panel, chosen item by item as a person does.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontpanel/FP_Designer.h"
#include "frontpanel/FP_PanelLED.h"
#include "frontpanel/Sizer.h"
#include "registry/Families.h"
#include "testsupport/platform/WaitCap.h"
#include "WindowManager.h"

namespace {


void MouseTo(QPoint at) { Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}); }

// The tool-tip requests the panel window had: what a mouse at rest asks for.
class TToolTipWatch : public QObject {
 public:
  explicit TToolTipWatch(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
  ~TToolTipWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ToolTip && watched == &window_) ++Asked;
    // The toolkit asks only after the mouse rested undisturbed: these events end the rest.
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::FocusIn:
      case QEvent::FocusOut:
      case QEvent::ActivationChange:
      case QEvent::Leave:
      case QEvent::Wheel:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
        if (watched->isWidgetType() && Disturbed.size() < 400)
          Disturbed += "event " + std::to_string(event->type()) + " to " + watched->metaObject()->className() + "; ";
        break;
      default:
        break;
    }
    return false;
  }
  int Asked = 0;
  // What disturbed the mouse's rest since it was last cleared.
  std::string Disturbed;

 private:
  QWidget& window_;
};

// Chooses the menu items with the mouse, one after the other, once the design's menu is
// open: an item with a submenu is pointed at until its submenu opens, the last is clicked.
// The menu runs its own event loop, so the steps run from a timer inside it.
class TMenuChoice : public QObject {
 public:
  explicit TMenuChoice(std::vector<QString> path) : path_(std::move(path)) {
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    timer_.start(20);
    deadline_.start();
  }
  bool Done() const { return next_ == path_.size() && !QApplication::activePopupWidget(); }
  std::string Missing;

 private:
  void Step() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (deadline_.elapsed() > kWaitCapMs) {
      if (menu) menu->close();
      Missing = next_ < path_.size() ? path_[next_].toStdString() : "the menu to close";
      next_ = path_.size();
      timer_.stop();
      return;
    }
    if (!menu || next_ >= path_.size() || menu == pointed_) return;
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == path_[next_] && a->isVisible()) item = a;
    if (!item) return;
    const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
    ++next_;
    if (item->menu()) {
      // The submenu becomes the active popup; until then this menu is not searched again.
      pointed_ = menu;
      MouseTo(at);
    } else {
      Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
      timer_.stop();
    }
  }

  std::vector<QString> path_;
  std::size_t next_ = 0;
  QMenu* pointed_ = nullptr;
  QTimer timer_;
  QElapsedTimer deadline_;
};

class PanelUnderTheMouse : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    InstallComponentFamilies();
    HideToolTip();
    WriteBytes(Dir / "SPRACHE.INI", "[Sprache]\nSprache=0\n");
    TForm1& form = Make();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TIOBauteil* c = PlaceByName("TBTLed");
    ASSERT_NE(c, nullptr);
    led_ = dynamic_cast<TPLED*>(c->PanelElement);
    ASSERT_NE(led_, nullptr);
    Fp().Root().Deselect(-1);
    led_->SetBounds(60, 80, led_->Width, led_->Height);
    led_->Hint = "Pumpe";
    Form->RootSheet->SetAllSelected(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    Activate();
  }

  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }
  QWidget& Led() { return *panel::WidgetOf(led_); }

  void Activate() {
    Xdotool({"windowactivate", "--sync", QString::number(Fp().winId())});
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Fp(); }, kWaitCapMs));
    Settle();
  }
  // Until the window manager has placed both windows: the panel window follows the main
  // window while that one is still being maximised. The cap only ends a wait that fails.
  void Settle() {
    std::pair<QRect, QRect> last;
    for (int i = 0, same = 0; i < 500 && same < 5; ++i) {
      QTest::qWait(20);
      const std::pair<QRect, QRect> now{Fp().frameGeometry(), Form->frameGeometry()};
      same = now == last ? same + 1 : 0;
      last = now;
    }
  }
  // The mouse at a point of a widget, once the widget has had the move. The pointer goes
  // where X has the window, and the wait lasts until Qt has it there too and the window
  // lies on top at that point: on a busy machine the window manager may still be moving
  // or stacking the windows, and a point reckoned from Qt's idea alone then lands on the
  // main window.
  void Point(QWidget& widget, QPoint at) {
    QWidget& window = *widget.window();
    const auto moveTo = [&](QPoint p) {
      const QPoint w = widget.mapTo(&window, p);
      Xdotool({"mousemove", "--window", QString::number(window.winId()), QString::number(w.x()), QString::number(w.y())});
    };
    const auto over = [&](QPoint p) {
      const QPoint pos = QCursor::pos();
      QWidget* under = QApplication::widgetAt(pos);
      return widget.mapFromGlobal(pos) == p && under && under->window() == &window;
    };
    QElapsedTimer deadline;
    deadline.start();
    // A mouse already there moves nothing: it comes from beside the point.
    if (over(at)) {
      moveTo(at + QPoint(1, 1));
      ASSERT_TRUE(QTest::qWaitFor([&] { return over(at + QPoint(1, 1)); }, kWaitCapMs)) << Under();
    }
    moveTo(at);
    while (!QTest::qWaitFor([&] { return over(at); }, 1000)) {
      ASSERT_LT(deadline.elapsed(), kWaitCapMs) << Under();
      // Not on top there: the window manager is asked to raise it again.
      if (&window == &Fp()) Activate();
      moveTo(at);
    }
    QTest::qWait(0);
  }

  // What lies under the mouse, for the messages of a wait that failed.
  std::string Under() {
    const QPoint at = QCursor::pos();
    QWidget* w = QApplication::widgetAt(at);
    std::string text = "mouse at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " over ";
    // Up to its window: the panel's owner, the main window, lies beyond it but not under the mouse.
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget()) text += std::string(w->metaObject()->className()) + " ";
    text += QApplication::activePopupWidget() ? "(a popup is open)" : "";
    text += QApplication::activeWindow() ? ", active window " + std::string(QApplication::activeWindow()->metaObject()->className()) : ", no active window";
    return text + "; X has there, topmost first: " + StackAt(at);
  }
  // The program's windows X shows at a point, topmost first, as the window manager has
  // stacked their frames: what lies over the panel, told by X rather than by Qt.
  std::string StackAt(QPoint at) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return "(no X connection)";
    const auto children = [c](xcb_window_t w) {
      std::vector<xcb_window_t> list;
      if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        list.assign(first, first + xcb_query_tree_children_length(tree));
        std::free(tree);
      }
      return list;
    };
    // The program's window a frame holds, by its class name.
    const auto named = [&](xcb_window_t frame) -> std::string {
      std::vector<xcb_window_t> inside = children(frame);
      inside.push_back(frame);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() && std::ranges::count(inside, static_cast<xcb_window_t>(w->internalWinId())))
          return w == &Fp() ? "the panel" : w == Form.get() ? "the main window" : std::string(w->metaObject()->className()) + " \"" + w->windowTitle().toStdString() + "\"";
      return "another window";
    };
    const std::vector<xcb_window_t> frames = children(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
    std::string text;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *it), nullptr);
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      xcb_get_geometry_reply_t* g = viewable ? xcb_get_geometry_reply(c, xcb_get_geometry(c, *it), nullptr) : nullptr;
      if (g && QRect(g->x, g->y, g->width, g->height).contains(at)) text += named(*it) + " ";
      std::free(g);
    }
    return text;
  }
  // Gone from the screen: it would take the clicks and stand for a new one.
  static void HideToolTip() {
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kWaitCapMs));
  }

  TPLED* led_ = nullptr;
};

// What the screen shows of the hint box: its grey frame, the black shadow along its right
// and bottom edges, and dark text inside on the hint colour.
struct TBoxPixels {
  bool Frame = true, Shadow = true;
  int TextPixels = 0;
  // The first pixel of frame or shadow that is not so.
  std::string Off;
};

TBoxPixels PixelsOf(const QRect& box) {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, box.x(), box.y(), box.width(), box.height()).toImage();
  TBoxPixels p;
  const QColor grey(128, 128, 128), black(0, 0, 0);
  const int w = shot.width(), h = shot.height();
  const auto check = [&](bool& ok, int x, int y, const QColor& c) {
    if (!ok || shot.pixelColor(x, y) == c) return;
    ok = false;
    p.Off = std::to_string(x) + "," + std::to_string(y) + " is " + shot.pixelColor(x, y).name().toStdString();
  };
  for (int x = 0; x < w - 1; ++x) check(p.Frame, x, 0, grey);
  for (int y = 0; y < h - 1; ++y) check(p.Frame, 0, y, grey);
  for (int x = 2; x < w; ++x) check(p.Shadow, x, h - 1, black);
  for (int y = 3; y < h; ++y) check(p.Shadow, w - 1, y, black);
  for (int y = 1; y < h - 2; ++y)
    for (int x = 1; x < w - 2; ++x) p.TextPixels += qGray(shot.pixel(x, y)) < 100;
  return p;
}

TEST_F(PanelUnderTheMouse, EditingTheHintAndDesignationShowAboveTheMouseOverAnElement) {
  ASSERT_FALSE(Led().isEnabled()) << "the panel is edited";
  ASSERT_FALSE(led_->Designation.empty());
  const std::string text = "Pumpe " + led_->Designation;
  QWidget& design = Fp().Root();
  struct TRow {
    const char* Name;
    // Where the mouse goes, in the design's coordinates.
    std::function<QPoint()> At;
    bool Shown;
  };
  const QPoint middle = Led().geometry().center();
  const TRow rows[] = {
      {"over the LED", [&] { return middle; }, true},
      {"over the empty panel", [&] { return middle + QPoint(0, 120); }, false},
      {"over the LED again, off its middle", [&] { return Led().geometry().topLeft() + QPoint(3, 4); }, true},
      // Selected, it lies in its frame: a click on it selects it.
      {"over the LED in its frame",
       [&] {
         Xdotool({"click", "1"});
         EXPECT_TRUE(QTest::qWaitFor([&] { return Fp().Root().IsSelected(led_); }, kWaitCapMs));
         return design.mapFromGlobal(Led().mapToGlobal(Led().rect().center()));
       },
       true},
      {"over the frame's bottom right handle",
       [&] {
         const TSizer* frame = Fp().Root().Selection().front();
         return frame->geometry().bottomRight() - QPoint(2, 2);
       },
       false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Point(design, row.At());
    QWidget* scroll = Fp().ScrollBox();
    const QPoint cursor = scroll->mapFromGlobal(QCursor::pos());
    const THintBox& box = Fp().HintBox();
    // Shown above the mouse, 5 pixels clear of it, beginning where the mouse is; or hidden.
    const auto placed = [&] {
      return Fp().HintShown() == row.Shown &&
             (!row.Shown || (box.geometry().bottom() + 1 == cursor.y() - 5 && box.x() == cursor.x()));
    };
    ASSERT_TRUE(QTest::qWaitFor(placed, kWaitCapMs))
        << Under() << ", box " << (Fp().HintShown() ? "at " : "hidden, at ") << box.x() << "," << box.y() << " "
        << box.width() << "x" << box.height() << ", mouse at " << cursor.x() << "," << cursor.y();
    if (!row.Shown) continue;
    EXPECT_EQ(box.Text(), text);
    // On the screen once the window has painted it there.
    const QRect onScreen(scroll->mapToGlobal(box.geometry().topLeft()), box.size());
    TBoxPixels pixels;
    const bool painted = QTest::qWaitFor([&] {
      pixels = PixelsOf(onScreen);
      return pixels.Frame && pixels.Shadow && pixels.TextPixels > 20;
    }, kWaitCapMs);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(pixels.Frame && pixels.Shadow) << pixels.Off << " in the box at " << onScreen.x() << ","
                                               << onScreen.y() << " " << onScreen.width() << "x" << onScreen.height();
    EXPECT_GT(pixels.TextPixels, 20) << "the text \"" << text << "\"";
  }
}

TEST_F(PanelUnderTheMouse, EditingAPressOnAnElementNotSelectedDragsItAtOnce) {
  QWidget& design = Fp().Root();
  // Where the LED lies on the design, in whatever frame holds it once selected.
  const auto at = [&] { return Led().mapTo(&design, QPoint()); };
  const QPoint start = at();
  const QPoint from = start + Led().rect().center();
  Point(design, from);
  Xdotool({"mousedown", "1"});
  // A person's drag: a step every few hundredths of a second, 64 px right and 32 down.
  for (int step = 1; step <= 8; ++step) {
    MouseTo(design.mapToGlobal(from + QPoint(8 * step, 4 * step)));
    QTest::qWait(30);
  }
  Xdotool({"mouseup", "1"});
  // The move starts at the first move the frame gets and goes in whole grid steps.
  const bool moved = QTest::qWaitFor(
      [&] {
        const QPoint d = at() - start;
        return d.x() >= 32 && d.y() >= 16;
      },
      kWaitCapMs);
  EXPECT_TRUE(moved) << "the LED went from " << start.x() << "," << start.y() << " to " << at().x() << ","
                     << at().y() << " on the first drag; " << Under();
}

// The hint box is drawn 5 px above the mouse: a hand coming up onto the element faster
// than that, 8 px every 16 ms, puts the mouse on the box at its next move. What the mouse
// does there is meant for the element: a click selects it, a drag moves it, and the box
// goes on following the mouse.
TEST_F(PanelUnderTheMouse, EditingAMouseComingQuicklyOntoAnElementWorksItThroughItsHint) {
  QWidget& design = Fp().Root();
  QWidget* scroll = Fp().ScrollBox();
  const THintBox& box = Fp().HintBox();
  led_->SetBounds(60, 80, 40, 40);
  const auto ledAt = [&] { return Led().mapTo(&design, QPoint()); };
  // Shown above the mouse as it is placed, with the mouse off it.
  const auto boxAboveMouse = [&] {
    const QPoint cursor = scroll->mapFromGlobal(QCursor::pos());
    return Fp().HintShown() && box.geometry().bottom() + 1 == cursor.y() - 5 && box.x() == cursor.x();
  };
  const auto boxPlace = [&] {
    const QPoint cursor = scroll->mapFromGlobal(QCursor::pos());
    return std::string(Fp().HintShown() ? "box at " : "box hidden, at ") + std::to_string(box.x()) + "," +
           std::to_string(box.y()) + " " + std::to_string(box.width()) + "x" + std::to_string(box.height()) +
           ", mouse at " + std::to_string(cursor.x()) + "," + std::to_string(cursor.y());
  };
  struct TRow {
    const char* Name;
    // What the hand does where it stopped on the LED; true when the LED took it as meant.
    std::function<bool(QPoint at)> Do;
  };
  const TRow rows[] = {
      {"a click selects it",
       [&](QPoint) {
         Xdotool({"click", "1"});
         return QTest::qWaitFor([&] { return Fp().Root().IsSelected(led_); }, kWaitCapMs);
       }},
      {"a drag moves it",
       [&](QPoint at) {
         const QPoint start = ledAt();
         Xdotool({"mousedown", "1"});
         for (int step = 1; step <= 8; ++step) {
           MouseTo(design.mapToGlobal(at + QPoint(8 * step, 4 * step)));
           QTest::qWait(16);
         }
         Xdotool({"mouseup", "1"});
         return QTest::qWaitFor(
             [&] {
               const QPoint d = ledAt() - start;
               return d.x() >= 32 && d.y() >= 16;
             },
             kWaitCapMs);
       }},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Fp().Root().Deselect(-1);
    led_->SetBounds(60, 80, 40, 40);
    const QRect led(ledAt(), Led().size());
    // From the empty panel below, straight up at a hand's speed to 4 px inside the LED's
    // bottom edge; the box shows above the mouse there.
    const QPoint onLed(led.center().x(), led.bottom() - 3);
    Point(design, onLed + QPoint(0, 40));
    for (QPoint p = onLed + QPoint(0, 32); p.y() > onLed.y(); p.ry() -= 8) {
      MouseTo(design.mapToGlobal(p));
      QTest::qWait(16);
    }
    Point(design, onLed);
    ASSERT_TRUE(QTest::qWaitFor(boxAboveMouse, kWaitCapMs)) << Under() << ", " << boxPlace();
    // One more step of the hand: onto the place of the box, still on the LED.
    const QPoint stop = onLed - QPoint(0, 8);
    ASSERT_TRUE(led.contains(stop));
    ASSERT_TRUE(box.geometry().contains(scroll->mapFromGlobal(design.mapToGlobal(stop)))) << boxPlace();
    Point(design, stop);
    EXPECT_TRUE(row.Do(stop)) << Under() << ", " << boxPlace();
    // And the box is not left under the mouse: it went along above it, or away.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Fp().HintShown() || boxAboveMouse(); }, kWaitCapMs))
        << Under() << ", " << boxPlace();
  }
}

TEST_F(PanelUnderTheMouse, RunningTheHintShowsWhileHintsAreOnAndF8AndTheButtonSwitchThem) {
  Fp().AllowHintToggle = true;
  // No run-time state file that would switch them at the start.
  Fp().Remember = false;
  Form->StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  Activate();
  ASSERT_TRUE(Led().isEnabled());
  QToolButton* button = Fp().Button("HintBtn");
  ASSERT_TRUE(button->isVisible());
  TToolTipWatch watch(Fp());
  struct TRow {
    const char* Name;
    std::function<void()> Switch;
    bool On;
  };
  const auto key = [] { Xdotool({"key", "F8"}); };
  const auto click = [&] {
    const QPoint at = button->mapToGlobal(button->rect().center());
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  };
  const TRow rows[] = {
      {"as started", [] {}, true},
      {"F8", key, false},
      {"F8 again", key, true},
      {"the hint button", click, false},
      {"the hint button again", click, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const bool before = Fp().HintsOn;
    row.Switch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Fp().HintsOn == row.On; }, kWaitCapMs)) << "from " << before;
    EXPECT_EQ(button->isChecked(), row.On);
    // Off the panel's elements, then resting on the LED until the window was asked for a hint.
    Point(Fp(), QPoint(Fp().width() - 20, Fp().ScrollBox()->geometry().bottom() - 10));
    HideToolTip();
    const int asked = watch.Asked;
    Point(Led(), Led().rect().center());
    watch.Disturbed.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.Asked > asked; }, kWaitCapMs))
        << Under() << "; since the mouse came to rest: " << watch.Disturbed;
    if (row.On) {
      ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, kWaitCapMs));
      EXPECT_EQ(QToolTip::text(), QStringLiteral("Pumpe"));
    } else {
      EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
    }
    EXPECT_FALSE(Fp().HintShown()) << "the box of the edited panel";
  }
  Form->SB_StopClick();
  HideToolTip();
}

TEST_F(PanelUnderTheMouse, TheDesignMenuAddsPanelsAndMovesTheElementsOntoThePanelChosen) {
  Fp().AddPanelTab("Frontplatte 2");
  Fp().ShowPanelTab(0);
  struct TRow {
    const char* Name;
    std::vector<QString> Items;
    int Tabs;
    // The panel shown after the choice and the one the LED lies on.
    int Shown;
    int LedOn;
  };
  const QString move = QStringLiteral("Auf andere Frontplatte setzen...");
  const QString add = QString::fromUtf8("Neue Frontplatte hinzufügen");
  const TRow rows[] = {
      {"moved to the second panel", {move, QStringLiteral("Frontplatte 2")}, 2, 1, 1},
      {"a new panel from the menu itself", {add}, 3, 2, 1},
      {"a new panel from the submenu", {move, add}, 4, 3, 3},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // The LED shown and selected, with a click on it.
    Fp().ShowPanelTab(led_->FrontplattenNR);
    Fp().Root().Deselect(-1);
    Point(Led(), Led().rect().center());
    Xdotool({"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Fp().Root().IsSelected(led_); }, kWaitCapMs)) << Under();
    TMenuChoice choice(row.Items);
    Xdotool({"click", "3"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice.Done(); }, kWaitCapMs));
    EXPECT_EQ(choice.Missing, "");
    EXPECT_EQ(Fp().TabCount(), row.Tabs);
    EXPECT_EQ(Fp().ActivePanel(), row.Shown);
    EXPECT_EQ(Fp().TabBar()->currentIndex(), row.Shown);
    EXPECT_EQ(led_->FrontplattenNR, row.LedOn);
    // On the panel shown it lies on the design, else on the hidden panel.
    EXPECT_EQ(Led().parentWidget() == &Fp().Root(), row.LedOn == row.Shown);
    EXPECT_TRUE(Fp().Root().Selection().empty());
  }
}

}  // namespace
