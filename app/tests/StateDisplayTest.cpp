// The live line and component states of a running circuit: a change paints
// the wires and pins it touches over the picture of the sheet, as the run's
// display rule says, and nothing else is drawn again.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPixmap>

#include "app/SheetView.h"
#include "testsupport/app/AppFixture.h"

namespace {

// A gate that counts how often it is drawn.
class TCountedGate : public TTestAnd {
 public:
  void Paint(TCanvas& canvas) override {
    ++Paints;
    TTestAnd::Paint(canvas);
  }
  int Paints = 0;
};

// Whether any pixel within one of `at` has the colour (lines are thin at a small zoom).
bool ColourNear(const QImage& image, QPoint at, QColor colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (image.valid(at + QPoint(dx, dy)) && image.pixelColor(at + QPoint(dx, dy)) == colour) return true;
  return false;
}

class StateDisplay : public AppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StateDisplay, AChangeRepaintsOnlyWhatItTouches) {
  const bool componentStates = GetParam();
  SetSlow();
  TForm1& form = Make();
  TPlatine& sheet = *form.RootSheet;
  auto* src = Place<TTestSource>(sheet, 300, 300);
  src->WriteAs = TTestSource::Kind::Bit;
  auto* probe = Place<TTestProbe>(sheet, 1000, 300);
  Connect(sheet, End(*src->Outputs[0]), End(*probe->Inputs[0]), 700);
  std::vector<TCountedGate*> others;
  for (int i = 0; i < 12; ++i) others.push_back(Place<TCountedGate>(sheet, 300 + 300 * (i % 4), 800 + 300 * (i / 4)));
  form.show();
  form.SheetView->ZoomToObjects(&sheet, false);
  form.Action("SB_HILO")->setChecked(true);
  form.SB_Hilo1Click();
  form.Action("SB_Status")->setChecked(componentStates);
  form.SB_StatusClick();
  form.StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  sheet.SimulationStep();
  // A point on the wire from the source, and on a gate that no signal reaches.
  const TPoint out = End(*src->Outputs[0]);
  const QPoint onWire = form.SheetView->SheetToScreen({(out.X + 700) / 2, out.Y});
  const QPoint onGate = form.SheetView->SheetToScreen({others[0]->Body.Left, others[0]->Body.Top});
  const QImage before = form.SheetView->viewport()->grab().toImage();
  EXPECT_TRUE(ColourNear(before, onWire, Qt::black));
  EXPECT_FALSE(ColourNear(before, onWire, Qt::red));

  for (TCountedGate* g : others) g->Paints = 0;
  src->Bit = true;
  sheet.SimulationStep();
  sheet.TimerService();
  const QImage refreshed = form.SheetView->viewport()->grab().toImage();
  for (TCountedGate* g : others) EXPECT_EQ(g->Paints, 0) << "a gate on no changed net was drawn again";
  EXPECT_TRUE(ColourNear(refreshed, onWire, Qt::red));
  EXPECT_EQ(refreshed.pixelColor(onGate), before.pixelColor(onGate));

  // Drawn whole, the sheet shows the same levels.
  sheet.View->Repaint();
  const QImage whole = form.SheetView->viewport()->grab().toImage();
  EXPECT_GT(others[0]->Paints, 0);
  EXPECT_TRUE(ColourNear(whole, onWire, Qt::red));
  form.SB_StopClick();
}

// A gate that counts how often its pin states are drawn.
class TStateCountedGate : public TTestAnd {
 public:
  void PaintComponentStates(TCanvas& canvas) override {
    ++Paints;
    TTestAnd::PaintComponentStates(canvas);
  }
  int Paints = 0;
};

// On a large sheet most changes happen out of sight: they cost no drawing, and
// the view scrolled to them shows their levels all the same.
TEST_F(AppTest, StatesOutOfSightAreDrawnWhenTheyComeIntoView) {
  SetSlow();
  TForm1& form = Make();
  TPlatine& sheet = *form.RootSheet;
  auto* src = Place<TTestSource>(sheet, 300, 300);
  src->WriteAs = TTestSource::Kind::Bit;
  auto* far = Place<TStateCountedGate>(sheet, 15000, 300);
  Connect(sheet, End(*src->Outputs[0]), End(*far->Inputs[0]), 14000);
  form.show();
  form.SheetView->SetZoom(&sheet, 5.0);
  form.SheetView->CentreOn(&sheet, {300, 300});
  form.Action("SB_Status")->setChecked(true);
  form.SB_StatusClick();
  form.StartSimulation();
  ASSERT_TRUE(globals::SimulationRunning);
  sheet.SimulationStep();
  (void)form.SheetView->viewport()->grab();
  const QPoint arrow = form.SheetView->SheetToScreen({far->Body.Left, far->Inputs[0]->Y});
  ASSERT_FALSE(form.SheetView->viewport()->rect().contains(arrow)) << "the gate must start out of sight";

  far->Paints = 0;
  src->Bit = true;
  sheet.SimulationStep();
  sheet.TimerService();
  EXPECT_EQ(far->Paints, 0) << "a gate out of sight was drawn";

  form.SheetView->CentreOn(&sheet, {far->Body.Left, far->Inputs[0]->Y});
  const QImage shown = form.SheetView->viewport()->grab().toImage();
  EXPECT_TRUE(ColourNear(shown, form.SheetView->SheetToScreen({far->Body.Left, far->Inputs[0]->Y}), QColor(0, 255, 0)))
      << "the input's arrow does not show the high level";
  form.SB_StopClick();
}

INSTANTIATE_TEST_SUITE_P(LineStatesAlone, StateDisplay, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(WithComponentStates, StateDisplay, ::testing::Values(true));

}  // namespace
