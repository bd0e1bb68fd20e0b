/*
 * Turns input levels into what three kinds of digit element show, and for the counter also into an
 * output value. SimStart puts each component into a known state, and Calculate then does the work
 * of every cycle. SetPanelElement finds the element by a cast that gives null for another type, so
 * the other methods check the pointer before they use it. PaintComponentStates compares what the
 * element shows with a kept copy and redraws the symbol only when the two differ.
 */
#include "frontpanel/bound/BT_Digits.h"

#include "core/Validation.h"
#include "frontpanel/FP_Counter.h"
#include "frontpanel/FP_Digits.h"
#include "frontpanel/bound/BT_NumDisplay.h"
#include "platform/Graphics.h"

namespace {

constexpr TIndicatorRow k7Segment{
    "T7Segment", "7Seg", {"7-Segment-\rAnzeige", "7-Segment \rDisplay", "Afficheur \r7 segments"}, 18045, 7};
constexpr TIndicatorRow kHexDisplay{"THexDisplay", "HD", {"HEX-Display", "HEX display", "Afficheur HEX"}, 18040, 4};
constexpr TIndicatorRow kCounter{"TCounter", "CO", {"Z\u00E4hler", "Counter", "Compteur"}, 18050, 3};

}  // namespace

// ---- seven-segment digit ----

TBT7Segment::TBT7Segment() : TBTIndicator(k7Segment) {}

void TBT7Segment::SetPanelElement(TFP_Element* element) {
  TBTIndicator::SetPanelElement(element);
  segment_ = dynamic_cast<T7Segment*>(element);
}

void TBT7Segment::NameInputs() {
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g"};
  // The loop ends at the shorter of the pin list and the name list, so neither is indexed past its
  // end.
  for (std::size_t i = 0; i < Inputs.size() && i < 7; ++i) Inputs[i]->Name = names[i];
}

void TBT7Segment::SimStart() {
  // A mask of 0 matches the digit cleared below, so a first cycle with all inputs low has nothing
  // to draw.
  lastMask_ = 0;
  if (!segment_) return;
  for (int i = 0; i < 7; ++i) segment_->Painter().SetSeg(i, false);
  segment_->Painter().update();
}

void TBT7Segment::Calculate() {
  // Input i becomes bit i: with a, b and c high the mask is 1 + 2 + 4 = 7, which lights the figure
  // seven.
  int mask = 0;
  for (int i = 0; i < 7; ++i)
    if (GetInputBit(i)) mask |= 1 << i;
  if (mask == lastMask_) return;
  if (segment_) {
    TLcdDisplay& painter = segment_->Painter();
    // All seven flags are written before the images are built, so one build serves the whole
    // change.
    for (std::size_t i = 0; i < 7; ++i) painter.Seg[i] = (mask >> i) & 1;
    painter.BuildDigitImages();
    painter.update();
  }
  lastMask_ = mask;
}

void TBT7Segment::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  const int cx = c.X, cy = c.Y;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 6;
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 30;
  canvas.Font.Color = Selected ? clr::Red : 0x808080;
  struct TSegmentLine {
    int x1, y1, x2, y2, tx, ty;
    const char* letter;
  };
  // Offsets from the body's centre: the two ends of the stroke, then the place of its letter. The
  // entries must stay in the order a to g, because the index is also the bit number in lastMask_.
  const TSegmentLine lines[] = {
      {-25, -78, 25, -78, -6, -110, "a"}, {31, -72, 31, -12, 39, -48, "b"}, {31, 0, 31, 60, 39, 12, "c"},
      {-25, 66, 25, 66, -6, 68, "d"},     {-31, 0, -31, 60, -51, 12, "e"},  {-31, -72, -31, -12, -51, -48, "f"},
      {-25, -6, 25, -6, -6, -44, "g"},
  };
  for (int i = 0; i < 7; ++i) {
    const TSegmentLine& l = lines[i];
    canvas.Pen.Color = ShowComponentStates && ((lastMask_ >> i) & 1) ? 0x00FF00 : 0x808080;
    canvas.MoveTo(cx + l.x1, cy + l.y1);
    canvas.LineTo(cx + l.x2, cy + l.y2);
    canvas.TextOut(cx + l.tx, cy + l.ty, l.letter);
  }
  // Puts back a solid brush and a thin pen, so later drawing on this canvas does not inherit the
  // clear brush and the 6 wide strokes.
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Width = 1;
}

void TBT7Segment::PaintComponentStates(TCanvas& canvas) {
  const int mask = segment_ ? segment_->Painter().SegmentMask() : 0;
  // symbolMask_ only decides when to redraw; the colours of the strokes come from lastMask_.
  if (mask != symbolMask_) {
    symbolMask_ = mask;
    Paint(canvas);
  }
  TBTIndicator::PaintComponentStates(canvas);
}

// ---- hexadecimal digit ----

TBTHexDisplay::TBTHexDisplay() : TBTIndicator(kHexDisplay) {}

void TBTHexDisplay::SetPanelElement(TFP_Element* element) {
  TBTIndicator::SetPanelElement(element);
  hex_ = dynamic_cast<THexDisplay*>(element);
}

void TBTHexDisplay::NameInputs() {
  const char* names[] = {"E0", "E1", "E2", "E3"};
  for (std::size_t i = 0; i < Inputs.size() && i < 4; ++i) Inputs[i]->Name = names[i];
}

void TBTHexDisplay::SimStart() {
  if (hex_) hex_->SetStand(0);
}

void TBTHexDisplay::Calculate() {
  const int value = FourBitValue(*this);
  // Compares with the element's own value, so no second copy has to be kept in step with SetStand.
  if (hex_ && value != hex_->Stand()) hex_->SetStand(value);
}

void TBTHexDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  PaintSymbolBox(canvas, *this, {c.X - 26, c.Y - 62, c.X + 26, c.Y}, 0x808080);
  // The digit and its terminating zero. symbolChar_ is 0 until an element's character has been
  // read; '0' then takes its place, as a zero byte would make the string empty.
  const char shown[2] = {ShowComponentStates ? (symbolChar_ ? symbolChar_ : '0') : 'F', 0};
  PaintSymbolText(canvas, c.X - 15, c.Y - 62, 64, ShowComponentStates ? 0x00FF00 : 0xC0C0C0, shown);
  PaintSymbolText(canvas, c.X - 28, c.Y + 5, 32, 0x808080, "HEX");
  canvas.Pen.Width = 1;
}

void TBTHexDisplay::PaintComponentStates(TCanvas& canvas) {
  const char shown = hex_ ? hex_->ShownChar() : 0;
  if (shown != symbolChar_) {
    symbolChar_ = shown;
    Paint(canvas);
  }
  TBTIndicator::PaintComponentStates(canvas);
}

// ---- counter ----

TBTCounter::TBTCounter() : TBTIndicator(kCounter) {}

void TBTCounter::Init() {
  TBTIndicator::Init();
  SetOutputCount(1);
}

// The argument is ignored, so a request for any other number still ends with one output.
void TBTCounter::SetOutputCount(int) { TBTIndicator::SetOutputCount(1); }

void TBTCounter::ForcePins() {
  ForceInputCount(*this, 3);
  ForceOutputCount(*this, 1);
}

void TBTCounter::SetPanelElement(TFP_Element* element) {
  TBTIndicator::SetPanelElement(element);
  counter_ = dynamic_cast<TCounter*>(element);
}

void TBTCounter::NameInputs() {
  const char* names[] = {"|UP", "|DN", "/RST"};
  for (std::size_t i = 0; i < Inputs.size() && i < 3; ++i) Inputs[i]->Name = names[i];
}

void TBTCounter::NameOutputs() {
  if (!Outputs.empty()) Outputs[0]->Name = "Z";
}

void TBTCounter::SimStart() {
  // Both inputs count as low before the first cycle: one that is already high at the start counts
  // when it falls, one that is low counts nothing.
  lastUp_ = lastDown_ = false;
  if (counter_) SetOutputValue(0, counter_->CZaehlerstand());
  outputPending_ = true;
}

void TBTCounter::Calculate() {
  const bool up = GetInputBit(0), down = GetInputBit(1), reset = GetInputBit(2);
  if (!counter_) return;
  // The first cycle after a start writes the count once more, before any edge or preset can change
  // it.
  if (outputPending_) {
    SetOutputValue(0, counter_->CZaehlerstand());
    outputPending_ = false;
  }
  // "/RST" works on its low level: high lets edges count, low loads the preset again in every
  // cycle. With it high, "|UP" going from 1 to 0 gives one CountUp, and staying at 0 gives no
  // more.
  if (reset) {
    // Both edges in one cycle cancel out.
    if (lastUp_ && !up) counter_->CountUp();
    if (lastDown_ && !down) counter_->CountDown();
  } else {
    counter_->SetCount(counter_->Painter().Preset);
  }
  SetOutputValue(0, counter_->CZaehlerstand());
  // The levels are kept while "/RST" is low too, so an edge that falls during the reset is not
  // counted after it.
  lastUp_ = up;
  lastDown_ = down;
}

void TBTCounter::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const TPoint c = BodyCentre(*this);
  const int cx = c.X, cy = c.Y;
  PaintSymbolBox(canvas, *this, {cx - 40, cy - 31, cx + 40, cy + 1}, CaptionColor);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 30;
  canvas.Font.Style = fsBold;
  canvas.Brush.Style = bsClear;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = 0xC0C0C0;
  std::string text = "0001";
  canvas.Font.Color = 0xFFFFFF;
  if (ShowComponentStates) {
    // Keeps the last four characters and fills up with zeros on the left: "12345" gives "2345" and
    // "12" gives "0012". Cutting first matters, because 4 - text.size() is unsigned and would wrap
    // for a longer text.
    text = cached_.size() > 4 ? cached_.substr(cached_.size() - 4) : cached_;
    text.insert(0, 4 - text.size(), '0');
    canvas.Font.Color = 0x00FF00;
  }
  for (int i = 0; i < 4; ++i) canvas.TextOut(cx - 37 + 20 * i, cy - 30, text.substr(static_cast<std::size_t>(i), 1));
  // The lines split the box, 80 wide, into four cells of 20; each digit above starts 3 to the
  // right of its cell's left edge.
  for (const int x : {cx - 20, cx, cx + 20}) {
    canvas.MoveTo(x, cy - 31);
    canvas.LineTo(x, cy + 1);
  }
  canvas.Font.Style = 0;
  canvas.Brush.Style = bsSolid;
}

void TBTCounter::PaintComponentStates(TCanvas& canvas) {
  // Static, because the reference below may be bound to it and needs a string that outlives the
  // expression.
  static const std::string kNothing;
  const std::string& shown = counter_ ? counter_->Painter().Shown : kNothing;
  if (shown != cached_) {
    cached_ = shown;
    Paint(canvas);
  }
  TBTIndicator::PaintComponentStates(canvas);
}
