/*
 * Implements six switch and push-button components with one base class, TBTSwitchBase, which each
 * of them gives a constant row. The row's Kind decides the pin counts, pin names, signal path and
 * symbol; the classes add no behaviour of their own. State reads the bound panel element, and
 * Calculate turns it into a logic level or a choice of input or output. Two flags follow the state
 * separately: sent_ serves the logic output, drawn_ the symbol.
 */
#include "frontpanel/bound/BT_Schalter.h"

#include "core/Validation.h"
#include "frontpanel/FP_Schalter.h"
#include "platform/Graphics.h"

namespace {

using K = TSwitchRow;
// The base class keeps only a reference to its row, so these rows need static storage; a temporary
// would leave row_ dangling. PushButton merely adds the cap to the drawing, and the signal path is
// the same for both forms.
constexpr TSwitchRow kTaster{K::Logic, true, {"Taster\rlogisch", "Push button", "Boutton-poussoir"}, {"T", "PB", "BP"}, 18105};
constexpr TSwitchRow kAnalogTaster{K::TwoInputs, true,
                                   {"Taster\r2 Eingänge", "Push button\r2 inputs", "Bouton-poussoir\r2 Entrées"},
                                   {"TB", "PBB", "BP"}, 18165};
constexpr TSwitchRow kAnalogTaster2{K::TwoOutputs, true,
                                    {"Taster\r2 Ausgänge", "Push button\r2 outputs", "Bouton-poussoir\r2 Sorties"},
                                    {"TA", "PBA", "PBA"}, 18170};
constexpr TSwitchRow kSchalter{K::Logic, false, {"Schalter\rlogisch", "Switch", "Interrupteur"}, {"S", "SW", "IN"}, 18100};
constexpr TSwitchRow kAnalogSchalter{K::TwoInputs, false,
                                     {"Schalter\r2 Eingänge", "Switch\r2 inputs", "Commutateur\r2 Entrées"},
                                     {"SB", "SWB", "CM"}, 18165};
constexpr TSwitchRow kAnalogSchalter2{K::TwoOutputs, false,
                                      {"Schalter\r2 Ausgänge", "Switch\r2 outputs", "Interrupteur\r2 Sorties"},
                                      {"SA", "SWA", "INA"}, 18170};

}  // namespace

TBTTaster::TBTTaster() : TBTSwitchBase(kTaster) {}
TBTAnalogTaster::TBTAnalogTaster() : TBTSwitchBase(kAnalogTaster) {}
TBTAnalogTaster2::TBTAnalogTaster2() : TBTSwitchBase(kAnalogTaster2) {}
TBTSchalter::TBTSchalter() : TBTSwitchBase(kSchalter) {}
TBTAnalogSchalter::TBTAnalogSchalter() : TBTSwitchBase(kAnalogSchalter) {}
TBTAnalogSchalter2::TBTAnalogSchalter2() : TBTSwitchBase(kAnalogSchalter2) {}

// The pin counts follow from Kind: no input and one output for Logic, two and one for TwoInputs,
// one and two for TwoOutputs.
void TBTSwitchBase::Init() {
  TBTFront::Init();
  SetInputCount(Inputs0());
  SetOutputCount(Outputs0());
  PanelElementClass = "TSchalter";
  Prefix = ByLanguage(row_.Prefix, row_.Prefix[0]);
  HelpContext = row_.HelpContext;
}

std::string TBTSwitchBase::GetTypeName() const { return ByLanguage(row_.TypeName, ""); }

// The digit is the switch state that selects the pin: Calculate passes on E0 when off and E1 when
// on.
void TBTSwitchBase::NameInputs() {
  if (row_.Kind == TSwitchRow::TwoInputs) {
    const char* names[] = {"E0", "E1"};
    for (std::size_t i = 0; i < Inputs.size() && i < 2; ++i) Inputs[i]->Name = names[i];
  } else if (!Inputs.empty()) {
    Inputs[0]->Name.clear();
  }
}

// The names run against the index: output 0 is "A1" and carries the value when on, output 1 is
// "A0" and carries it when off.
void TBTSwitchBase::NameOutputs() {
  if (row_.Kind == TSwitchRow::TwoOutputs) {
    const char* names[] = {"A1", "A0"};
    for (std::size_t i = 0; i < Outputs.size() && i < 2; ++i) Outputs[i]->Name = names[i];
  } else if (!Outputs.empty()) {
    Outputs[0]->Name.clear();
  }
}

// Kind, not the stream, has the last word on the pin counts. Forcing them after the base has read
// keeps the pins that Calculate addresses in place.
void TBTSwitchBase::ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) {
  TBTFront::ReadFromStream(stream, reader, version);
  ForceInputCount(*this, Inputs0());
  ForceOutputCount(*this, Outputs0());
}

// An element that is not a TSchalter gives a null pointer, and State then reports off.
void TBTSwitchBase::SetPanelElement(TFP_Element* element) {
  TBTFront::SetPanelElement(element);
  switch_ = dynamic_cast<TSchalter*>(element);
}

// Without an element there is nothing to switch: the state stays off.
bool TBTSwitchBase::State() { return switch_ && switch_->GetEingeschaltet(); }

// Drives the logic output once at the start. Calculate writes it only when the state differs from
// sent_, which may still hold a value from the previous run. The other kinds need no start value
// because they write their outputs in every Calculate.
void TBTSwitchBase::SimStart() {
  if (row_.Kind != TSwitchRow::Logic) return;
  SetOutputBit(0, State());
  sent_ = State();
}

// Each reading may end a web press, so the logic classes read the state as often
// as the element expects: the output falls in the cycle after the reading that
// ended the press.
void TBTSwitchBase::Calculate() {
  switch (row_.Kind) {
    case TSwitchRow::Logic:
      // An unchanged state is read once per cycle, a changed one three times. Holding it in a
      // local variable would alter the number of readings the element sees.
      if (State() != sent_) {
        SetOutputBit(0, State());
        sent_ = State();
      }
      break;
    case TSwitchRow::TwoInputs: SetOutputValue(0, GetInputValue(State() ? 1 : 0)); break;
    case TSwitchRow::TwoOutputs: {
      // With 3 at the input, on gives 3 and 0, off gives 0 and 3. The output not selected is set
      // to 0 and does not hold its last value.
      const Extended v = GetInputValue(0);
      const bool on = State();
      SetOutputValue(0, on ? v : 0);
      SetOutputValue(1, on ? 0 : v);
      break;
    }
  }
}

void TBTSwitchBase::PaintComponentStates(TCanvas& canvas) {
  if (switch_ && switch_->GetEingeschaltet() != drawn_) {
    // The two flags differ here, so flipping drawn_ makes it equal to the element's state. It must
    // happen before Paint, which draws from drawn_.
    drawn_ = !drawn_;
    Paint(canvas);
  }
  TBTFront::PaintComponentStates(canvas);
}

// Draws from drawn_, not from the element, so a repaint for another reason shows the state last
// taken over by PaintComponentStates.
void TBTSwitchBase::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int L = Body.Left, T = Body.Top, R = Body.Right, B = Body.Bottom;
  const int cx = L + (R - L) / 2, cy = T + (B - T) / 2;
  // Mirrored, the left and right ends exchange: L + n becomes R - n and back.
  auto left = [&](int n) { return Mirrored ? R - n : L + n; };
  auto right = [&](int n) { return Mirrored ? L + n : R - n; };
  canvas.Brush.Style = bsClear;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = Selected ? clr::Red : CaptionColor;
  auto line = [&](int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  auto contact = [&](int x, int y) { canvas.Ellipse(x - 6, y - 6, x + 6, y + 6); };
  // Vertical lean of the two-way blade: if drawn_ and Mirrored are equal its free end lies 14
  // pixels above the single pin, otherwise 14 below.
  const int e = drawn_ == Mirrored ? 14 : -14;
  // Leaves the pen at width 1 for the plunger, so it has to come last in each branch or later
  // lines would turn out thin.
  auto cap = [&](int half, int top, int plungerEnd) {
    line(cx - half, top, cx + half, top);
    line(cx - half, top, cx - half, top + 6);
    line(cx + half, top, cx + half, top + 6);
    canvas.Pen.Width = 1;
    line(cx, top, cx, plungerEnd);
  };
  switch (row_.Kind) {
    case TSwitchRow::Logic: {
      const int p = Outputs.empty() ? cy : Outputs[0]->Y;
      line(right(15), p, right(30), p);
      line(left(15), cy, left(30), cy);
      // Off, the free end is raised by 18; on, the blade lies level. The plunger below meets it
      // halfway along, hence p - 9 when off.
      line(right(30), p, left(30), drawn_ ? p : p - 18);
      contact(right(30), p);
      contact(left(30), cy);
      if (row_.PushButton) cap(10, cy - 30, drawn_ ? p : p - 9);
      break;
    }
    case TSwitchRow::TwoInputs:
    case TSwitchRow::TwoOutputs: {
      // One pin on one side, two on the other; the blade leans toward the pin that carries the value.
      const bool pairLeft = row_.Kind == TSwitchRow::TwoInputs;
      const auto& single = pairLeft ? Outputs : Inputs;
      const auto& pair = pairLeft ? Inputs : Outputs;
      // These two choose the side by kind, while left and right already account for mirroring, so
      // the drawing calls below need no further cases.
      auto one = [&](int n) { return pairLeft ? right(n) : left(n); };
      auto two = [&](int n) { return pairLeft ? left(n) : right(n); };
      const int p = single.empty() ? cy : single[0]->Y;
      const int q0 = pair.size() > 0 ? pair[0]->Y : cy, q1 = pair.size() > 1 ? pair[1]->Y : cy;
      line(one(0), p, one(20), p);
      line(two(0), q0, two(20), q0);
      line(two(0), q1, two(20), q1);
      line(one(20), p, two(20), p - e);
      contact(one(20), p);
      contact(two(20), q0);
      contact(two(20), q1);
      // Half of e is the height of the blade at its middle, where the plunger touches it.
      if (row_.PushButton) cap(15, cy - 40, p - e / 2);
      break;
    }
  }
  // Puts back a thin pen and a solid brush; the clear brush above kept the contact circles
  // unfilled.
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsSolid;
}
