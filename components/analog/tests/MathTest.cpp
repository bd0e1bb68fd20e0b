// The maths-function component and the polynomial: the listed results, outputs that keep
// their value when a function cannot be computed, pins that follow the function, the
// record, the dialogs, and the polynomial's 1E99 for a failed computation.
#include <cfenv>
#include <cmath>

#include "components/analog/BT_Math.h"
#include "platform/Numeric.h"
#include "testsupport/classes/Records.h"
#include "testsupport/components/AnalogFixtures.h"

namespace {

// The literal has more digits than an 80-bit long double can hold, so it rounds to the nearest
// value; rows marked exact compare the component's own constants with it using ==.
constexpr Extended kPi = 3.141592653589793238462643383279502884L;
// No row expects 42 as a result, so finding it on an output after a cycle shows that nothing was
// written there.
constexpr Extended kPrevious = 42;

// An unknown name records a failure but does not stop the test, which then carries on with
// function 0.
int Index(const char* name) {
  for (int i = 0; i < kMathFunctionCount; ++i)
    if (MathFunctionName(i) == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

// The component set to `name`, its outputs preset to kPrevious, after one cycle with x and y.
std::unique_ptr<TBTMath> Computed(const char* name, Extended x, Extended y = 0) {
  auto m = CreateAs<TBTMath>("TBTMath");
  m->SetFunction(Index(name));
  // The preset has to follow SetFunction, because the number of outputs depends on the function.
  for (int i = 0; i < m->OutputCount; ++i) m->SetOutputValue(i, kPrevious);
  TDrive drive(*m);
  // Constants such as "pi" have no input pin, so x is driven only where a pin exists, and likewise
  // y.
  if (m->InputCount > 0) drive.Value(0, x);
  if (m->InputCount > 1) drive.Value(1, y);
  drive.Step();
  return m;
}

// An exact row is compared with ==, the others within 1E-15 as doubles. The table of failing
// functions uses only name, x and y.
struct Row {
  const char* name;
  Extended x, y;
  Extended out;
  bool exact;
};

TEST(MathFunctions, Results) {
  const Row rows[] = {
      {"sin", 0, 0, 0, true},
      {"sin", kPi / 2, 0, 1, false},
      {"cos", 0, 0, 1, true},
      {"tan", kPi / 4, 0, 1, false},
      {"cotan", kPi / 4, 0, 1, false},
      {"pi", 0, 0, kPi, true},
      {"2*pi", 0, 0, 2 * kPi, true},
      {"pi/2", 0, 0, kPi / 2, true},
      {"deg", kPi, 0, 180, false},
      {"rad", 180, 0, kPi, false},
      {"arcsin", 1, 0, kPi / 2, false},
      {"arcsin", 0.5L, 0, kPi / 6, false},
      {"arccos", 0, 0, kPi / 2, false},
      {"arccos", 1, 0, 0, true},
      {"arctan", 1, 0, kPi / 4, false},
      {"sinh", 0, 0, 0, true},
      {"cosh", 0, 0, 1, true},
      {"tanh", 0, 0, 0, true},
      {"arcsinh", 0, 0, 0, true},
      {"arccosh", 1, 0, 0, true},
      {"arctanh", 0, 0, 0, true},
      {"ln", std::exp(1.0L), 0, 1, false},
      {"lg10", 1000, 0, 3, false},
      {"lg2", 8, 0, 3, true},
      {"exp", 0, 0, 1, true},
      {"exp10", 2, 0, 100, true},
      {"exp10", -1, 0, 0.1L, false},
      {"exp2", 10, 0, 1024, true},
      {"x^y", -2, 3, -8, true},
      {"x^y", 0, 0, 1, true},
      {"x^y", -2, -2, 0.25L, true},
      {"x^y", 0, 0.5L, 0, true},
      {"x^y", 2, 0.5L, std::sqrt(2.0L), false},
      {"e", 0, 0, std::exp(1.0L), true},
      {"1/x", 4, 0, 0.25L, true},
      {"rt2", 9, 0, 3, true},
      {"rt", 27, 3, 3, false},
      {"abs", -2, 0, 2, true},
      {"int", -2.5L, 0, -3, true},
      {"int", -2, 0, -2, true},
      {"int", 2.7L, 0, 2, true},
      {"frac", -2.5L, 0, -0.5L, true},
      {"frac", 2.75L, 0, 0.75L, true},
      {"signum", 0, 0, 0, true},
      {"signum", -3, 0, -1, true},
      {"signum", 0.1L, 0, 1, true},
  };
  for (const Row& r : rows) {
    auto m = Computed(r.name, r.x, r.y);
    // EXPECT_NEAR works on doubles, so both sides are narrowed first. Doubles around 180 lie about
    // 2.8E-14 apart, so for "deg" the tolerance of 1E-15 still demands the very same double.
    if (r.exact) EXPECT_EQ(Out(*m, 0), r.out) << r.name << " " << static_cast<double>(r.x);
    else EXPECT_NEAR(static_cast<double>(Out(*m, 0)), static_cast<double>(r.out), 1E-15) << r.name;
  }
}

TEST(MathFunctions, WhatCannotBeComputedKeepsTheOutput) {
  // The rows mix arguments outside the domain (arcsin of 2, root of -1), poles (1/x at 0) and
  // overflow: e^100000 is about 1E43429, while the type ends near 1.2E4932. "rt" with -8 and 3
  // counts as not computable, although -2 is a real cube root.
  const Row rows[] = {
      {"ln", 0, 0, 0, true},        {"ln", -1, 0, 0, true},       {"lg10", 0, 0, 0, true},
      {"arcsin", 2, 0, 0, true},    {"arccos", -2, 0, 0, true},   {"rt2", -1, 0, 0, true},
      {"1/x", 0, 0, 0, true},       {"cotan", 0, 0, 0, true},     {"exp", 100000, 0, 0, true},
      {"sinh", 1E5L, 0, 0, true},   {"rt", -8, 3, 0, true},       {"rt", 8, 0, 0, true},
      {"x^y", 0, -1, 0, true},      {"x^y", -8, 0.5L, 0, true},   {"arccosh", 0.5L, 0, 0, true},
      {"arctanh", 1, 0, 0, true},   {"exp10", 1E6L, 0, 0, true},
  };
  for (const Row& r : rows) EXPECT_EQ(Out(*Computed(r.name, r.x, r.y), 0), kPrevious) << r.name;

  // After a start the output is 0 until a function computes.
  auto m = CreateAs<TBTMath>("TBTMath");
  // Built without Computed, whose preset of 42 would hide the value the output starts with.
  m->SetFunction(Index("ln"));
  TDrive(*m).Value(0, 0).Step();
  EXPECT_EQ(Out(*m, 0), 0);
}

TEST(MathFunctions, TwoOutputsWriteOutputOneFirst) {
  // Output 0 is the angle and output 1 the radius. The point (0, -1) lies at -pi/2, which is moved
  // up by 2 pi to 3 pi/2, about 4.712.
  auto pol = Computed("pol", 0, -1);
  EXPECT_NEAR(static_cast<double>(Out(*pol, 0)), 4.71238898038469, 1E-14);
  EXPECT_EQ(Out(*pol, 0), 3 * kPi / 2);
  EXPECT_EQ(Out(*pol, 1), 1);
  pol = Computed("pol", -1, 0);
  EXPECT_EQ(Out(*pol, 0), kPi);
  // The origin has no direction, yet it counts as computed: both outputs change from 42 to 0.
  pol = Computed("pol", 0, 0);
  EXPECT_EQ(Out(*pol, 0), 0);
  EXPECT_EQ(Out(*pol, 1), 0);
  pol = Computed("pol", 1, -1);
  EXPECT_NEAR(static_cast<double>(Out(*pol, 0)), static_cast<double>(7 * kPi / 4), 1E-15) << "in [0, 2 pi)";
  EXPECT_NEAR(static_cast<double>(Out(*pol, 1)), std::sqrt(2.0), 1E-15);

  auto cart = Computed("cart", 2, kPi / 2);
  EXPECT_NEAR(static_cast<double>(Out(*cart, 0)), 2, 1E-15) << "y";
  // kPi / 2 is rounded, so its cosine need not be exactly 0 and a tolerance is used.
  EXPECT_NEAR(static_cast<double>(Out(*cart, 1)), 0, 1E-15) << "x";

  // The larger value goes in first, so outputs of 2 and 3 cannot be the inputs passed straight
  // through.
  auto comp = Computed("comp", 3, 2);
  EXPECT_EQ(Out(*comp, 0), 2);
  EXPECT_EQ(Out(*comp, 1), 3);

  // The angle overflows after the radius is written: only the radius changes.
  auto half = Computed("pol", 1E-4900L, 1E100L);
  // y / x would be 1E5000, beyond the type's range, while the radius stays at 1E100 because x is
  // negligible beside y. A failure between the two writes therefore leaves one new and one old
  // output.
  EXPECT_EQ(Out(*half, 1), 1E100L);
  EXPECT_EQ(Out(*half, 0), kPrevious);
}

TEST(MathFunctions, PinsFollowTheFunction) {
  struct Pins {
    const char* name;
    std::vector<std::string> inputs, outputs;
  } rows[] = {
      {"sin", {"x"}, {"y"}},           {"pi", {}, {"y"}},           {"x^y", {"x", "y"}, {"y"}},
      {"pol", {"x", "y"}, {"w", "r"}}, {"cart", {"r", "w"}, {"y", "x"}}, {"comp", {"x", "y"}, {"L", "H"}},
      {"signum", {"x"}, {"y"}},
  };
  // One component goes through all the rows, so its pins must shrink as well as grow: one input
  // for "sin", none for "pi", two for "x^y".
  auto m = CreateAs<TBTMath>("TBTMath");
  EXPECT_EQ(m->FunctionIndex, 0);
  EXPECT_EQ(PinNames(m->Inputs), std::vector<std::string>{"x"});
  for (const Pins& p : rows) {
    m->SetFunction(Index(p.name));
    EXPECT_EQ(PinNames(m->Inputs), p.inputs) << p.name;
    EXPECT_EQ(PinNames(m->Outputs), p.outputs) << p.name;
  }
  EXPECT_EQ(MathFunctionName(35), "signum");
  EXPECT_EQ(MathFunctionName(36), "");
  // The hint names "signum" because that is the last row the loop set; reordering the rows changes
  // this text.
  EXPECT_EQ(m->GetHint(), "MATH 0\rMath\rsignum");
}

TEST(MathFunctions, RecordHoldsTheIndexAndThePinsAreTheFunctions) {
  auto m = CreateAs<TBTMath>("TBTMath");
  m->SetFunction(Index("pol"));
  m->Inputs[1]->Inverted = true;
  // The component's own part of the record is just the index, so the inversion checked below
  // travels in the common component part.
  EXPECT_EQ(OwnFieldsOf(*m), IntegerField(32));
  auto back = CreateAs<TBTMath>("TBTMath");
  ReadInto(*back, RecordOf(*m));
  EXPECT_EQ(back->FunctionIndex, 32);
  EXPECT_EQ(PinNames(back->Outputs), (std::vector<std::string>{"w", "r"}));
  EXPECT_TRUE(back->Inputs[1]->Inverted);

  const std::tuple<int, int, int, int> rows[] = {
      // stored index, stored inputs/outputs -> index, inputs
      {4, 2, 2, 4}, {99, 0, 0, 35}, {-1, 2, 2, 0}, {34, 1, 1, 34}};
  for (const auto& [stored, in, out, index] : rows) {
    // The stored pin counts deliberately disagree with the function, which wins: index 4 drops two
    // stored inputs to none, and 34 raises one to two. An index out of range is clamped, 99 to 35
    // and -1 to 0.
    ReadInto(*back, ComponentRecord(in, out, IntegerField(stored)));
    EXPECT_EQ(back->FunctionIndex, index) << stored;
    EXPECT_EQ(back->InputCount, index == 4 ? 0 : (index == 34 ? 2 : 1)) << stored;
    EXPECT_EQ(back->OutputCount, index == 34 ? 2 : 1) << stored;
  }
}

TEST_F(AnalogDialogs, MathDialogPicksTheFunction) {
  auto m = CreateAs<TBTMath>("TBTMath");
  // The checks are registered before EditProperties is called, since they run while its dialog is
  // open.
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Math");
    EXPECT_EQ(Captions(), std::vector<std::string>{"Funktion"});
    auto* combo = Row<TComboPropEditor>(0);
    EXPECT_EQ(combo->ItemCount(), kMathFunctionCount);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Combo->width(), 80);
    combo->Combo->setCurrentIndex(33);
    return mrOk;
  });
  m->EditProperties();
  EXPECT_EQ(m->FunctionIndex, 33);
  EXPECT_EQ(PinNames(m->Inputs), (std::vector<std::string>{"r", "w"}));
}

TEST(MathPower, WholeExponentsByRepeatedSquaring) {
  EXPECT_EQ(MathPower(2, 10), 1024);
  EXPECT_EQ(MathPower(0, 0), 1);
  EXPECT_EQ(MathPower(-2, 3), -8);
  // The exact comparison fits a single rounding, 1 / (3 * 3); squaring an already rounded 1/3
  // could differ in the last bit.
  EXPECT_EQ(MathPower(3, -2), 1.0L / 9);
  // Without FpuGuard an overflow comes back as infinity; under the guard, as below, a failed
  // computation is reported as false.
  EXPECT_EQ(MathPower(1.1L, 2147483647.0L), std::numeric_limits<Extended>::infinity());
  EXPECT_EQ(MathPower(0, 0.5L), 0);
  Extended v = 0;
  EXPECT_FALSE(FpuGuard([&] { v = MathPower(0, -1); }));
  EXPECT_FALSE(FpuGuard([&] { v = MathPower(-8, 1.0L / 3); }));
  // Squaring 1E3000 gives 1E6000, which overflows. One superfluous squaring after the last
  // exponent bit would fail the guard although the result itself fits.
  EXPECT_TRUE(FpuGuard([&] { v = MathPower(1E3000L, 1); })) << "no square beyond the last bit";
  EXPECT_EQ(v, 1E3000L);
}

TEST(Polynomial, SumOfCoefficientsTimesPowers) {
  auto p = Create("TBTPolynom");
  EXPECT_EQ(PinNames(p->Inputs), (std::vector<std::string>{"X", "C0", "C1"}));
  EXPECT_EQ(PinNames(p->Outputs), std::vector<std::string>{"Y"});
  p->SetInputCount(4);
  TDrive drive(*p);
  // X is 2 and the coefficients are 1, 2 and 3, so Y = 1 + 2*2 + 3*4 = 17.
  drive.Value(0, 2).Value(1, 1).Value(2, 2).Value(3, 3).Step();
  EXPECT_EQ(Out(*p, 0), 17);
  drive.Value(0, 0).Step();
  EXPECT_EQ(Out(*p, 0), 1) << "x^0 is 1 for x = 0 too";
  // The square term alone reaches 3E6000. The step after it shows that the failure leaves nothing
  // behind: 17 comes out again.
  drive.Value(0, 1E3000L).Step();
  EXPECT_EQ(Out(*p, 0), 1E99L) << "overflow";
  drive.Value(0, 2).Step();
  EXPECT_EQ(Out(*p, 0), 17);
}

TEST_F(AnalogDialogs, PolynomialDialogSetsTheDegree) {
  auto p = Create("TBTPolynom");
  modal.Then([&](QDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Polynom");
    EXPECT_EQ(Captions(), std::vector<std::string>{"n-Polynom"});
    auto* spin = Row<TSpinPropEditor>(0);
    // The degree is the input count less two, for X and C0: three inputs give 1, and degree 15
    // gives the 17 inputs expected below.
    EXPECT_EQ(spin->Value(), 1);
    EXPECT_EQ(spin->Spin->maximum(), 15);
    spin->SetValue(15);
    return mrOk;
  });
  p->EditProperties();
  EXPECT_EQ(p->InputCount, 17);
  EXPECT_EQ(p->Inputs.back()->Name, "C15");
}

}  // namespace
