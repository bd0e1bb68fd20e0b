// The maths-function component (36 functions of zero to two inputs, picked in its dialog)
// and the polynomial with coefficient inputs. Both run their arithmetic under the FPU guard:
// a function that cannot be computed keeps its outputs, a polynomial that cannot gives 1E99.
#pragma once

#include <cstdint>
#include <string>

#include "components/analog/BT_Analog.h"

constexpr int kMathFunctionCount = 36;

// The name of function `index` ("sin", "cos", ... "signum"); empty beyond the last.
std::string MathFunctionName(int index);

// x raised to y as both components compute it: whole exponents up to 2^31 - 1 by repeated
// squaring (x^0 = 1, also for x = 0), others as e^(y ln x), 0 for x = 0; a negative base with
// another exponent is an invalid operation, 0 to a negative whole power a division by zero
// (both only raise the FPU flags the guard reports).
Extended MathPower(Extended x, Extended y);

class TBTMath final : public TBTAnalog {
 public:
  TBTMath();
  void Init() override;
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  int EditProperties() override;
  std::string GetHint() const override;

  // Stores the index and gives the component the function's pins.
  void SetFunction(int index);

  std::uint8_t FunctionIndex = 0;

 protected:
  void WriteFields(TWriter& writer) override;
  void ReadFields(TReader& reader, std::uint8_t version) override;
  void ValidateRecord() override;
};

class TBTPolynom final : public TBTAnalog {
 public:
  TBTPolynom();
  void NameInputs() override;
  void NameOutputs() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  int EditProperties() override;
};
