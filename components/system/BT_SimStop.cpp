#include "components/system/BT_SimStop.h"

#include "core/Format.h"
#include "core/Globals.h"
#include "core/PanelServices.h"
#include "core/Services.h"
#include "platform/Graphics.h"

namespace {

constexpr TFamilyMember kStop = FixedMember(Untranslated("Stp"), Untranslated("Simulation\rStop"), 1, 0, 18570);
constexpr TFamilyMember kTestPoint = FixedMember(Untranslated("TP"), Untranslated("Test"), 1, 0, 18531);

}  // namespace

// ---- stop ----

TBTStop::TBTStop() : TBTFamily(kStop) {}

void TBTStop::NameInputs() { NamePins(Inputs, {"|Stp"}); }

void TBTStop::Calculate() {
  const bool level = GetInputBit(0);
  if (lastLevel_ && !level) {
    // After the cycle: stopping inside it would stop components not yet calculated
    // and free what the rest of the cycle still uses. The program's own front-panel
    // window is closed as its user closes it: that stops the run, and in a compiled
    // program closes the main window, which stops first and ends the program.
    services::RunAfterCycle([] {
      if (!globals::SimulationRunning) return;  // another stop came first
      if (IFrontPanel* panel = panel::FrontPanel) panel->CloseWindow();
    });
  }
  lastLevel_ = level;
}

void TBTStop::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, (Body.Left + Body.Right) / 2 - 40, (Body.Top + Body.Bottom) / 2 - 34, 35, "STOP");
}

// ---- test point ----

TBTTestpunkt::TBTTestpunkt() : TBTFamily(kTestPoint) {}

void TBTTestpunkt::NameInputs() { NamePins(Inputs, {""}); }

TRect TBTTestpunkt::GetBounds() const {
  TRect r = TBTFamily::GetBounds();
  r.Top += 20;
  r.Bottom -= 20;
  return r;
}

void TBTTestpunkt::PaintSymbol(TCanvas& canvas) {
  DrawPin(canvas, *Inputs.front(), true);
  canvas.Pen.Width = 3;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Color = SignColor();
  canvas.Brush.Style = bsSolid;
  canvas.Rectangle(Body.Left, Body.Top + 20, Body.Right, Body.Bottom - 20);
  canvas.Pen.Width = 1;
  const bool live = ShowComponentStates && globals::SimulationRunning;
  if (live) shownValue_ = testValue_;
  const std::string text = live ? GeneralValueText(testValue_, 3) : "TEST";
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 25;
  canvas.Font.Style = 0;
  canvas.Font.Color = live ? clr::Red : clr::Gray;
  canvas.Brush.Style = bsClear;
  canvas.TextOut((Body.Left + Body.Right) / 2 - canvas.TextWidth(text) / 2, (Body.Top + Body.Bottom) / 2 - 12, text);
  canvas.Brush.Style = bsSolid;
}

void TBTTestpunkt::Paint(TCanvas& canvas) {
  PaintSymbol(canvas);
  if (ShowComponentStates) TGrundBT::PaintComponentStates(canvas);
}

void TBTTestpunkt::PaintComponentStates(TCanvas& canvas) {
  if (ShowComponentStates && globals::SimulationRunning && testValue_ != shownValue_) PaintSymbol(canvas);
  TGrundBT::PaintComponentStates(canvas);
}
