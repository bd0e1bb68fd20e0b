// Jumps and their targets on sheets and in macros, the stop component's queued
// stop, and the test point's symbol.
#include "testsupport/components/SystemFixtures.h"

#include "components/system/BT_Jump.h"
#include "components/system/BT_SimStop.h"
#include "core/Makro.h"
#include "core/PanelServices.h"
#include "core/Platine.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Locale.h"
#include "testsupport/core/DialogFixtures.h"
#include "testsupport/platform/CanvasCalls.h"

namespace {

TTestSource* ValueSource(TPlatine& sheet, Extended value, int y) {
  auto* src = Place<TTestSource>(sheet, 100, y);
  src->Value = value;
  return src;
}

TBTJump* Jump(TPlatine& sheet, const std::string& name, int y) {
  auto* jump = static_cast<TBTJump*>(PlaceClass(sheet, "TBTJump", 500, y));
  jump->Caption = name;
  return jump;
}

TBTJumpTarget* Target(TPlatine& sheet, const std::string& name, int y) {
  auto* target = static_cast<TBTJumpTarget*>(PlaceClass(sheet, "TBTJumpTarget", 1500, y));
  // An empty name leaves the component's own default caption in place, which the pairing test
  // relies on.
  if (!name.empty()) target->Caption = name;
  return target;
}

TEST(Jumps, TargetFollowsTheLaterJumpAsTextOfEightDigits) {
  // The decimal comma is fixed here so that the expected text does not depend on the machine's
  // locale.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  TPlatine sheet;
  Wire(sheet, *ValueSource(sheet, 7, 300)->Outputs[0], *Jump(sheet, "A", 300)->Inputs[0]);
  // This jump has the same name as the one above and is placed after it, so the target must show
  // its value and not 7. Eight significant digits turn 1.23456789 into 1,2345679.
  Wire(sheet, *ValueSource(sheet, 1.23456789L, 700)->Outputs[0], *Jump(sheet, "A", 700)->Inputs[0]);
  auto* target = Target(sheet, "A", 500);
  sheet.StartSimulation();
  sheet.SimulationStep();
  sheet.SimulationStep();
  EXPECT_EQ(OutText(*target, 0), "1,2345679");
  // The number is read back from the rounded text. It differs from the source value by about 1e-8,
  // far more than the tolerance of 1e-12, so passing on the unrounded value would fail.
  EXPECT_NEAR(static_cast<double>(OutValue(*target, 0)), 1.2345679, 1e-12) << "with its numeric reading";
  sheet.StopSimulation();
}

TEST(Jumps, PairingStaysWithinOneSheet) {
  TPlatine top;
  TMacroSetup m(top, 300, 2000, 0, 0);
  Jump(*m.inner, "M", 300);
  auto* outside = Target(top, "M", 300);
  auto* inside = Target(*m.inner, "M", 700);
  auto* unnamed = Target(top, "", 700);
  EXPECT_EQ(unnamed->Caption, "?");
  top.StartSimulation();
  EXPECT_EQ(outside->Source(), nullptr) << "no pairing across the macro boundary";
  EXPECT_NE(inside->Source(), nullptr) << "pairing within the macro sheet";
  EXPECT_EQ(unnamed->Source(), nullptr);
  top.StopSimulation();
  // Pairs are formed when a simulation starts, so the jump is added between two runs and the
  // second start has to find it.
  const TBTJump* question = Jump(top, "?", 1100);
  top.StartSimulation();
  EXPECT_EQ(unnamed->Source(), question) << "\"?\" pairs only with a jump named \"?\"";
  top.StopSimulation();
}

class JumpDialogs : public TPropertyDialogTest {};

TEST_F(JumpDialogs, NameIsCutToSixCharactersAndTargetsChooseAJump) {
  TPlatine sheet;
  auto* jump = Jump(sheet, "Sprung", 300);
  Jump(sheet, "B", 700);
  // The handler is queued before EditProperties opens the dialog, and it stands in for the user:
  // it checks the row, types eight characters and confirms.
  modal.Then([](QDialog&) {
    EXPECT_EQ(Captions(), std::vector<std::string>{Translate("Name")});
    EXPECT_EQ(Row<TEditPropEditor>(0)->Edit->width(), 80);
    Row<TEditPropEditor>(0)->SetText("ABCDEFGH");
    return mrOk;
  });
  jump->EditProperties();
  EXPECT_EQ(jump->Caption, "ABCDEF");
  auto* target = Target(sheet, "B", 300);
  modal.Then([](QDialog&) {
    // The list holds the jumps of the sheet under their present names, ABCDEF and B. The target is
    // called B, so entry 1 is preselected; choosing entry 0 gives it the renamed jump's caption.
    EXPECT_EQ(Row<TComboPropEditor>(0)->ItemCount(), 2);
    EXPECT_EQ(Row<TComboPropEditor>(0)->ItemIndex(), 1);
    Row<TComboPropEditor>(0)->SetItemIndex(0);
    return mrOk;
  });
  target->EditProperties();
  EXPECT_EQ(target->Caption, "ABCDEF");
}

TEST(Jumps, ArrowCornersPlainAndMirrored) {
  for (bool mirrored : {false, true}) {
    auto jump = CreateAs<TBTJump>("TBTJump");
    jump->SetMirrored(mirrored);
    TRecordingCanvas canvas(2000, 2000);
    jump->Paint(canvas);
    const TRect b = jump->Body;
    const int cy = (b.Top + b.Bottom) / 2;
    // Mirroring reflects x about the middle of the body. With Left 0 and Right 100, the shoulder
    // at 85 moves to 15 and the tip from 100 to 0.
    auto x = [&](int px) { return mirrored ? b.Left + b.Right - px : px; };
    const std::vector<int> corners{x(b.Left),       b.Top + 20, x(b.Right - 15), b.Top + 20,     x(b.Right), cy,
                                   x(b.Right - 15), b.Bottom - 20, x(b.Left),    b.Bottom - 20};
    EXPECT_TRUE(HasCall(canvas.Calls(), "Polygon", corners)) << "mirrored " << mirrored;
    const TRect bounds = jump->GetBounds();
    // The qualified call bypasses the override and gives the family's own bounds, which the jump
    // trims by the same 20 units at the top as its arrow.
    EXPECT_EQ(bounds.Top, jump->TBTFamily::GetBounds().Top + 20);
  }
}

// ---- stop ----

// The front panel as far as the stop component needs it: its close stops the run.
class TClosingPanel : public IFrontPanel {
 public:
  void ConnectWebServer() override {}
  void DisconnectWebServer() override {}
  void CloseWindow() override {
    ++Closes;
    // The callback runs inside CloseWindow, so the run is already stopped when the call returns.
    if (OnStopRequest) OnStopRequest();
  }
  int Closes = 0;
};

// Counts its cycles and notes any after its stop.
class TCycleSpy : public TGrundBT {
 public:
  void Init() override {
    TGrundBT::Init();
    Prefix = "SPY";
  }
  void Calculate() override {
    ++Calculates;
    // A Calculate between SimStop and the next SimStart means that a cycle went on after the sheet
    // had been stopped.
    if (Stopped) ++AfterStop;
  }
  void SimStart() override { Stopped = false; }
  void SimStop() override { Stopped = true; }
  int Calculates = 0;
  int AfterStop = 0;
  bool Stopped = false;
};

class StopComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    panel::FrontPanel = &window;
    // Clearing the flag ends the test's own loop, and stopping the sheet is what brings SimStop to
    // the spies.
    window.OnStopRequest = [this] {
      globals::SimulationRunning = false;
      sheet.StopSimulation();
    };
  }
  TClosingPanel window;
  TPlatine sheet;
};

TEST_F(StopComponent, RunEndsAfterTheCycleOfTheFirstFallingEdge) {
  // The spies lie above and below the stop component on the sheet. If the stop took effect in the
  // middle of a cycle, one of them would miss its second Calculate or count it in AfterStop.
  auto* before = Place<TCycleSpy>(sheet, 300, 300);
  auto* clock = Place<TTestSource>(sheet, 100, 700);
  clock->WriteAs = TTestSource::Kind::Bit;
  Wire(sheet, *clock->Outputs[0], *PlaceClass(sheet, "TBTStop", 500, 700)->Inputs[0]);
  auto* after = Place<TCycleSpy>(sheet, 300, 1100);
  sheet.StartSimulation();
  globals::SimulationRunning = true;
  int cycles = 0;
  // The limit of 10 lets the test fail instead of running for ever when no stop comes.
  while (globals::SimulationRunning && cycles < 10) {
    clock->Bit = cycles % 2 == 0;  // high, low, ...
    sheet.SimulationStep();
    ++cycles;
  }
  EXPECT_EQ(cycles, 2) << "the falling edge came in the second cycle";
  EXPECT_EQ(window.Closes, 1);
  EXPECT_EQ(before->Calculates, 2);
  EXPECT_EQ(after->Calculates, 2) << "the rest of the cycle was calculated";
  EXPECT_EQ(before->AfterStop + after->AfterStop, 0);
  EXPECT_TRUE(after->Stopped);
}

TEST_F(StopComponent, OnlyAFallFromHighSeenDuringTheRunStops) {
  struct TCase {
    const char* Name;
    std::vector<int> Levels;  // -1: input open
    int Closes;
  };
  // A fall needs a high level seen earlier in the same run: an input that is low from the first
  // cycle has not fallen, and an open one does not count as a fall either.
  const TCase cases[] = {
      {"low at start", {0, 0, 0}, 0},
      {"low, high, low", {0, 5, 0}, 1},
      {"open", {-1, -1, -1}, 0},
      {"high stays", {5, 5, 5}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto stop = CreateAs<TBTStop>("TBTStop");
    TFeed feed(*stop);
    window.Closes = 0;
    globals::SimulationRunning = true;
    // The component runs without a sheet here, so the callback only clears the flag. The remaining
    // levels are fed even after a stop, and Closes would show a second request.
    window.OnStopRequest = [] { globals::SimulationRunning = false; };
    stop->SimStart();
    for (int level : c.Levels) feed.Set(0, level < 0 ? Open() : N(level)).Step();
    EXPECT_EQ(window.Closes, c.Closes);
  }
}

// ---- test point ----

TEST(TestPoint, ShowsTheValueOnlyWhileRunningWithStatesOn) {
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  struct TCase {
    bool Running, States;
    const char* Text;
    TColor Color;
  };
  // The value appears only if both flags are set; otherwise the fixed text is drawn in gray.
  // 3.14159 is shown with two decimals.
  const TCase cases[] = {
      {false, true, "TEST", clr::Gray},
      {true, false, "TEST", clr::Gray},
      {true, true, "3,14", clr::Red},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    auto tp = CreateAs<TBTTestpunkt>("TBTTestpunkt");
    // The feed's source pin must outlive the painting, which reads it.
    TFeed feed(*tp);
    feed.Set(0, N(3.14159L)).Step();
    globals::SimulationRunning = c.Running;
    tp->ShowComponentStates = c.States;
    TRecordingCanvas canvas(2000, 2000);
    tp->Paint(canvas);
    // The call is looked up by its text, so a null result means that the expected text was not
    // drawn at all.
    const TCanvasCall* text = TextCall(canvas.Calls(), c.Text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Font.Color, c.Color);
    EXPECT_EQ(text->Font.Height, 25);
  }
  // The flag is global and would otherwise carry over into the tests that follow.
  globals::SimulationRunning = false;
}

TEST(TestPoint, RepaintsOnlyWhenTheValueChanged) {
  auto tp = CreateAs<TBTTestpunkt>("TBTTestpunkt");
  TFeed feed(*tp);
  globals::SimulationRunning = true;
  tp->ShowComponentStates = true;
  tp->SimStart();
  // Each call paints on a fresh canvas and so counts what this one refresh drew. Font height 25
  // singles out the value from other texts, and each match adds 1.
  auto texts = [&] {
    TRecordingCanvas canvas(2000, 2000);
    tp->PaintComponentStates(canvas);
    std::size_t values = 0;
    for (const TCanvasCall& call : canvas.CallsNamed("TextOut")) values += call.Font.Height == 25;
    return values;
  };
  feed.Set(0, N(2)).Step();
  EXPECT_EQ(texts(), 1u) << "the first refresh after the start paints";
  EXPECT_EQ(texts(), 0u);
  // A cycle that brings the same value 2 again must not cause a repaint; only the change to 2.5
  // does.
  feed.Step();
  EXPECT_EQ(texts(), 0u);
  feed.Set(0, N(2.5L)).Step();
  EXPECT_EQ(texts(), 1u);
  globals::SimulationRunning = false;
}

}  // namespace
