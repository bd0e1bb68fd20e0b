/*
 * Translates fourteen circuit inputs into the state of a pen on a panel element. Calculate copies
 * the whole state on each cycle and then moves the pen, while TimerTick drives the fading
 * independently. The sheet belongs to the element; only the last reset level is remembered here.
 * The element is looked up on each use and may be absent.
 */
#include "instruments/BT_Stiftplotter.h"

#include <algorithm>
#include <cmath>

#include "core/FP_Element.h"
#include "core/Translate.h"
#include "instruments/InstrumentSymbol.h"
#include "instruments/Stiftplotter.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"

namespace {

constexpr int kStiftplotterHelpContext = 18081;
// The order is the pin order and has to match kNames in NameInputs; kInputs, being last, gives the
// count.
enum : int { inX, inY, inOX, inOY, inRX, inRY, inDU, inPW, inR, inG, inB, inFAD, inCRS, inRST, kInputs };

// `v` limited to lo..hi and rounded; no number gives 0.
int Limited(Extended v, int lo, int hi) {
  // A NaN would pass through the clamp and has no integer to round to. Clamping before rounding
  // keeps large values within int.
  if (std::isnan(v)) return 0;
  return static_cast<int>(DelphiRound(std::clamp(v, static_cast<Extended>(lo), static_cast<Extended>(hi))));
}

// A colour input 0 .. 5 as 0 .. 255.
std::uint8_t Channel(Extended v) { return static_cast<std::uint8_t>(Limited(v / 5 * 255, 0, 255)); }

}  // namespace

TBTStiftplotter::TBTStiftplotter() : TBTPlotFront(kInputs, "PLOT", "TStiftplotter", kStiftplotterHelpContext) {}

IStiftplotter* TBTStiftplotter::Plotter() const { return dynamic_cast<IStiftplotter*>(PanelElement); }

std::string TBTStiftplotter::GetTypeName() const { return ByLanguage("Stiftplotter", "Pen plotter", "Plotteur"); }

void TBTStiftplotter::NameInputs() {
  static const char* const kNames[kInputs] = {"X", "Y", "OX", "OY", "RX", "RY", "D/U",
                                              "PW", "R", "G", "B", "FAD", "CRS", "|RST"};
  for (std::size_t i = 0; i < Inputs.size() && i < kInputs; ++i) Inputs[i]->Name = kNames[i];
}

void TBTStiftplotter::SimStart() {
  if (IStiftplotter* p = Plotter()) {
    p->PenX = p->PenY = 0;
    // Lifted before the move, so the return to 0,0 is made with the pen up.
    p->PenDown = false;
    p->MovePen();
    p->ResetSheet();
  }
  // Taken as high, so a reset input already low in the first cycle counts as a falling edge.
  LastRst = true;
}

void TBTStiftplotter::Calculate() {
  IStiftplotter* p = Plotter();
  const bool rst = GetInputBit(inRST);
  if (p) {
    p->PenX = GetInputValue(inX);
    p->PenY = GetInputValue(inY);
    Extended rx = GetInputValue(inRX), ry = GetInputValue(inRY);
    // A range of 0 would put both ends of the axis on the same value, so it is read as 1.
    if (rx == 0) rx = 1;
    if (ry == 0) ry = 1;
    const Extended ox = GetInputValue(inOX), oy = GetInputValue(inOY);
    // With rx = 2 and ox = 5 the axis runs from -25 to 15: the range scales the span of 20, and
    // the offset shifts the window the opposite way.
    p->XMin = -10 * rx - ox;
    p->XMax = 10 * rx - ox;
    p->YMin = -10 * ry - oy;
    p->YMax = 10 * ry - oy;
    p->PenDown = GetInputBit(inDU);
    p->CursorVisible = GetInputBit(inCRS);
    // An input of 1 gives 51 and 5 gives 255; values outside 0 to 5 end at 0 or 255.
    p->Red = Channel(GetInputValue(inR));
    p->Green = Channel(GetInputValue(inG));
    p->Blue = Channel(GetInputValue(inB));
    // Scaled like a colour but capped at 254, so an input of 5 does not reach 255.
    p->FadeValue = Limited(GetInputValue(inFAD) / 5 * 255, 0, 254);
    p->PenWidth = static_cast<std::uint8_t>(Limited(GetInputValue(inPW), 0, 50));
    // Comes after the assignments, so the move uses this cycle's range, colour and width.
    p->MovePen();
    if (LastRst && !rst) p->ResetSheet();
  }
  // Kept up to date without an element too, so one that appears later does not meet a stale edge.
  LastRst = rst;
}

void TBTStiftplotter::TimerTick() {
  if (IStiftplotter* p = Plotter()) p->Fade();
}

void TBTStiftplotter::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = Body.Left + Body.Width() / 2, cy = Body.Top + Body.Height() / 2;
  instrument_symbol::Title(canvas, cx - 30, cy - 119);
  instrument_symbol::TSegments axes(canvas, cx, cy, {Selected ? clr::Red : CaptionColor, 3});
  axes.Line(0, 36, 0, -70).Line(0, -70, 6, -64).Line(0, -70, -6, -64);
  axes.Line(-48, -14, 48, -14).Line(48, -14, 42, -8).Line(48, -14, 42, -20);
  canvas.Pen.Color = clr::Red;
  canvas.Brush.Style = bsClear;
  canvas.Ellipse(cx - 30, cy - 34, cx + 30, cy + 6);
  canvas.Pen.Width = 1;
}
