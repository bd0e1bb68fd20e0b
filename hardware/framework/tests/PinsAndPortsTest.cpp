// Pins, ports and drivers: the median filter, raw mapping, the interval clock,
// the flat pin list and the helpers.
#include "testsupport/hardware/HwFixtures.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/ByteSequence.h"
#include "platform/Clock.h"
#include "testsupport/hardware/StoredSettings.h"

namespace {

// Checks the numbers that pass between a driver and its pins, from a single pin up to a whole
// driver. Pin tests cover the median over recent values and the mapping between a value and its
// raw count, including ties, clamping and NaN. Helper tests cover rounding, address parsing and
// the interval timer on the virtual clock. Driver tests cover the flat pin list, which has to be
// rebuilt after its ports change, and the adoption of ports with their address. Most tests run a
// table of cases and name the failing one in the message.
TEST(Pin, MedianOfTheHistory) {
  struct TCase {
    int Length;
    std::vector<Extended> Fed;
    Extended Expected;
  } cases[] = {
      {5, {1, 9, 2, 8, 3}, 3},
      {5, {1, 9}, 1},             // the first value fills the whole history
      {4, {1, 9, 2, 8}, 8},       // an even count takes the upper middle
      {2, {1, 9}, 9},             // fewer than three cells: the value itself
      {0, {4, 7}, 7},
      {1000, {1, 2, 3}, 1},       // clamped to 255 cells, most still holding 1
  };
  for (const TCase& c : cases) {
    TPin pin;
    pin.SetFilterLength(c.Length);
    // The values pass through the filter in order. For length 5 the history sorts to 1, 2, 3, 8, 9
    // with 3 in the middle; for length 4 it sorts to 1, 2, 8, 9, and index 2 gives 8. Of the 255
    // cells in the longest history, 253 still hold the first value.
    for (Extended x : c.Fed) pin.SetValue(x);
    EXPECT_EQ(pin.GetValue(), c.Expected) << "length " << c.Length;
  }
  TPin clamped;
  clamped.SetFilterLength(1000);
  EXPECT_EQ(clamped.FilterLength(), TPin::MaxFilterLength);
}

TEST(Pin, RawReadingIsClampedToItsRange) {
  TPin pin;
  pin.Low = 0;
  pin.High = 10;
  pin.RawMin = 5;
  pin.RawMax = 255;
  // The span of 10 covers 250 counts above the offset of 5, so 4 gives 4 / 10 * 250 + 5 = 105.
  // Values outside the range stop at its ends, and NaN takes the lower one.
  struct TCase {
    Extended Value;
    int Raw;
  } cases[] = {{4, 105}, {0, 5}, {10, 255}, {11, 255}, {-1, 5}, {std::numeric_limits<Extended>::quiet_NaN(), 5}};
  for (const TCase& c : cases) {
    pin.Value = c.Value;
    EXPECT_EQ(pin.GetRaw(), c.Raw) << static_cast<double>(c.Value);
  }
  // The way back: (30 - 5) / 250 * 10 = 1.
  pin.SetRaw(30);
  EXPECT_NEAR(static_cast<double>(pin.Value), 1.0, 1e-12);
}

// The raw reading written out from the pin's description, in extended precision:
// the value over the step (value span per raw count), rounded half to even.
int RawThroughTheStep(Extended low, Extended high, std::uint16_t rawMin, std::uint16_t rawMax, Extended value) {
  // The step is computed first and the value divided by it; the order matters. For 50 of 0 to 100
  // over 1023 counts, the rounded step gives just under 511.5 and so 511, while 50 * 1023 / 100
  // would be exactly 511.5 and round to 512.
  const Extended step = (high - low) / (static_cast<Extended>(rawMax) - static_cast<Extended>(rawMin));
  const Extended q = (value - low) / step + rawMin;
  if (q > rawMax) return rawMax;
  // Written as a negation so that NaN ends here too. With Low equal to High the step is 0, and a
  // value equal to both gives 0 / 0.
  if (!(q >= rawMin)) return rawMin;
  return static_cast<int>(std::llrint(q));
}

TEST(Pin, RawReadingGoesThroughTheStep) {
  struct TCase {
    Extended Low, High;
    std::uint16_t RawMin, RawMax;
    Extended Value;
  } cases[] = {
      {0, 100, 0, 1023, 50},  // a PWM output at 50 %: 511.4999... in extended precision
      {0, 5, 0, 255, 2.5L},   // 127.4999...
      {0, 10, 0, 255, 5},     {0, 100, 0, 1021, 50}, {0, 100, 0, 1023, 25},  {0, 100, 0, 1023, 100},
      {-10, 10, 0, 4095, 0},  {0, 10, 5, 255, 4},    {0, 1, 0, 65535, 0.5L}, {0, 3, 0, 3, 1.5L},
      {0, 1, 0, 1, 0.5L},     {5, 5, 0, 255, 5},  // no value span
      {10, 0, 0, 255, 5},     // a falling range
  };
  for (const TCase& c : cases) {
    // The value itself and its nearest neighbours on either side.
    for (const Extended v : {c.Value, std::nextafter(c.Value, -HUGE_VALL), std::nextafter(c.Value, HUGE_VALL)}) {
      TPin pin;
      pin.Low = c.Low;
      pin.High = c.High;
      pin.RawMin = c.RawMin;
      pin.RawMax = c.RawMax;
      pin.Value = v;
      // The neighbours, one representable number away, show that the pin and the reference also
      // agree right beside a tie, where another order of operations could give a different count.
      EXPECT_EQ(pin.GetRaw(), RawThroughTheStep(c.Low, c.High, c.RawMin, c.RawMax, v))
          << static_cast<double>(v) << " of " << static_cast<double>(c.Low) << ".." << static_cast<double>(c.High)
          << " over " << c.RawMin << ".." << c.RawMax;
    }
  }
  // The two values the devices have always been sent.
  TPin pwm;
  pwm.High = 100;
  pwm.RawMax = 1023;
  pwm.Value = 50;
  // The exact quotient is a tie that would round to the even 512; 511 comes from the rounded step.
  EXPECT_EQ(pwm.GetRaw(), 511);
  TPin byte;
  byte.High = 5;
  byte.RawMax = 255;
  byte.Value = 2.5L;
  EXPECT_EQ(byte.GetRaw(), 127);
}

TEST(Helpers, DeviceIntegerClampsRoundsAndHasNoneForNaNOrInfinity) {
  constexpr Extended inf = std::numeric_limits<Extended>::infinity();
  // An empty result differs from 0, so a caller can tell "no number" from a real zero. Large
  // finite values are clamped to the limits, while infinity gives nothing. Clamping has to come
  // before the conversion, because turning 1e300 into an integer is undefined.
  struct TCase {
    Extended X;
    std::int64_t Lo, Hi;
    std::optional<std::int64_t> Expected;
  } cases[] = {
      {std::numeric_limits<Extended>::quiet_NaN(), 0, 255, std::nullopt},
      {-std::numeric_limits<Extended>::quiet_NaN(), 0, 255, std::nullopt},
      {inf, 0, 255, std::nullopt},
      {-inf, 0, 255, std::nullopt},
      {1e300L, 0, 65535, 65535},
      {-1e300L, 0, 65535, 0},
      {1e300L, INT64_MIN, INT64_MAX, INT64_MAX},
      {-1e300L, INT64_MIN, INT64_MAX, INT64_MIN},
      {255, 0, 255, 255},
      {255.5L, 0, 255, 255},
      {-0.5L, 0, 255, 0},
      {2.5L, 0, 255, 2},  // halves to even
      {3.5L, 0, 255, 4},
      {-2.5L, -10, 10, -2},
  };
  for (const TCase& c : cases) EXPECT_EQ(DeviceInteger(c.X, c.Lo, c.Hi), c.Expected) << static_cast<double>(c.X);
}

TEST(Helpers, HexToWordReadsTheLastFourDigits) {
  // The text is read as hexadecimal in either case, with or without "$": 0378 is 3 * 256 + 7 * 16
  // + 8 = 888. Text without a usable number gives 0.
  struct TCase {
    const char* Text;
    unsigned Expected;
  } cases[] = {{"0378", 888}, {"$3BC", 956}, {"12345", 0x2345}, {"lpt", 0}, {"", 0}, {"3bc", 956}};
  for (const TCase& c : cases) EXPECT_EQ(HexToWord(c.Text), c.Expected) << c.Text;
}

TEST(Helpers, RoundToDigitsKeepsSignificantDigits) {
  // Digits count from the first nonzero one, so 0.012345 with two digits gives 0.012. A digit
  // count of 0, or one as large as 12, leaves the number alone here, and zero stays zero.
  struct TCase {
    int Digits;
    Extended X, Expected;
  } cases[] = {{3, 123456.0L, 123000.0L}, {2, 0.012345L, 0.012L}, {1, -87.0L, -90.0L},
               {4, 3.14159L, 3.142L},     {0, 3.14159L, 3.14159L}, {12, 3.14159L, 3.14159L}, {3, 0, 0}};
  for (const TCase& c : cases) EXPECT_NEAR(static_cast<double>(RoundToDigits(c.Digits, c.X)), static_cast<double>(c.Expected), 1e-12);
}

TEST(Helpers, IntervalElapsedEveryFourthCallOfThirtyMilliseconds) {
  TVirtualClockScope clock(30'000'000);
  TIOPort port;
  // Starts the interval at the current time, so that the calls below are counted from here.
  port.IntervalElapsed(0);
  std::vector<int> trueCalls;
  for (int call = 1; call <= 12; ++call) {
    clock->AdvanceCycle();
    if (port.IntervalElapsed(100)) trueCalls.push_back(call);
  }
  // 30, 60 and 90 ms are too short, and 120 ms at call 4 is enough. The next interval runs from
  // that call and not from the 100 ms mark, or the second hit would come at call 7 with 210 ms.
  EXPECT_EQ(trueCalls, (std::vector<int>{4, 8, 12}));
  // A counter that went backwards restarts the interval rather than waiting for ever.
  port.LastIntervalTime = clock->PerformanceCounter() + 1'000'000'000;
  // The call returns false but moves the start back to now. Without that, the start would still
  // lie 800 ms ahead after the next 200 ms.
  EXPECT_FALSE(port.IntervalElapsed(100));
  clock->Advance(200'000'000);
  EXPECT_TRUE(port.IntervalElapsed(100));
}

TEST_F(HwTest, FlatListHoldsOutputsFirstThenInputs) {
  TTestDriver d;
  ASSERT_EQ(d.NumOutputs, 11);
  EXPECT_EQ(d.InputPinCount(), 5);
  EXPECT_EQ(d.PinCount(), 16);
  d.Ports[1]->Pins[0]->Value = 4.0L;
  d.Ports[1]->Pins[0]->ShortName = "IN0";
  d.RebuildPinList();
  // Input numbers count from the first input: input 0 is flat index NumOutputs + 0 = 11, the first
  // pin of port 1.
  EXPECT_EQ(d.GetInputValue(0), 4.0L);
  EXPECT_EQ(d.GetInputPinShortName(0), "IN0");
  EXPECT_EQ(d.Pins[11]->PortIndex, 1);
  EXPECT_EQ(d.Pins[11]->PinIndex, 0);
  // Outside the list: 0, empty, ignored, the texts for missing pins.
  EXPECT_EQ(d.GetInputValue(5), 0.0L);
  EXPECT_EQ(d.GetInputValue(-1), 0.0L);
  EXPECT_EQ(d.getStringInput(7), "");
  EXPECT_EQ(d.GetInputTime(99), 0);
  // The 16 pins have indices 0 to 15, so 16 is the first one outside.
  d.SetPinValue(16, 5.0L);
  d.SetPinText(-3, "x");
  d.SetPinUsed(40, true);
  EXPECT_EQ(d.GetPinValue(16), 0.0L);
  EXPECT_EQ(d.GetInputPinName(5), "Pin nicht vorhanden!");
  EXPECT_EQ(d.GetOutputPinShortName(11 + 5), "!!!");
  // A NumOutputs that counts a clock input reads past the real outputs safely.
  d.NumOutputs = 14;
  // Input 4 now means index 14 + 4 = 18, beyond the last pin, and reads as 0.
  EXPECT_EQ(d.GetInputValue(4), 0.0L);
}

TEST(Helpers, NumberedPinsCountOnFromTheFirstNumber) {
  struct TCase {
    int First, Count;
    std::vector<std::string> Names, ShortNames;
  } cases[] = {
      {1, 3, {"DIn 1", "DIn 2", "DIn 3"}, {"DI1", "DI2", "DI3"}},
      {0, 2, {"DIn 0", "DIn 1"}, {"DI0", "DI1"}},
      {9, 2, {"DIn 9", "DIn 10"}, {"DI9", "DI10"}},
      {1, 0, {}, {}},
      {1, -4, {}, {}},
  };
  for (const TCase& c : cases) {
    TIOPort port;
    // A pin already in the port shows that numbering follows the given first number and not the
    // pin's position, and that new pins go behind the existing ones. A count of zero or less adds
    // nothing.
    port.AddPin("Clock", "CLK", 0, 1, false);
    port.AddNumberedPins("DIn ", "DI", c.First, c.Count, -10, 10, true);
    ASSERT_EQ(port.Pins.size(), c.Names.size() + 1) << c.First << "/" << c.Count;
    for (std::size_t k = 0; k < c.Names.size(); ++k) {
      const TPin& pin = *port.Pins[k + 1];
      EXPECT_EQ(pin.Name, c.Names[k]);
      EXPECT_EQ(pin.ShortName, c.ShortNames[k]);
      EXPECT_EQ(pin.Low, -10);
      EXPECT_EQ(pin.High, 10);
      EXPECT_TRUE(pin.Analog);
    }
  }
}

// Adoption runs in constructors: it must reach the driver's own UpdatePorts.
struct TAdoptingDriver : TIOInterface {
  int Updates = 0;
  TAdoptingDriver() {
    // The address is set before adopting, which hands it on to the ports. In this constructor's
    // body the object already counts as a TAdoptingDriver, so a virtual call reaches the override
    // below.
    BaseAddress = 0x300;
    AdoptPorts<TDOutPort, TDInPort>();
  }
  void UpdatePorts() override {
    TIOInterface::UpdatePorts();
    ++Updates;
  }
};

TEST_F(HwTest, AdoptedPortsJoinInOrderWithTheirPinsAndAddress) {
  TAdoptingDriver d;
  // Two ports adopted in one call lead to a single update.
  EXPECT_EQ(d.Updates, 1);
  ASSERT_EQ(d.Ports.size(), 2u);
  EXPECT_NE(dynamic_cast<TDOutPort*>(d.Ports[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<TDInPort*>(d.Ports[1].get()), nullptr);
  EXPECT_EQ(d.NumOutputs, 8);
  EXPECT_EQ(d.PinCount(), 16);
  auto ready = std::make_unique<TDInPort>();
  ready->Name = "kept";
  // The driver's address changes before the third port joins; at the end all three ports must have
  // the new one, not just the newcomer.
  d.BaseAddress = 0x310;
  d.AdoptPorts(std::move(ready));
  EXPECT_EQ(d.Updates, 2);
  ASSERT_EQ(d.Ports.size(), 3u);
  EXPECT_EQ(d.Ports[2]->Name, "kept");
  EXPECT_EQ(d.PinCount(), 24);
  EXPECT_EQ(d.Pins.back()->PortIndex, 2);
  for (const auto& p : d.Ports) EXPECT_EQ(p->BaseAddress, 0x310);
}

TEST_F(HwTest, WordsAndBitsBypassTheFilter) {
  TDOutPort port;
  for (auto& p : port.Pins) p->SetFilterLength(5);
  port.SetPortWord(0xA5);
  EXPECT_EQ(port.GetPortWord(), 0xA5);
  // The complement of the word before. Through a median of five, the first word would have filled
  // each pin's history and this one would still read back as 0xA5, so the second write is the real
  // proof.
  port.SetPortBits(0x5A);
  EXPECT_EQ(port.GetPortBits(), 0x5Au);
}

TEST_F(HwTest, SettingsKeepNameAndAddress) {
  TLPTInterface lpt;
  const TStoredSettings stored = StoreSettingsThenRead(lpt, 0x378, "Basisadresse", "3bc");
  EXPECT_EQ(stored.Name, "LPT-Port");
  // The address is stored as four hexadecimal digits, and "3bc" is then read back as 956. The
  // ports must follow the driver, as each keeps an address of its own.
  EXPECT_EQ(stored.Address, "0378");
  EXPECT_EQ(lpt.BaseAddress, 956);
  for (auto& p : lpt.Ports) EXPECT_EQ(p->BaseAddress, 956);
}

TEST(Helpers, DriverRequiredByLanguage) {
  TRecordingDialogs dialogs;
  struct TCase {
    int Language;
    std::string Start;
  } cases[] = {{0, "Für dieses Gerät"}, {1, "This device needs"}, {2, "Installez le logiciel"}, {3, ""}};
  for (const TCase& c : cases) {
    globals::LanguageIndex = c.Language;
    // Emptied for each case so that the count below belongs to one language; an index without a
    // text must show nothing at all.
    dialogs.Requests.clear();
    ShowDriverRequired("Gerät");
    if (c.Start.empty()) {
      EXPECT_TRUE(dialogs.Requests.empty());
      continue;
    }
    ASSERT_EQ(dialogs.Requests.size(), 1u);
    EXPECT_EQ(dialogs.Requests[0].Caption, "Gerät");
    EXPECT_TRUE(dialogs.Requests[0].Text.starts_with(c.Start)) << dialogs.Requests[0].Text;
  }
}

}  // namespace
