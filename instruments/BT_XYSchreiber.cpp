/*
 * Feeds an X/Y plot along two paths: Calculate acts on falling edges to clear the plot or add a
 * point, and TimerTick moves the marker without adding anything. The panel element holds the plot
 * and can also ask for a point itself, through the callback SimStart installs and the destructor
 * removes.
 */
#include "instruments/BT_XYSchreiber.h"

#include "core/FP_Element.h"
#include "core/Translate.h"
#include "instruments/InstrumentSymbol.h"
#include "instruments/XyRecorder.h"
#include "platform/Graphics.h"

namespace {

constexpr int kXYSchreiberHelpContext = 18070;
constexpr int kXIn = 0, kYIn = 1, kAddIn = 2, kRstIn = 3;

}  // namespace

TBTXY::~TBTXY() {
  // The element may outlive its component: it must not call back into it.
  if (IXyRecorder* r = Recorder()) r->OnAddPoint = nullptr;
}

TBTXY::TBTXY() : TBTPlotFront(4, "XY", "TFPXY", kXYSchreiberHelpContext) {}

// Null when there is no element or it is of another kind, which is why each caller tests the
// result.
IXyRecorder* TBTXY::Recorder() const { return dynamic_cast<IXyRecorder*>(PanelElement); }

std::string TBTXY::GetTypeName() const { return ByLanguage("X/Y-Schreiber", "X/Y plotter", "Plotteur X/Y"); }

void TBTXY::NameInputs() {
  static const char* const kNames[] = {"Xin", "Yin", "|Add", "|RST"};
  for (std::size_t i = 0; i < Inputs.size() && i < 4; ++i) Inputs[i]->Name = kNames[i];
}

void TBTXY::AddPoint() {
  if (IXyRecorder* r = Recorder())
    r->AddPoint(static_cast<double>(GetInputValue(kXIn)), static_cast<double>(GetInputValue(kYIn)));
}

void TBTXY::SimStart() {
  // From the first start on, the ADD hot key adds points, also while stopped.
  if (IXyRecorder* r = Recorder()) r->OnAddPoint = [this] { AddPoint(); };
  // An edge needs a high level seen first, so inputs that are low from the start neither add a
  // point nor clear the plot.
  LastAdd = LastRst = false;
}

void TBTXY::Calculate() {
  const bool add = GetInputBit(kAddIn), rst = GetInputBit(kRstIn);
  IXyRecorder* r = Recorder();
  // Cleared first, so a point added in the same cycle stays.
  if (LastRst && !rst && r) r->Clear();
  if (LastAdd && !add) AddPoint();
  // Stored after both tests. Levels high, high, low, low on "|Add" give one point, in the third
  // cycle.
  LastAdd = add;
  LastRst = rst;
}

void TBTXY::TimerTick() {
  // The marker follows the inputs at the timer's pace, not on each cycle.
  if (IXyRecorder* r = Recorder())
    r->MoveMarker(static_cast<double>(GetInputValue(kXIn)), static_cast<double>(GetInputValue(kYIn)));
}

void TBTXY::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
  instrument_symbol::Title(canvas, cx - 26, cy - 75);
  instrument_symbol::TSegments axes(canvas, cx, cy, {Selected ? clr::Red : CaptionColor, 3});
  axes.Line(-26, 34, -26, -36).Line(-26, -36, -20, -30).Line(-26, -36, -32, -30);
  axes.Line(-30, 30, 22, 30).Line(22, 30, 16, 36).Line(22, 30, 16, 24);
  canvas.Pen = {clr::Yellow, 3};
  canvas.Polyline({TPoint(cx - 26, cy + 15), TPoint(cx - 6, cy + 15), TPoint(cx + 9, cy - 25)});
  canvas.Pen.Width = 1;
}
