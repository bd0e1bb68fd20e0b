/*
 * Works out a gate's output level by counting its high inputs, and draws the gate symbols.
 * GateMember hands the constructor the kind's row of the member table. In a run, SimStart sets the
 * level of the two constant sources, while the other kinds get theirs in Compute. Compute is
 * reached through Calculate with the pin getters, or through the function in CycleTraits with the
 * cells. Both ways share one body, so a change to the logic holds for both.
 */
#include "components/digital/BT_Gates.h"

#include "platform/Graphics.h"

namespace {

constexpr int kMinInputs = 2;
constexpr int kMaxInputs = 16;

constexpr TDigitalMember VariableGate(const char* name, int helpContext) {
  return {{name, name, name}, {name, name, name}, kMinInputs, kMinInputs, kMaxInputs, 1, helpContext, true, false};
}

// The rows stand in the order of GateKind, since GateMember uses the kind's number as the index:
// Nand is 2 and finds the third row. A new kind needs its row at the same place.
const TDigitalMember kGatesMembers[] = {
    FixedMember({"INV", "INV", "INV"}, {"Inverter", "Inverter", "Inverseur"}, 1, 1, 18230),
    VariableGate("AND", 18235),
    VariableGate("NAND", 18240),
    VariableGate("OR", 18245),
    VariableGate("NOR", 18250),
    VariableGate("EXOR", 18255),
    FixedMember({"", "", ""}, {"Masse", "Ground", "Masse"}, 0, 1, 18525),
    FixedMember({"", "", ""}, {"Vcc (+5V)", "Vcc (+5V)", "Vcc (+5V)"}, 0, 1, 18530),
};

constexpr bool IsVariable(GateKind k) { return k != GateKind::Inverter && k != GateKind::Ground && k != GateKind::Vcc; }
constexpr bool IsNegated(GateKind k) { return k == GateKind::Inverter || k == GateKind::Nand || k == GateKind::Nor; }

}  // namespace

const TDigitalMember& GateMember(GateKind kind) { return kGatesMembers[static_cast<int>(kind)]; }

template <GateKind K>
void TBTGate<K>::NameInputs() {
  for (auto& pin : Inputs) pin->Name.clear();
}

template <GateKind K>
void TBTGate<K>::NameOutputs() {
  NamePins(Outputs, {""});
}

template <GateKind K>
void TBTGate<K>::Calculate() {
  Compute<false>();
}

template <GateKind K>
template <bool kCells>
inline void TBTGate<K>::Compute() {
  auto in = [this](int i) { return kCells ? CellInputBit(i) : GetInputBit(i); };
  auto out = [this](bool bit) {
    if constexpr (kCells) {
      CellOutputBitWhere(0, bit, true);
    } else {
      SetOutputBit(0, bit);
    }
  };
  // A constant source has no input to follow: its output keeps the level from SimStart, and a
  // cycle leaves it alone.
  if constexpr (K == GateKind::Ground || K == GateKind::Vcc) {
    return;
  } else if constexpr (K == GateKind::Inverter) {
    out(!in(0));
  } else {
    // Every input is read, no short cut: a getter per input and cycle.
    const int n = InputCount;
    // The count alone decides each kind. With inputs 1, 0, 1 it is 2 of 3: AND gives 0, NAND 1, OR
    // 1, NOR 0, and EXOR 0, as it is high for an odd count.
    int ones = 0;
    for (int i = 0; i < n; ++i) ones += in(i) ? 1 : 0;
    if constexpr (K == GateKind::And) out(ones == n);
    else if constexpr (K == GateKind::Nand) out(ones != n);
    else if constexpr (K == GateKind::Or) out(ones > 0);
    else if constexpr (K == GateKind::Nor) out(ones == 0);
    else out((ones & 1) != 0);
  }
}

template <GateKind K>
TIOBauteil::TCycleTraits TBTGate<K>::CycleTraits() const {
  TCycleTraits t;
  t.OwnPinsOnly = true;
  // The cast holds because each instantiation hands out its own function, which must be called
  // only with a component of that same gate class.
  t.Calculate = [](TIOBauteil& c, unsigned) { static_cast<TBTGate&>(c).template Compute<true>(); };
  return t;
}

template <GateKind K>
void TBTGate<K>::SimStart() {
  if constexpr (K == GateKind::Ground) SetOutputBit(0, false);
  if constexpr (K == GateKind::Vcc) SetOutputBit(0, true);
}

template <GateKind K>
int TBTGate<K>::EditProperties() {
  if constexpr (!IsVariable(K)) {
    return TBTDigital::EditProperties();
  } else {
    return EditInputCountCombo(kMinInputs, kMaxInputs);
  }
}

template <GateKind K>
void TBTGate<K>::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = (Body.Left + Body.Right) / 2;
  const int cy = (Body.Top + Body.Bottom) / 2;
  const TColor color = SignColor();
  if constexpr (K == GateKind::Inverter) {
    SignText(canvas, cx - 10, cy - 34, 48, "1");
  } else if constexpr (K == GateKind::And || K == GateKind::Nand) {
    SignText(canvas, cx - 20, cy - 30, 60, "&");
  } else if constexpr (K == GateKind::Or || K == GateKind::Nor) {
    SignText(canvas, cx - 5, cy - 30, 60, "1");
    SignText(canvas, cx - 28, cy - 28, 40, ">");
    SignText(canvas, cx - 28, cy - 10, 40, "=");
  } else if constexpr (K == GateKind::Exor) {
    SignText(canvas, cx - 5, cy - 30, 60, "1");
    SignText(canvas, cx - 28, cy - 20, 40, "=");
  } else if constexpr (K == GateKind::Ground) {
    canvas.Pen.Color = color;
    canvas.Pen.Width = 1;
    canvas.Brush.Color = color;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(TRect(cx - 3, cy - 24, cx + 3, cy + 6));
    canvas.FillRect(TRect(cx - 25, cy + 6, cx + 25, cy + 22));
  } else {
    SignText(canvas, cx - 22, cy - 38, 80, "+");
  }
  // A slanted line at the output marks a negated kind; on a mirrored part it is drawn at the left
  // edge of the body.
  if constexpr (IsNegated(K)) {
    canvas.Pen.Color = color;
    canvas.Pen.Width = 3;
    canvas.Pen.Style = psSolid;
    if (Mirrored) {
      canvas.MoveTo(Body.Left - 17, cy);
      canvas.LineTo(Body.Left, cy - 16);
    } else {
      canvas.MoveTo(Body.Right + 16, cy);
      canvas.LineTo(Body.Right, cy - 16);
    }
  }
}

// The member bodies are defined here while the header declares these instances extern, so a kind
// without its line here fails to link.
template class TBTGate<GateKind::Inverter>;
template class TBTGate<GateKind::And>;
template class TBTGate<GateKind::Nand>;
template class TBTGate<GateKind::Or>;
template class TBTGate<GateKind::Nor>;
template class TBTGate<GateKind::Exor>;
template class TBTGate<GateKind::Ground>;
template class TBTGate<GateKind::Vcc>;
