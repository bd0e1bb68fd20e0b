// Sum, difference, product and quotient of 2 to 16 inputs: one class template over the
// member table, one instance per class.
#pragma once

#include "components/analog/BT_Analog.h"

enum class ArithmeticKind { Add, Sub, Mul, Div };

const TFamilyMember& ArithmeticMember(ArithmeticKind kind);

template <ArithmeticKind K>
class TBTArithmetic final : public TBTAnalog {
 public:
  TBTArithmetic() : TBTAnalog(ArithmeticMember(K)) {}
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
  int EditProperties() override;
};

using TBTAdd = TBTArithmetic<ArithmeticKind::Add>;
using TBTSub = TBTArithmetic<ArithmeticKind::Sub>;
using TBTMul = TBTArithmetic<ArithmeticKind::Mul>;
using TBTDiv = TBTArithmetic<ArithmeticKind::Div>;

extern template class TBTArithmetic<ArithmeticKind::Add>;
extern template class TBTArithmetic<ArithmeticKind::Sub>;
extern template class TBTArithmetic<ArithmeticKind::Mul>;
extern template class TBTArithmetic<ArithmeticKind::Div>;

// Names inputs "E0", "E1", ... as many as there are; shared by the classes whose inputs
// are numbered operands.
void NameNumberedInputs(TIOBauteil::PinList& pins);
