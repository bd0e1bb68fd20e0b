// The oscilloscope's and the logic analyser's windows dragged out of their
// elements by their tool areas into windows of their own and back again, by
// drags, double clicks and closing, as a user does it.
#include <QApplication>
#include <QMouseEvent>

#include <functional>

#include "ScopeFixture.h"
#include "instruments/BT_Analyser.h"
#include "instruments/BT_Scope.h"
#include "instruments/FP_Analyser.h"
#include "instruments/FP_Scope.h"

namespace {

void SendMouse(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

// A point of the area that none of its controls covers.
QPoint FreePoint(QWidget& area) {
  for (int y = area.height() - 1; y >= 0; --y)
    for (int x = 0; x < area.width(); ++x)
      if (!area.childAt(x, y)) return {x, y};
  ADD_FAILURE() << "the tool area has no free point";
  return {};
}

template <class C, class E>
void DragsOutAndBack() {
  TInstrument<C, E> in;
  in.element.SetBounds(0, 0, 400, 240);
  auto* w = dynamic_cast<TInstrumentForm*>(in.component->Window);
  ASSERT_NE(w, nullptr);
  QWidget& area = *w->DragArea();
  const QPoint handle = FreePoint(area);
  const QPoint origin = in.element.mapToGlobal(QPoint(0, 0));
  const QSize docked(398, 238);

  // Press on the tool area, move the mouse to a point of the screen, release.
  auto drag = [&](QPoint to) {
    SendMouse(area, QEvent::MouseButtonPress, handle, Qt::LeftButton);
    SendMouse(area, QEvent::MouseMove, area.mapFromGlobal(to), Qt::LeftButton);
    SendMouse(area, QEvent::MouseButtonRelease, area.mapFromGlobal(to), Qt::NoButton);
  };
  auto doubleClick = [&] {
    SendMouse(area, QEvent::MouseButtonPress, handle, Qt::LeftButton);
    SendMouse(area, QEvent::MouseButtonRelease, handle, Qt::NoButton);
    SendMouse(area, QEvent::MouseButtonDblClick, handle, Qt::LeftButton);
    SendMouse(area, QEvent::MouseButtonRelease, handle, Qt::NoButton);
  };
  // Where the window's top left corner lands when the cursor drops at `cursor`.
  auto below = [&](QPoint cursor) { return cursor - area.mapTo(w, handle); };

  const struct {
    const char* gesture;
    std::function<void()> act;
    bool floating;
    QPoint topLeft;  // on the screen, while floating
    QSize size;
  } steps[] = {
      {"a click without a move", [&] { drag(area.mapToGlobal(handle)); }, false, {}, docked},
      {"dragged out of the element", [&] { drag(origin + QPoint(700, 60)); }, true, below(origin + QPoint(700, 60)), docked},
      {"dragged on while floating", [&] { drag(origin + QPoint(650, 300)); }, true, below(origin + QPoint(650, 300)), docked},
      {"dropped onto its element", [&] { drag(origin + QPoint(200, 120)); }, false, {}, docked},
      {"a double click while docked", doubleClick, true, origin + QPoint(24, 24), docked},
      {"its element resized meanwhile", [&] { in.element.SetBounds(0, 0, 360, 200); }, true, origin + QPoint(24, 24), docked},
      {"closed while floating", [&] { w->close(); }, false, {}, QSize(358, 198)},
      {"a double click, then another", [&] { doubleClick(); doubleClick(); }, false, {}, QSize(358, 198)},
  };
  for (const auto& k : steps) {
    SCOPED_TRACE(k.gesture);
    k.act();
    EXPECT_EQ(w->Floating(), k.floating);
    EXPECT_EQ(w->isWindow(), k.floating);
    EXPECT_EQ(w->size(), k.size);
    EXPECT_TRUE(w->isVisible());
    // Either way the element and the component keep the window.
    EXPECT_EQ(in.element.Window, w);
    EXPECT_EQ(dynamic_cast<TInstrumentForm*>(in.component->Window), w);
    if (k.floating) {
      EXPECT_EQ(w->geometry().topLeft(), k.topLeft);
      // The record keeps the bounds of the floating window.
      EXPECT_EQ(w->FormBounds, TRect(k.topLeft.x(), k.topLeft.y(), k.topLeft.x() + k.size.width(),
                                     k.topLeft.y() + k.size.height()));
    } else {
      EXPECT_EQ(w->parentWidget(), static_cast<QWidget*>(&in.element));
      EXPECT_EQ(w->geometry(), QRect(QPoint(1, 1), k.size));
    }
  }
}

TEST(InstrumentDocking, TheScopeWindowIsDraggedOutOfItsElementAndBack) {
  DragsOutAndBack<TBT_Scope, TFP_Scope>();
}

TEST(InstrumentDocking, TheAnalyserWindowIsDraggedOutOfItsElementAndBack) {
  DragsOutAndBack<TBT_Analyser, TFP_Analyser>();
}

}  // namespace
