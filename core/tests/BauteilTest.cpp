/*
 * Pins down how components behave without a sheet: signal levels passing from output to input
 * pins, nets with several drivers, pin counts and names, body layout and hint texts. The signal
 * tests write to a TTestSource and then look at the output pin itself or at what a wired
 * TTestProbe took in. The layout and pin tests change counts or mirroring on a fresh component and
 * compare the geometry, names and events that follow. Value texts depend on a process-wide locale
 * override, so tests that compare them set it first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bench/ChainCircuit.h"
#include "platform/Locale.h"
#include "testsupport/core/TestComponents.h"

namespace {

// A probe wired straight to a source's output pin, without a sheet.
struct Wired {
  // The probe's input points at a pin owned by src. Members are destroyed in reverse order, so
  // declaring src first lets it outlive the probe.
  std::unique_ptr<TTestSource> src = MakeObject<TTestSource>();
  std::unique_ptr<TTestProbe> probe = MakeObject<TTestProbe>();
  Wired() { probe->Inputs[0]->Source = src->Outputs[0].get(); }
};

}  // namespace

TEST(Construction, FreshClassHasTypeNameCaptionAndOwnPinNames) {
  auto gate = MakeObject<TTestAnd>();
  EXPECT_EQ(gate->Caption, "AND");
  EXPECT_EQ(gate->Inputs[0]->Name, "/R");
  EXPECT_EQ(gate->Outputs[0]->Name, "Q");
  EXPECT_EQ(gate->HelpContext, 1000);
  EXPECT_EQ(gate->X, 300);

  auto derived = MakeObject<TTestAnd3>();
  EXPECT_EQ(derived->Caption, "AND3");
  ASSERT_EQ(derived->InputCount, 3);
  EXPECT_EQ(derived->Inputs[0]->Name, "I1");
  EXPECT_EQ(derived->Inputs[2]->Name, "I3");
}

struct GetterCase {
  const char* name;
  bool connected;
  bool inverted;
  Extended value;
  const char* text;  // non-null: a "$" source carrying this text
  // From here on the fields are expectations: what the probe must hold in Bit, Value, Logic and
  // Text after Read().
  bool bit;
  Extended inputValue;
  Extended logic;
  std::string str;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.name; }

// Value texts carry the user's decimal separator: the table's "2,5" is the one set here.
class SignalRules : public ::testing::TestWithParam<GetterCase> {
 protected:
  void SetUp() override { userlocale::SetOverride(userlocale::Override{",", "", ""}); }
};

TEST_P(SignalRules, GettersFollowTheRules) {
  const GetterCase& c = GetParam();
  Wired w;
  TBauteilPin& in = *w.probe->Inputs[0];
  in.Inverted = c.inverted;
  // Unplugging the source leaves an open input; the value written to the source below then no
  // longer reaches the probe.
  if (!c.connected) in.Source = nullptr;
  if (c.text) {
    w.src->Outputs[0]->Name = "$";
    w.src->Outputs[0]->SetText(c.text);
  } else {
    w.src->Outputs[0]->Value = c.value;
  }
  w.probe->Read();
  EXPECT_EQ(w.probe->Bit, c.bit);
  // NaN is unequal to itself, so EXPECT_EQ would fail even on the right result.
  if (std::isnan(c.inputValue))
    EXPECT_TRUE(std::isnan(w.probe->Value));
  else
    EXPECT_EQ(w.probe->Value, c.inputValue);
  if (std::isnan(c.logic))
    EXPECT_TRUE(std::isnan(w.probe->Logic));
  else
    EXPECT_EQ(w.probe->Logic, c.logic);
  EXPECT_EQ(w.probe->Text, c.str);
}

const Extended kNaN = std::nanl("");

// An open input counts as high for Bit and Logic though its Value is 0. Inversion flips Bit and
// negates Value but leaves Text alone. Inverted Logic turns on whether the level is above 2.5:
// exactly 2.5 gives 5, while 3 gives 0. A plain 2.5 already reads as a set Bit.
INSTANTIATE_TEST_SUITE_P(
    Table, SignalRules,
    ::testing::Values(
        GetterCase{"open", false, false, 0, nullptr, true, 0, 5.0L, ""},
        GetterCase{"openInverted", false, true, 0, nullptr, false, 0, 0, ""},
        GetterCase{"at2_5", true, false, 2.5L, nullptr, true, 2.5L, 2.5L, "2,5"},
        GetterCase{"at2_5Inverted", true, true, 2.5L, nullptr, false, -2.5L, 5.0L, "2,5"},
        GetterCase{"at3Inverted", true, true, 3.0L, nullptr, false, -3.0L, 0, "3"},
        GetterCase{"textTrue", true, false, 0, "true", true, 5.0L, 5.0L, "true"},
        GetterCase{"nan", true, false, kNaN, nullptr, false, kNaN, kNaN, "NAN"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignalRules, PlainOutputGivesItsValueAsText) {
  // A plain TEST does not run the SetUp of the SignalRules fixture, so the decimal comma has to be
  // set here as well.
  userlocale::SetOverride(userlocale::Override{",", "", ""});
  Wired w;
  w.src->Outputs[0]->SetText("hello");  // not a "$" pin: the text is not passed on
  w.src->Outputs[0]->Value = 1.5L;
  w.probe->Read();
  EXPECT_EQ(w.probe->Text, "1,5");
}

TEST(SignalRules, InputWordClampsAndRoundsHalfToEven) {
  // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 65535.7 stays at 65535 instead
  // of rounding up past the 16-bit range, and negative values and NaN give 0.
  const std::pair<Extended, int> cases[] = {{2.5L, 2}, {3.5L, 4}, {65535.7L, 65535}, {-1, 0}, {kNaN, 0},
                                            {1e9L, 65535}};
  for (auto [v, expected] : cases) {
    Wired w;
    w.src->Outputs[0]->Value = v;
    EXPECT_EQ(w.probe->GetInputWord(0), expected) << static_cast<double>(v);
  }
}

TEST(SignalRules, InvertedOutputs) {
  auto src = MakeObject<TTestSource>();
  TBauteilPin& out = *src->Outputs[0];
  out.Inverted = true;
  src->SetOutputBit(0, true);
  EXPECT_EQ(out.Value, 0);
  src->SetOutputValue(0, 2);
  EXPECT_EQ(out.Value, -2);
  // A logic write swaps only the two levels 0 and 5; another value such as 3 is negated, as in an
  // analog write.
  const std::pair<Extended, Extended> logic[] = {{5, 0}, {0, 5}, {3, -3}};
  for (auto [v, expected] : logic) {
    src->SetOutputLogicValue(0, v);
    EXPECT_EQ(out.Value, expected);
  }
}

TEST(SignalRules, WiredNetRecomputesByTheWritersRule) {
  auto a = MakeObject<TTestSource>();
  auto b = MakeObject<TTestSource>();
  TBauteilPin* pa = a->Outputs[0].get();
  TBauteilPin* pb = b->Outputs[0].get();
  // Each pin lists all drivers of the net, itself included, so a write through either one updates
  // the value on both.
  pa->Drivers = {pa, pb};
  pb->Drivers = {pa, pb};

  a->SetOutputBit(0, true);
  b->SetOutputBit(0, false);
  EXPECT_EQ(pa->Value, 5);
  EXPECT_EQ(pb->Value, 5);
  a->SetOutputBit(0, false);
  EXPECT_EQ(pa->Value, 0);
  EXPECT_EQ(pb->Value, 0);

  // An analog write sums the drivers' own values; a logic write ORs them.
  a->SetOutputValue(0, 1.5);
  b->SetOutputValue(0, 2);
  EXPECT_EQ(pa->Value, 3.5);
  // The OR takes a's own 1.5, not the net value of 3.5 that pa shows at this point; with 3.5 the
  // net would go high.
  b->SetOutputBit(0, false);
  EXPECT_EQ(pb->Value, 0);  // 1.5 is not above 2.5
  a->SetOutputLogicValue(0, 3);
  EXPECT_EQ(pa->Value, 3);
}

TEST(Pins, SetCountWithSameCountOnlyFiresBeforeEvent) {
  auto gate = MakeObject<TTestAnd>();
  gate->Inputs[1]->Inverted = true;
  TBauteilPin* kept = gate->Inputs[1].get();
  int before = 0, after = 0;
  gate->OnBeforePinsChange = [&](TIOBauteil*) { ++before; };
  gate->OnPinsChanged = [&](TIOBauteil*) { ++after; };
  // The gate already has two inputs, so the pin object and its inversion must survive; only the
  // event before the change fires.
  gate->SetInputCount(2);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(gate->Inputs[1].get(), kept);
  EXPECT_TRUE(kept->Inverted);
  // A real change fires both events. The class names the first input again, while the added third
  // one gets the default name, E and its index counted from 0.
  gate->SetInputCount(3);
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(gate->Inputs[0]->Name, "/R") << "the class names fresh pins";
  EXPECT_EQ(gate->Inputs[2]->Name, "E2");
}

TEST(Pins, DefaultNames) {
  auto inc = MakeObject<TChainLink>();
  inc->SetOutputCount(3);
  EXPECT_EQ(inc->Outputs[2]->Name, "A2");
  EXPECT_EQ(inc->Inputs[0]->Name, "E0");
}

struct LayoutCase {
  int inputs, outputs;
  bool mirrored;
  int bodyHeight;
  std::vector<int> inputOffsets, outputOffsets;  // Y below Body.Top, in list order
};

// The rows show a pitch of 40 and a body one pitch taller than its inputs need: 4 inputs give 40 *
// 5 = 200. Without pins the height is still 80. Inputs are listed from the top down and outputs
// from the bottom up; mirroring reverses both orders.
TEST(Layout, PinOffsetsRoundHalfToEven) {
  const LayoutCase cases[] = {
      {4, 2, false, 200, {40, 80, 120, 160}, {100, 60}},
      {4, 3, false, 200, {40, 80, 120, 160}, {120, 80, 40}},
      {4, 2, true, 200, {160, 120, 80, 40}, {60, 100}},
      {0, 0, false, 80, {}, {}},
      {2, 1, false, 120, {40, 80}, {60}},
  };
  for (const LayoutCase& c : cases) {
    auto comp = MakeObject<TChainLink>();
    comp->SetInputCount(c.inputs);
    comp->SetOutputCount(c.outputs);
    comp->SetMirrored(c.mirrored);
    EXPECT_EQ(comp->Body.Height(), c.bodyHeight);
    EXPECT_EQ(comp->Body.Width(), 100);
    for (int i = 0; i < c.inputs; ++i) {
      EXPECT_EQ(comp->Inputs[i]->Y - comp->Body.Top, c.inputOffsets[i]) << c.inputs << "/" << c.outputs << " in " << i;
      // Pin ends lie 40 outside the body, and mirroring swaps the sides of inputs and outputs.
      EXPECT_EQ(comp->Inputs[i]->X, c.mirrored ? comp->Body.Right + 40 : comp->Body.Left - 40);
    }
    for (int i = 0; i < c.outputs; ++i) {
      EXPECT_EQ(comp->Outputs[i]->Y - comp->Body.Top, c.outputOffsets[i]) << c.inputs << "/" << c.outputs << " out " << i;
      EXPECT_EQ(comp->Outputs[i]->X, c.mirrored ? comp->Body.Left - 40 : comp->Body.Right + 40);
    }
  }
}

TEST(Layout, BodyWidthAndBounds) {
  auto comp = MakeObject<TChainLink>();
  comp->SetInputCount(5);
  EXPECT_EQ(comp->GetBodyWidth(), 140);
  comp->SetInputCount(9);
  EXPECT_EQ(comp->GetBodyWidth(), 160);
  comp->SetInputCount(1);
  // The body is 100 by 80 at (300, 300). The bounds add 8 around it, but 68 on a side that has
  // pins; here one input and one output widen both sides.
  EXPECT_EQ(comp->GetBounds(), TRect(300 - 68, 300 - 8, 400 + 68, 380 + 8));
  comp->SetOutputCount(0);
  EXPECT_EQ(comp->GetBounds(), TRect(300 - 68, 300 - 8, 400 + 8, 380 + 8));
  comp->SetInputCount(0);
  EXPECT_EQ(comp->GetBounds(), TRect(300 - 68, 300 - 8, 400 + 8, 380 + 8)) << "no pins: the left side grows";
  comp->SetOutputCount(1);
  // With no inputs and the single output now on the left, only the left side is wide.
  comp->SetMirrored(true);
  EXPECT_EQ(comp->GetBounds(), TRect(300 - 68, 300 - 8, 400 + 8, 380 + 8));
}

TEST(Hint, PrefixNumberCaptionAndTypeName) {
  auto gate = MakeObject<TTestAnd>();
  gate->SetNumber(3);
  // The caption still equals the type name, so it gets no line of its own.
  EXPECT_EQ(gate->GetHint(), "AND 3\rAND");
  // A carriage return separates the lines of a hint, so SetCaption turns one inside the caption
  // into a space; otherwise the caption would split into two lines.
  gate->SetCaption("Door\rclosed");
  EXPECT_EQ(gate->Caption, "Door closed");
  EXPECT_EQ(gate->GetHint(), "AND 3\rDoor closed\rAND");
}
