/*
 * Folds the inputs of a block from left to right into one result on output 0. The four operations
 * share one template, and ArithmeticKind selects the member entry, the sign and, at compile time,
 * the loop body. SimStart sets the output to 0 until the first Calculate replaces it.
 */
#include "components/analog/BT_Arithmetic.h"

#include <cmath>

#include "platform/Graphics.h"

namespace {

constexpr int kMinInputs = 2;
constexpr int kMaxInputs = 16;
// Replaces the whole quotient when any divisor is zero.
constexpr Extended kDivisionByZero = 1E12L;

constexpr TFamilyMember Operation(const char* prefix, TLanguageTexts typeName, int helpContext) {
  return {{prefix, prefix, prefix}, typeName, kMinInputs, kMinInputs, kMaxInputs, 1, helpContext, true, false};
}

// Indexed by the value of ArithmeticKind, as is kSigns below: both must keep the order Add, Sub,
// Mul, Div.
const TFamilyMember kMembers[] = {
    Operation("ADD", {"Addierer", "Addition", "Addition"}, 18465),
    Operation("SUB", {"Subtrahierer", "Subtraction", "Soustraction"}, 18470),
    Operation("MUL", {"Multiplizierer", "Multiplication", "Multiplication"}, 18475),
    Operation("DIV", {"Dividierer", "Division", "Division"}, 18480),
};

constexpr const char* kSigns[] = {"+", "-", "*", "/"};

}  // namespace

const TFamilyMember& ArithmeticMember(ArithmeticKind kind) { return kMembers[static_cast<int>(kind)]; }

void NameNumberedInputs(TIOBauteil::PinList& pins) {
  for (std::size_t i = 0; i < pins.size(); ++i) pins[i]->Name = "E" + std::to_string(i);
}

template <ArithmeticKind K>
void TBTArithmetic<K>::NameInputs() {
  NameNumberedInputs(Inputs);
}

template <ArithmeticKind K>
void TBTArithmetic<K>::NameOutputs() {
  NamePins(Outputs, {"A"});
}

template <ArithmeticKind K>
void TBTArithmetic<K>::Calculate() {
  const int n = InputCount;
  if constexpr (K == ArithmeticKind::Add) {
    Extended acc = 0;
    for (int i = 0; i < n; ++i) acc += GetInputValue(i);
    SetOutputValue(0, acc);
  } else {
    // The first input is the starting value, so order matters: 10, 3, 2 gives 5 when subtracting.
    // As a dividend it may be zero.
    Extended acc = GetInputValue(0);
    for (int i = 1; i < n; ++i) {
      const Extended v = GetInputValue(i);
      if constexpr (K == ArithmeticKind::Sub) {
        acc -= v;
      } else if constexpr (K == ArithmeticKind::Mul) {
        acc *= v;
      } else {
        // -0 compares equal to 0; a NaN divisor counts as zero too.
        if (v == 0 || std::isnan(v)) {
          // Leaves at the first such divisor, whatever the quotient so far: 8, 2, 0 gives 1E12,
          // and so does -8, 2, 0.
          SetOutputValue(0, kDivisionByZero);
          return;
        }
        acc /= v;
      }
    }
    SetOutputValue(0, acc);
  }
}

template <ArithmeticKind K>
void TBTArithmetic<K>::SimStart() {
  SetOutputValue(0, 0);
}

template <ArithmeticKind K>
int TBTArithmetic<K>::EditProperties() {
  return EditInputCountCombo(kMinInputs, kMaxInputs);
}

template <ArithmeticKind K>
void TBTArithmetic<K>::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, CenterX() - 20, CenterY() - 50, 80, kSigns[static_cast<int>(K)]);
}

// The member bodies are visible only in this file and the header declares these instances extern,
// so a further kind needs its own line here or linking fails.
template class TBTArithmetic<ArithmeticKind::Add>;
template class TBTArithmetic<ArithmeticKind::Sub>;
template class TBTArithmetic<ArithmeticKind::Mul>;
template class TBTArithmetic<ArithmeticKind::Div>;
