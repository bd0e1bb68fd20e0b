/*
 * Computes a picked maths function, or a polynomial, from the input pins. The function index
 * selects a table row, and that row sets the pin counts, so the index is stored first and the pins
 * are then resized and renamed. Calculation runs inside FpuGuard into a local value, which reaches
 * an output only when the guard reports success. Both components share MathPower, which signals
 * impossible powers through FPU flags rather than a return code.
 */
#include "components/analog/BT_Math.h"

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/PropertySink.h"
#include "core/Validation.h"
#include "platform/Graphics.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// The polynomial's output when its arithmetic fails.
constexpr Extended kPolynomialError = 1E99L;
constexpr Extended kPi = 3.141592653589793238462643383279502884L;

struct TMathFunction {
  const char* Name;
  int Inputs;
  int Outputs;
};

// Positions in kFunctions of the functions with two outputs; they must move with their rows, since
// pin names and formulas are chosen by them.
enum : int { kPol = 32, kCart = 33, kComp = 34 };

// A row's position is its identity: it is the number written to records and the case label in
// FunctionValue. Inserting a row in the middle would turn saved components into other functions.
constexpr TMathFunction kFunctions[kMathFunctionCount] = {
    {"sin", 1, 1},     {"cos", 1, 1},     {"tan", 1, 1},     {"cotan", 1, 1},   {"pi", 0, 1},
    {"2*pi", 0, 1},    {"pi/2", 0, 1},    {"deg", 1, 1},     {"rad", 1, 1},     {"arcsin", 1, 1},
    {"arccos", 1, 1},  {"arctan", 1, 1},  {"sinh", 1, 1},    {"cosh", 1, 1},    {"tanh", 1, 1},
    {"arcsinh", 1, 1}, {"arccosh", 1, 1}, {"arctanh", 1, 1}, {"ln", 1, 1},      {"lg10", 1, 1},
    {"lg2", 1, 1},     {"exp", 1, 1},     {"exp10", 1, 1},   {"exp2", 1, 1},    {"x^y", 2, 1},
    {"e", 0, 1},       {"1/x", 1, 1},     {"rt2", 1, 1},     {"rt", 2, 1},      {"abs", 1, 1},
    {"int", 1, 1},     {"frac", 1, 1},    {"pol", 2, 2},     {"cart", 2, 2},    {"comp", 2, 2},
    {"signum", 1, 1},
};

const TFamilyMember kMathMember{{"MATH", "MATH", "MATH"}, {"Math", "Math", "Math"}, 1, 0, 2, 1, 18495, true, false,
                                1, 2};
const TFamilyMember kPolynomMember{
    {"Poly", "Poly", "Poly"}, {"Polynom", "Polynomial", "Polynomial"}, 3, 2, 17, 1, 18496, true, false};

// Degree 15 takes 17 inputs: X and the coefficients C0 to C15.
constexpr int kMaxDegree = 15;

// The one-output functions.
Extended FunctionValue(int f, Extended x, Extended y) {
  switch (f) {
    case 0: return std::sin(x);
    case 1: return std::cos(x);
    case 2: return std::tan(x);
    case 3: return 1.0L / std::tan(x);
    case 4: return kPi;
    case 5: return 2 * kPi;
    case 6: return kPi / 2;
    case 7: return x * 57.295779513082320877L;
    case 8: return x * 0.017453292519943295769L;
    case 9: return std::atan2(x, std::sqrt(1 - x * x));
    // The arcsine as an angle of a right triangle: x = 1 gives atan2(1, 0) = pi/2 without a
    // division. Beyond 1 in magnitude the root's argument is negative, an invalid operation.
    case 10: return std::atan2(std::sqrt((1 + x) * (1 - x)), x);
    case 11: return std::atan(x);
    case 12: return std::sinh(x);
    case 13: return std::cosh(x);
    case 14: return std::tanh(x);
    case 15: return std::asinh(x);
    case 16: return std::acosh(x);
    case 17: return std::atanh(x);
    case 18: return std::log(x);
    case 19: return std::log10(x);
    case 20: return std::log2(x);
    case 21: return std::exp(x);
    case 22: return MathPower(10, x);
    case 23: return MathPower(2, x);
    case 24: return MathPower(x, y);
    case 25: return std::exp(1.0L);
    case 26: return 1.0L / x;
    case 27: return std::sqrt(x);
    case 28: return MathPower(x, 1.0L / y);
    // The y-th root: 8 and 3 give 2. A negative x with y = 3 is invalid, because 1/3 is not a
    // whole exponent.
    case 29: return std::fabs(x);
    case 30: {
      // Rounds towards minus infinity: -2.5 truncates to -2 and becomes -3, while -2 stays -2.
      const Extended whole = std::trunc(x);
      return x >= 0 || x == whole ? whole : whole - 1;
    }
    // Measured from the truncated value, so the sign stays: -2.5 gives -0.5.
    case 31: return x - std::trunc(x);
    // Index 35, "signum", lands here.
    default: return x > 0 ? 1 : (x < 0 ? -1 : 0);
  }
}

// The two-output functions: output 1 first, then output 0.
Extended SecondValue(int f, Extended x, Extended y) {
  if (f == kPol) return x == 0 && y == 0 ? 0 : std::sqrt(x * x + y * y);
  if (f == kCart) return x * std::cos(y);  // x and y are r and w
  return y >= x ? y : x;
}

Extended FirstValue(int f, Extended x, Extended y) {
  if (f == kPol) {
    // Handled apart because y / x would divide by zero; the origin gets angle 0.
    if (x == 0) return y > 0 ? kPi / 2 : (y < 0 ? 3 * kPi / 2 : 0);
    // The arctangent covers only -pi/2 to pi/2, so the quadrant is added back to reach 0 to 2 pi:
    // (-1, -1) gives pi/4 + pi, (1, -1) gives -pi/4 + 2 pi.
    const Extended angle = std::atan(y / x);
    if (x > 0) return y < 0 ? angle + 2 * kPi : angle;
    return angle + kPi;
  }
  if (f == kCart) return x * std::sin(y);
  return y <= x ? y : x;
}

}  // namespace

std::string MathFunctionName(int index) {
  // The empty name past the end also stops the loop that fills the dialog's list.
  return index >= 0 && index < kMathFunctionCount ? kFunctions[index].Name : "";
}

Extended MathPower(Extended x, Extended y) {
  // The bound keeps the magnitude within the 32-bit counter; larger whole exponents take the
  // logarithm path.
  if (y == std::trunc(y) && std::fabs(y) <= 2147483647.0L) {
    auto n = static_cast<std::uint32_t>(std::fabs(y));
    Extended result = 1;
    Extended base = x;
    while (n != 0) {
      // For 3^5 the bits are 101: result becomes 3, base goes to 9 and 81, and result ends at 3 *
      // 81 = 243.
      if (n & 1u) result *= base;
      n >>= 1;
      // Squared only while a bit is left: a last square could overflow for nothing.
      if (n != 0) base *= base;
    }
    // Inverted once at the end: 2^-3 is 1 / 8. A zero base divides by zero here.
    return y < 0 ? 1.0L / result : result;
  }
  // Keeps ln 0 out of the next line, so zero to a negative fractional power is 0 too.
  if (x == 0) return 0;
  if (x > 0) return std::exp(y * std::log(x));
  // The flag, not the returned value, is what tells the guard that the power failed.
  std::feraiseexcept(FE_INVALID);
  return std::numeric_limits<Extended>::quiet_NaN();
}

// ---- TBTMath ----

TBTMath::TBTMath() : TBTAnalog(kMathMember) {}

void TBTMath::Init() {
  TBTAnalog::Init();
  SetFunction(0);
}

void TBTMath::SetFunction(int index) {
  // Clamped because the index is used unchecked on the table just below.
  FunctionIndex = static_cast<std::uint8_t>(ClampToRange(index, 0, kMathFunctionCount - 1));
  SetInputCount(kFunctions[FunctionIndex].Inputs);
  SetOutputCount(kFunctions[FunctionIndex].Outputs);
  // Functions with the same counts name their pins differently ("pol" and "cart").
  NameInputs();
  NameOutputs();
}

void TBTMath::NameInputs() {
  if (FunctionIndex == kCart) NamePins(Inputs, {"r", "w"});
  else NamePins(Inputs, {"x", "y"});
}

void TBTMath::NameOutputs() {
  if (FunctionIndex == kPol) NamePins(Outputs, {"w", "r"});
  else if (FunctionIndex == kCart) NamePins(Outputs, {"y", "x"});
  else if (FunctionIndex == kComp) NamePins(Outputs, {"L", "H"});
  else NamePins(Outputs, {"y"});
}

void TBTMath::Calculate() {
  const int f = FunctionIndex;
  // Pins the function does not have count as 0 and are not read.
  const Extended x = InputCount > 0 ? GetInputValue(0) : 0;
  const Extended y = InputCount > 1 ? GetInputValue(1) : 0;
  Extended value = 0;
  // A function that cannot be computed leaves the outputs it has not written yet.
  if (OutputCount == 2) {
    // If this succeeds and FirstValue then fails, output 1 is new while output 0 keeps its old
    // value.
    if (!FpuGuard([&] { value = SecondValue(f, x, y); })) return;
    SetOutputValue(1, value);
    if (!FpuGuard([&] { value = FirstValue(f, x, y); })) return;
    SetOutputValue(0, value);
  } else if (FpuGuard([&] { value = FunctionValue(f, x, y); })) {
    SetOutputValue(0, value);
  }
}

int TBTMath::EditProperties() {
  std::vector<std::string> names;
  for (int i = 0; !MathFunctionName(i).empty(); ++i) names.push_back(MathFunctionName(i));
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  int index = FunctionIndex;
  dlg.Rows().AddCombo(Translate("Funktion"), index, names, 80);
  const int result = dlg.ShowModal();
  // Applied whatever the dialog returned; index starts as the current function, so an untouched
  // choice sets the same one again.
  SetFunction(index);
  return result;
}

std::string TBTMath::GetHint() const { return TBTAnalog::GetHint() + "\r" + MathFunctionName(FunctionIndex); }

void TBTMath::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CenteredSign(canvas, CenterY() - 30, 30, MathFunctionName(FunctionIndex));
}

void TBTMath::WriteFields(TWriter& writer) { writer.WriteInteger(FunctionIndex); }

void TBTMath::ReadFields(TReader& reader, std::uint8_t) {
  FunctionIndex = static_cast<std::uint8_t>(ClampToRange(reader.ReadInteger(), 0, kMathFunctionCount - 1));
}

// The pins are the function's, whatever counts the record brought.
void TBTMath::ValidateRecord() {
  TBTAnalog::ValidateRecord();
  // Runs after ReadFields has set the index, which alone decides the counts.
  ForceInputCount(*this, kFunctions[FunctionIndex].Inputs);
  ForceOutputCount(*this, kFunctions[FunctionIndex].Outputs);
  NameInputs();
  NameOutputs();
}

// ---- TBTPolynom ----

TBTPolynom::TBTPolynom() : TBTAnalog(kPolynomMember) {}

void TBTPolynom::NameInputs() {
  // Coefficient names lag the pin number by one, so the name tells the power: pin 3 is C2, the
  // factor of x^2.
  for (std::size_t i = 0; i < Inputs.size(); ++i) Inputs[i]->Name = i == 0 ? "X" : "C" + std::to_string(i - 1);
}

void TBTPolynom::NameOutputs() { NamePins(Outputs, {"Y"}); }

void TBTPolynom::Calculate() {
  const Extended x = GetInputValue(0);
  const int degree = InputCount - 2;
  Extended y = 0;
  if (!FpuGuard([&] {
        // Pin k + 1 holds the factor of x^k: x = 2 with C0 = 1, C1 = 0, C2 = 3 gives 1 + 0 + 12 =
        // 13. A failure drops the partial sum.
        for (int k = 0; k <= degree; ++k) y += GetInputValue(k + 1) * MathPower(x, k);
      }))
    y = kPolynomialError;
  SetOutputValue(0, y);
}

int TBTPolynom::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  int degree = InputCount - 2;
  dlg.Rows().AddSpin("n-Polynom", degree, 0, kMaxDegree, 80);
  const int result = dlg.ShowModal();
  // Two more pins than the degree, for X and C0.
  SetInputCount(ClampToRange(degree, 0, kMaxDegree) + 2);
  return result;
}

void TBTPolynom::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CenteredSign(canvas, CenterY() - 30, 30, "Poly");
}
