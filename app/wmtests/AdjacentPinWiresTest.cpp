// Wires drawn with the real mouse (xdotool on the test's X server) from two outputs
// one pin row apart, the second started right after the first was ended with the
// right button, as a person wires a component's outputs to displays one by one:
// each wire joins the pin it was started at and no other, so each display shows
// its own output's value when the circuit runs.
#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

#include "UserInput.h"
#include "WindowManager.h"
#include "app/SheetView.h"
#include "core/CircuitBuilder.h"
#include "core/Segment.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/platform/WaitCap.h"

namespace {

// Two outputs one pin row apart (the last output on top), each writing its own value.
class TTwoOutputs : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    SetOutputCount(2);
    Prefix = "TWO";
  }
  std::string GetTypeName() const override { return "Two outputs"; }
  void Calculate() override {
    SetOutputValue(0, 10);
    SetOutputValue(1, 20);
  }
};

// The zoom the sheet is drawn at and how far below the pin end each click lands.
struct TCase {
  const char* Name;
  double Zoom;
  int BelowPx;
};

const TCase kCases[] = {
    {"the zoom a new sheet has, pin rows 13 px apart, clicks on the pin ends", 5.0, 0},
    {"one zoom step out, pin rows 9 px apart, clicks on the pin ends", 5.0 / 1.4, 0},
    {"the zoom a new sheet has, clicks 2 px below the pin ends", 5.0, 2},
};

class AdjacentPinWires : public MainWindowOnTheServerTest {};

TEST_F(AdjacentPinWires, AWireStartedAtAPinEndJoinsThatPinOnly) {
  if (IsSkipped()) return;
  TForm1& form = *Form;
  form.resize(1100, 800);
  TPlatine& sheet = *form.RootSheet;
  TSheetView& view = *form.SheetView;
  QWidget& port = *view.viewport();
  TXUser user;

  struct TPlaced {
    TTwoOutputs* Source;
    TTestProbe* Upper;  // wired to the upper output (output 1)
    TTestProbe* Lower;  // wired to the lower output (output 0)
  };
  std::vector<TPlaced> placed;
  int x = 2000;
  for (const TCase& c : kCases) {
    TPlaced p{Place<TTwoOutputs>(sheet, x, 4000), Place<TTestProbe>(sheet, x + 800, 3800),
              Place<TTestProbe>(sheet, x + 800, 4300)};
    placed.push_back(p);
    view.SetZoom(&sheet, c.Zoom);
    view.CentreOn(&sheet, {x - 200, 4060});

    // Each point is on the sheet, not under the front panel window, once the window
    // manager has given the main window its size and place.
    auto onSheet = [&](QPoint px) {
      return QTest::qWaitFor([&] { return QApplication::widgetAt(port.mapToGlobal(px)) == &port; }, kWaitCapMs);
    };
    auto click = [&](TPoint at, int below) {
      const QPoint px = view.SheetToScreen(at) + QPoint(0, below);
      return onSheet(px) && user.Click(port, px);
    };
    auto rightClick = [&](TPoint at) {
      const QPoint px = view.SheetToScreen(at);
      return onSheet(px) && user.RightClick(port, px);
    };
    // Pin end, two corners, the probe's pin end, then the right button ends the wire.
    auto wire = [&](const TBauteilPin& from, const TBauteilPin& to, int cornerX) {
      const TPoint a = PinEnd(from), b = PinEnd(to);
      return click(a, c.BelowPx) && click({cornerX, a.Y}, 0) && click({cornerX, b.Y}, 0) && click(b, 0) &&
             rightClick({cornerX + 100, b.Y});
    };
    const int pinEndX = PinEnd(*p.Source->Outputs[0]).X;
    ASSERT_EQ(PinEnd(*p.Source->Outputs[1]).Y + 40, PinEnd(*p.Source->Outputs[0]).Y) << c.Name;
    ASSERT_TRUE(wire(*p.Source->Outputs[1], *p.Upper->Inputs[0], pinEndX + 200)) << c.Name;
    ASSERT_TRUE(wire(*p.Source->Outputs[0], *p.Lower->Inputs[0], pinEndX + 300)) << c.Name;
    // The right button once more leaves wire mode before the next case.
    ASSERT_TRUE(rightClick({pinEndX + 600, 4600})) << c.Name;
    EXPECT_EQ(sheet.EditMode, TEditMode::Standard) << c.Name;
    x += 2000;
  }

  form.StartSimulation();
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const TPlaced& p = placed[i];
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.Upper->Cycles > 1 && p.Lower->Cycles > 1; }, kWaitCapMs))
        << kCases[i].Name;
    EXPECT_EQ(p.Upper->Value, 20) << kCases[i].Name << ": the upper output's wire";
    EXPECT_EQ(p.Lower->Value, 10) << kCases[i].Name << ": the lower output's wire";
    EXPECT_NE(p.Source->Outputs[0]->Segment->NetNumber, p.Source->Outputs[1]->Segment->NetNumber)
        << kCases[i].Name << ": both outputs on one net";
  }
}

}  // namespace
