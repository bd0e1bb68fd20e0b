// The running panel's thumbwheel turned by the real mouse: a drag turns the wheel,
// and when the button is let go the pointer is back where it went down, whatever
// frame lies around the ribs, so that drag after drag leaves it in its place.
#include <QCursor>
#include <QTest>

#include "UserInput.h"
#include "WindowManager.h"
#include "frontpanel/FP_Joystick.h"
#include "registry/Families.h"

namespace {

struct TWheelRow {
  const char* Name;
  bool Horizontal;
  int Width, Height, Border, BevelInner;
};

class ThumbwheelDrag : public PanelOnTheServerTest {
 protected:
  void SetUp() override {
    PanelOnTheServerTest::SetUp();
    if (IsSkipped()) return;
    ShowMainWindow();
    if (HasFatalFailure()) return;
    TIOBauteil* c = PlaceByName("TBTRaendel");
    ASSERT_NE(c, nullptr);
    wheel_ = dynamic_cast<TFPRaendel*>(c->PanelElement);
    ASSERT_NE(wheel_, nullptr);
    Fp().Root().DeselectElement(wheel_);
    Form->RootSheet->SetAllSelected(false);
    Form->StartSimulation();
    ASSERT_TRUE(globals::SimulationRunning);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fp()));
    ASSERT_TRUE(TXUser::Activate(Fp()));
  }
  void TearDown() override {
    if (Form && globals::SimulationRunning) Form->SB_StopClick();
    PanelOnTheServerTest::TearDown();
  }
  panel::TFrontPanel& Fp() { return dynamic_cast<panel::TFrontPanel&>(*Form->FrontPanel); }

  TFPRaendel* wheel_ = nullptr;
  TXUser User;
};

TEST_F(ThumbwheelDrag, ThePointerComesBackWhereTheButtonWentDown) {
  const TWheelRow rows[] = {
      {"upright, thin frame", false, 24, 48, 1, panel::bvNone},
      {"lying, thin frame", true, 48, 24, 1, panel::bvNone},
      {"upright, broad frame with both bevels", false, 40, 64, 5, panel::bvRaised},
  };
  for (const TWheelRow& row : rows) {
    SCOPED_TRACE(row.Name);
    wheel_->SetHorizontal(row.Horizontal);
    wheel_->BorderWidth = row.Border;
    wheel_->BevelInner = row.BevelInner;
    wheel_->SetBounds(20, 20, row.Width, row.Height);
    QWidget& ribs = *wheel_->Ribs();
    const int f = wheel_->FrameWidth();
    ASSERT_EQ(ribs.geometry(), QRect(f, f, row.Width - 2 * f, row.Height - 2 * f));
    QApplication::processEvents();
    const QPoint down = ribs.rect().center();
    const int phase = wheel_->Ribs()->Phase;
    // Pressed, moved a few pixels at a time toward the wheel's "up" (rightward when it
    // lies, upward when it stands), let go.
    auto at = [&](QPoint p) {
      const QPoint w = ribs.mapTo(ribs.window(), p);
      return QStringList{"mousemove", "--window", QString::number(ribs.window()->winId()), QString::number(w.x()),
                         QString::number(w.y())};
    };
    QStringList drag = at(down) << "mousedown" << "1";
    for (int i = 1; i <= 3; ++i) drag << "sleep" << "0.05" << at(down + (row.Horizontal ? QPoint(2 * i, 0) : QPoint(0, -2 * i)));
    drag << "sleep" << "0.05" << "mouseup" << "1";
    const int releases = User.MouseReleases;
    Xdotool(drag);
    ASSERT_TRUE(QTest::qWaitFor([&] { return User.MouseReleases > releases; }));
    QCoreApplication::processEvents();
    EXPECT_NE(wheel_->Ribs()->Phase, phase) << "the drag did not turn the wheel";
    EXPECT_FALSE(wheel_->Dragging());
    const QPoint pressed = ribs.mapToGlobal(down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == pressed; }))
        << "the pointer is at (" << QCursor::pos().x() << ", " << QCursor::pos().y() << "), the button went down at ("
        << pressed.x() << ", " << pressed.y() << ")";
  }
}

}  // namespace
