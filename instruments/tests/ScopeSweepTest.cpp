// The oscilloscope component's sweep on the one simulation clock: the trigger
// decision of each source and slope, the sample clock that advances by whole
// periods, live drawing against drawing at the end, channel activity fixed per
// sweep, and the reset at start and stop. The window is a recording stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "instruments/BT_Scope.h"
#include "platform/Clock.h"
#include "testsupport/core/Circuit.h"

namespace {

// Every ordered comparison with a NaN is false, so a NaN input can satisfy neither the rising nor
// the falling condition.
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

// One PutSample call as the component made it. Time is the clock's reading at that moment, which
// lets the tests compare when a sample was taken with when it was due.
struct TSampleCall {
  int Index, Channel;
  bool Draw;
  float Value;
  std::int64_t Time;
};

// Tests write the public fields directly to play the user's settings, and the component reads them
// back through the getters. Recording goes both ways: the component sets it when a sweep starts
// and clears it when one ends, and a test may clear it to cut a sweep short.
class TRecordingScope : public IScopeWindow {
 public:
  bool Recording = false;
  int Trigger = 0;
  bool Rising = true;
  double Level = 0;
  int TimeBase = 0;
  std::vector<TSampleCall> Samples;
  int Repaints = 0, Resets = 0;

  bool Aufnahme() const override { return Recording; }
  void SetAufnahme(bool r) override { Recording = r; }
  int TriggerIndex() const override { return Trigger; }
  bool TriggerPositiv() const override { return Rising; }
  Extended TriggerLevel() const override { return Level; }
  int TimeBaseIndex() const override { return TimeBase; }
  void PutSample(int index, int channel, bool draw, float value) override {
    // The virtual clock stands still within a cycle, so the samples of both channels taken in one
    // cycle carry the same time.
    Samples.push_back({index, channel, draw, value, Clock().PerformanceCounter()});
  }
  float Point(int, int) const override { return 0; }
  int LastWritten() const override { return 0; }
  void ResetBuffer() override { ++Resets; }
  void RepaintScreen() override { ++Repaints; }
  void PaintTraces(TCanvas&, const TRect&, bool) override {}
  void SetWindowCaption(const std::string&) override {}
  void ApplySettings(const ScopeComponentRecord&) override {}
  ScopeComponentRecord Settings() const override { return {}; }
  void Dock(TFP_Element*, bool) override {}
};

class ScopeSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    scope.LayoutPins();
    scope.Window = &window;
    scope.SimStart();
  }
  // The window member is destroyed before the component, so the pointer is taken away first;
  // otherwise the component would hold a dangling one while it is torn down.
  void TearDown() override { scope.Window = nullptr; }
  // One simulation cycle: the clock moves on, then the component calculates.
  void Cycle(std::int64_t ns = 1'000'000) {
    clock->Advance(ns);
    drive.Step();
  }
  // Adds the comparison result, 0 or 1, for each recorded call.
  std::size_t SamplesOf(int channel) const {
    std::size_t n = 0;
    for (const TSampleCall& s : window.Samples) n += s.Channel == channel;
    return n;
  }

  // Declared first, so the clock is in place before the component is made and outlives it.
  TVirtualClockScope clock{1'000'000};
  std::unique_ptr<TBT_Scope> made = MakeObject<TBT_Scope>();
  TBT_Scope& scope = *made;
  TRecordingScope window;
  TDrive drive{scope};
};

// Each step sets the source and the inputs and tells whether a sweep starts; the
// sweep is ended after every step so that each one meets the trigger again.
struct TTriggerStep {
  // As the cases use it: -1 and 0 run free, 1 is the manual request, 2 is input A, 3 is B and 4 is
  // Trg.
  int Source;
  Extended A, B, Trg;
  bool Manual;
  bool Starts;
};

struct TTriggerCase {
  const char* What;
  bool Rising;
  double Level;
  std::vector<TTriggerStep> Steps;
};

// The cases fix the two conditions. Rising needs the previous value below the level and the new
// one at or above it: with level 0.5, 0.25 then 0.5 fires, but 0.5 then 0.5 does not. Falling
// needs the previous value at or above the level and the new one at or below it, so resting on the
// level fires each time. A NaN is kept as the previous value too, which is why the 1 after it does
// not fire.
TEST_F(ScopeSweep, TriggerStartsASweepOnlyAsItsSourceAndSlopeAllow) {
  const double s45 = std::sin(M_PI / 4);
  const TTriggerCase cases[] = {
      {"a sine on A, rising at 0, fires on the upward crossing only", true, 0,
       {{2, 0.5, 0, 0, false, false}, {2, s45, 0, 0, false, false}, {2, -s45, 0, 0, false, false},
        {2, -1, 0, 0, false, false}, {2, -s45, 0, 0, false, false}, {2, 0, 0, 0, false, true},
        {2, s45, 0, 0, false, false}, {2, 1, 0, 0, false, false}}},
      {"resting on the level never fires rising", true, 0.5,
       {{2, 0.5, 0, 0, false, false}, {2, 0.5, 0, 0, false, false}, {2, 0.25, 0, 0, false, false},
        {2, 0.5, 0, 0, false, true}}},
      {"falling with value and previous on the level fires", false, 0,
       {{2, 0, 0, 0, false, true}, {2, 0, 0, 0, false, true}, {2, 1, 0, 0, false, false}}},
      {"falling on B", false, 2,
       {{3, 0, 3, 0, false, false}, {3, 0, 1, 0, false, true}, {3, 0, 1, 0, false, false}}},
      {"rising on Trg", true, 2.5,
       {{4, 9, 9, 0, false, false}, {4, 9, 9, 5, false, true}, {4, 9, 9, 5, false, false}}},
      {"the previous value is shared: a new source compares once with the old one's last", true, 0,
       {{3, 5, -1, 0, false, false}, {2, 5, -1, 0, false, true}, {2, 5, -1, 0, false, false},
        {4, -7, -7, 1, false, false}}},
      {"OFF runs free", true, 0, {{0, 0, 0, 0, false, true}, {0, 0, 0, 0, false, true}}},
      {"no selection runs free", true, 0, {{-1, 0, 0, 0, false, true}}},
      {"MAN starts once per request", true, 0,
       {{1, 0, 0, 0, false, false}, {1, 0, 0, 0, true, true}, {1, 0, 0, 0, false, false},
        {1, 0, 0, 0, true, true}}},
      {"NaN on A fires neither way, nor does the value after it", true, 0,
       {{2, -1, 0, 0, false, false}, {2, kNaN, 0, 0, false, false}, {2, 1, 0, 0, false, false},
        {2, -1, 0, 0, false, false}, {2, kInf, 0, 0, false, true}}},
  };
  for (const TTriggerCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Starting on the level gives each case a known history: the first step cannot fire rising,
    // while a falling one fires at once if its value is at or below the level.
    scope.PreviousTrigger = c.Level;
    window.Rising = c.Rising;
    window.Level = c.Level;
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
      const TTriggerStep& s = c.Steps[i];
      window.Trigger = s.Source;
      // A request still pending is carried over, not cleared by the test. The MAN step after a
      // start therefore passes only if the component itself used the request up.
      window.ManualTrigger = s.Manual || window.ManualTrigger;
      drive.Value(0, s.A).Value(1, s.B).Value(2, s.Trg);
      Cycle();
      EXPECT_EQ(window.Recording, s.Starts) << "step " << i;
      window.Recording = false;
    }
  }
}

// The first cycle goes from -1 to 1 across level 0 and starts the sweep, leaving 1 as the previous
// value. Had the second cycle looked at the trigger, -3 would have replaced it.
TEST_F(ScopeSweep, WhileRecordingTheTriggerIsNotLookedAtNorItsPreviousValueKept) {
  window.Trigger = 2;
  window.TimeBase = 12;
  drive.Value(0, 1);
  scope.PreviousTrigger = -1;
  Cycle();
  ASSERT_TRUE(window.Recording);
  drive.Value(0, -3);
  Cycle();
  EXPECT_EQ(scope.PreviousTrigger, 1);
}

struct TClockCase {
  const char* What;
  int TimeBase;
  std::vector<std::int64_t> Cycles;  // lengths in ns, repeated
  int Run;
  std::size_t Samples;
};

// The last sample time moves on by whole periods, not to the time of the cycle. With a period of 1
// ms and cycles of 1.5 and 0.5 ms, cycles end at 1.5, 2, 3.5 and 4 ms and meet the due times 1, 2,
// 3 and 4. Counting from 1.5 instead would miss the sample at 2 ms.
TEST_F(ScopeSweep, SamplesAreTakenAtWholePeriodsAtMostOncePerCycle) {
  const TClockCase cases[] = {
      {"period 0.1 ms, cycles of 1 ms: one sample every cycle", 0, {1'000'000}, 50, 50},
      {"period 1 ms, cycles of 1 ms", 3, {1'000'000}, 50, 50},
      {"period 5 ms, cycles of 1 ms: every fifth cycle", 5, {1'000'000}, 50, 10},
      {"period 1 ms, cycles of 0.25 ms: every fourth cycle", 3, {250'000}, 40, 10},
      {"period 1 ms, cycles of 1.5 and 0.5 ms: one a cycle, no drift", 3, {1'500'000, 500'000}, 60, 60},
      {"an index outside the list: factor 1", 40, {1'000'000}, 30, 30},
  };
  for (const TClockCase& c : cases) {
    SCOPED_TRACE(c.What);
    window.Samples.clear();
    window.Recording = false;
    window.Trigger = 0;
    window.TimeBase = c.TimeBase;
    // With B open only A delivers, so the number of calls equals the number of sample times. Every
    // case stays below the 100 samples of a full sweep, so the index runs on without restarting.
    drive.Value(0, 1).Open(1);
    // Sets the last sample time to now, so no case inherits due times from the one before.
    scope.SimStart();
    std::vector<std::int64_t> cycleTimes;
    for (int k = 0; k < c.Run; ++k) {
      Cycle(c.Cycles[static_cast<std::size_t>(k) % c.Cycles.size()]);
      cycleTimes.push_back(Clock().PerformanceCounter());
    }
    EXPECT_EQ(window.Samples.size(), c.Samples);
    const std::int64_t period = 100'000LL * ScopeTimeBaseFactor(c.TimeBase);
    // The clock's reading at SimStart, found by taking the first cycle's length off the first
    // recorded time.
    const std::int64_t t0 = cycleTimes.front() - c.Cycles.front();
    for (std::size_t k = 0; k < window.Samples.size(); ++k) {
      EXPECT_EQ(window.Samples[k].Index, static_cast<int>(k));
      // Never before its period is due, and never two in one cycle.
      EXPECT_GE(window.Samples[k].Time - t0, period * static_cast<std::int64_t>(k + 1)) << k;
      if (k > 0) {
        EXPECT_GT(window.Samples[k].Time, window.Samples[k - 1].Time);
      }
    }
  }
}

TEST_F(ScopeSweep, JitteredCyclesKeepTheSweepToItsTimeBase) {
  // Period 2 ms; cycles of 1.3 and 0.9 ms. Each sample is taken in the first cycle
  // at or after its due time, due times lying whole periods apart.
  window.Trigger = 0;
  window.TimeBase = 4;
  drive.Value(0, 2).Value(1, -2);
  const std::int64_t lengths[] = {1'300'000, 900'000};
  const std::int64_t start = Clock().PerformanceCounter();
  // Stops at 100 samples per channel, because the free-running trigger would start another sweep
  // in the next cycle. The last sample is due at 200 ms and comes in cycle 182, at 200.2 ms; 400
  // is only a bound against an endless loop.
  for (int k = 0; k < 400 && window.Samples.size() < 200; ++k) Cycle(lengths[k % 2]);
  ASSERT_EQ(SamplesOf(0), 100u);
  ASSERT_EQ(SamplesOf(1), 100u);
  for (std::size_t k = 0; k < 100; ++k) {
    const std::int64_t due = start + 2'000'000 * static_cast<std::int64_t>(k + 1);
    // Each sample time yields two calls, one per channel, so entry 2k belongs to sample k.
    const std::int64_t t = window.Samples[2 * k].Time;
    EXPECT_GE(t, due) << k;
    // A sample is late by less than the longest cycle, since an earlier cycle would otherwise have
    // taken it.
    EXPECT_LT(t, due + 1'300'000) << k;
  }
  EXPECT_FALSE(window.Recording);
}

// Index 4, a period of 2 ms, is still painted once at the end; index 5, 5 ms, is already drawn
// live and needs no final repaint.
TEST_F(ScopeSweep, ShortTimeBasesPaintOnceAtTheEndLongOnesPerColumn) {
  const struct {
    int TimeBase;
    bool Draw;
    int Repaints;
  } cases[] = {{4, false, 1}, {5, true, 0}, {0, false, 1}, {12, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TimeBase);
    window.Samples.clear();
    window.Repaints = 0;
    window.Trigger = 1;  // one sweep only
    window.ManualTrigger = true;
    window.TimeBase = c.TimeBase;
    drive.Value(0, 1).Open(1);
    scope.SimStart();
    const std::int64_t step = 100'000LL * ScopeTimeBaseFactor(c.TimeBase);
    // Each cycle is one period long, so 100 cycles fill the sweep. The extra one shows that the
    // used-up request starts no second sweep.
    for (int k = 0; k < 101; ++k) Cycle(step);
    ASSERT_EQ(window.Samples.size(), 100u);
    for (const TSampleCall& s : window.Samples) EXPECT_EQ(s.Draw, c.Draw);
    EXPECT_EQ(window.Repaints, c.Repaints);
    EXPECT_FALSE(window.Recording);
  }
}

TEST_F(ScopeSweep, AChannelWiredDuringASweepIsTracedFromTheNextOne) {
  window.Trigger = 0;
  window.TimeBase = 3;
  drive.Value(0, 1).Open(1);
  for (int k = 0; k < 10; ++k) Cycle();
  drive.Value(1, 2);
  for (int k = 0; k < 90; ++k) Cycle();
  EXPECT_EQ(SamplesOf(0), 100u);
  EXPECT_EQ(SamplesOf(1), 0u);
  // The 101st cycle opens the next sweep, where the activity of the channels is determined anew
  // and B is included.
  Cycle();
  EXPECT_EQ(SamplesOf(1), 1u);
  EXPECT_TRUE(window.ChannelActive[1]);
}

TEST_F(ScopeSweep, StartAndStopResetTheBufferWithoutPaintingAndKeepThePreviousTriggerValue) {
  window.Trigger = 2;
  window.Recording = true;
  scope.SampleCount = 40;
  scope.PreviousTrigger = 3;
  void (TIOBauteil::*const resets[])() = {&TIOBauteil::SimStart, &TIOBauteil::SimStop};
  for (auto reset : resets) {
    window.Resets = 0;
    window.Recording = true;
    (scope.*reset)();
    EXPECT_EQ(window.Resets, 1);
    EXPECT_EQ(window.Repaints, 0);
    EXPECT_FALSE(window.Recording);
    EXPECT_EQ(scope.SampleCount, 0);
    // The first sample after a reset is thus due one full period later.
    EXPECT_EQ(scope.LastSampleTime, Clock().PerformanceCounter());
    EXPECT_EQ(scope.PreviousTrigger, 3);
  }
}

TEST_F(ScopeSweep, NaNAndInfinitiesReachTheWindowAsSingleValues) {
  window.Trigger = 0;
  window.TimeBase = 0;
  // The last two fit an Extended but exceed the range of a float, so they are expected as
  // infinities of the same sign.
  const Extended values[] = {kNaN, kInf, -kInf, 1e300L, -1e300L};
  for (Extended v : values) {
    drive.Value(0, v).Open(1);
    // A cycle of 1 ms is longer than the 0.1 ms period, so each value gives exactly one sample, in
    // the order of the list.
    Cycle();
  }
  ASSERT_EQ(window.Samples.size(), 5u);
  EXPECT_TRUE(std::isnan(window.Samples[0].Value));
  EXPECT_EQ(window.Samples[1].Value, std::numeric_limits<float>::infinity());
  EXPECT_EQ(window.Samples[2].Value, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(window.Samples[3].Value, std::numeric_limits<float>::infinity());
  EXPECT_EQ(window.Samples[4].Value, -std::numeric_limits<float>::infinity());
}

}  // namespace
