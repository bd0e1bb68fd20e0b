// The USB-BAT box on the fake HID backend and a virtual clock: the reports
// the cycle sends, the receive thread's hand-over to the pins, the stop
// actions, and start and stop while reports arrive from another thread.
#include "testsupport/hardware/HwFixtures.h"

#include <atomic>
#include <limits>
#include <thread>

#include "hardware/boards/IO_ELV_BAT.h"
#include "hardware/boards/Vendor.h"
#include "platform/Clock.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/FakeSerial.h"

namespace {

using TReport = std::vector<std::uint8_t>;

// A 64-byte output report of the box.
TReport BatReport(std::initializer_list<std::uint8_t> head) {
  // Parentheses matter here: braces would make a two-byte vector holding 64 and 0. The zero fill
  // also counts in the tests, since they compare whole reports, up to the last unused byte.
  TReport r(64, 0);
  std::copy(head.begin(), head.end(), r.begin());
  return r;
}

TReport LineReport(int index, std::string_view text) {
  TReport r = BatReport({1, 24, 0xD8, static_cast<std::uint8_t>(index * 16), 0});
  std::fill(r.begin() + 5, r.begin() + 25, ' ');
  std::copy(text.begin(), text.end(), r.begin() + 5);
  return r;
}

class ElvBat : public HwTest {
 protected:
  // The base fixture is set up first, then the vendor drivers are registered with the class
  // registry.
  void SetUp() override {
    HwTest::SetUp();
    RegisterVendorDrivers(ClassRegistry());
  }
  // Needs at least one device on the fake backend, as front() of an empty list is undefined.
  TFakeHidState& Box() { return *TestHid().Devices.front(); }
  std::unique_ptr<TELV_BAT> Started() {
    // A device is added only when none exists, so a test that loops over several drivers keeps
    // using the same fake box.
    if (TestHid().Devices.empty()) TestHid().Add(TELV_BAT::kVendor, TELV_BAT::kProduct, "USB-BAT");
    auto d = std::make_unique<TELV_BAT>();
    d->SimPrepare();
    d->SimStart();
    return d;
  }
  // Started, its first cycle done and its reports taken.
  std::unique_ptr<TELV_BAT> Settled() {
    auto d = Started();
    d->MachEsJetzt();
    // Taking the reports empties the log, so a test sees just what its own steps cause.
    Box().TakeWritten();
    return d;
  }
  // Waits until the receive thread handed the report over.
  void Deliver(TELV_BAT& d, TReport report) {
    // Cleared before the push: a flag left over from an earlier report would end the wait too
    // soon, and clearing it after the push could wipe out the signal being waited for.
    d.HandOver().CountNew = false;
    Box().Push(std::move(report));
    ASSERT_TRUE(PollUntil([&] { return d.HandOver().CountNew.load(); }, 5000));
  }
  static TPin& Pin(TELV_BAT& d, int port, int pin) { return *d.Ports[static_cast<std::size_t>(port)]->Pins[static_cast<std::size_t>(pin)]; }
  TVirtualClockScope clock_;
};

TEST_F(ElvBat, StartThenTheFirstCycleSendsBacklightAndAllLines) {
  auto d = Started();
  EXPECT_TRUE(d->ThreadRunning());
  EXPECT_EQ(Box().Flushes, 1);
  // The start alone sends this one report; backlight and lines wait for the first cycle.
  EXPECT_EQ(Box().TakeWritten(), (std::vector<TReport>{BatReport({1, 1, 0xDC})}));
  Pin(*d, 1, 2).Text = "Hello";
  d->MachEsJetzt();
  std::vector<TReport> expected = {BatReport({1, 2, 0xF2, 0})};
  // Each line takes two reports, first 0xDB with the line's index, then its text. The vectors are
  // compared in order, so a swapped pair fails too.
  for (int i = 0; i < 4; ++i) {
    expected.push_back(BatReport({1, 0, 0xDB, static_cast<std::uint8_t>(i)}));
    expected.push_back(LineReport(i, i == 1 ? "Hello" : ""));
  }
  EXPECT_EQ(Box().TakeWritten(), expected);
  // The lines took their 100 ms each: the next cycle polls the box, and sends nothing else.
  d->MachEsJetzt();
  EXPECT_EQ(Box().TakeWritten(), (std::vector<TReport>{BatReport({1, 1, 0xF5})}));
  d->MachEsJetzt();
  // No virtual time has passed since the last poll, so none is due and the unchanged lines stay
  // unsent.
  EXPECT_TRUE(Box().TakeWritten().empty());
  d->SimStop();
  EXPECT_FALSE(d->ThreadRunning());
}

TEST_F(ElvBat, ChangedLinesAloneAreRewrittenPaddedAndCut) {
  auto d = Settled();
  const struct {
    const char* Text;
    // The second text has 25 characters, of which the first 20 arrive.
    const char* Sent;
  } cases[] = {{"abc", "abc"}, {"0123456789012345678901234", "01234567890123456789"}};
  for (const auto& c : cases) {
    Pin(*d, 1, 2).Text = c.Text;
    d->MachEsJetzt();
    std::vector<TReport> sent;
    // Poll reports are left out, because the time a line takes to write can make one due in any of
    // these cycles.
    for (auto& r : Box().TakeWritten())
      if (r[2] != 0xF5) sent.push_back(r);
    EXPECT_EQ(sent, (std::vector<TReport>{BatReport({1, 0, 0xDB, 1}), LineReport(1, c.Sent)})) << c.Text;
  }
}

TEST_F(ElvBat, PollReportAtMostEveryHundredMillisecondsOfTheTick) {
  TVirtualClockStart start;
  // Puts the 32-bit millisecond tick 3000 ms before its wrap to zero, which leaves room for the
  // first display rewrite and the polls before it.
  start.Tick = 0xFFFFFFFFu - 2999;
  TVirtualClockScope clock(1'000'000, start);
  auto d = Settled();
  const auto polls = [&](std::int64_t ms) {
    // The clock advances in nanoseconds, so milliseconds are multiplied by a million.
    clock->Advance(ms * 1'000'000);
    d->MachEsJetzt();
    int n = 0;
    for (const auto& r : Box().TakeWritten()) n += r[2] == 0xF5;
    return n;
  };
  EXPECT_EQ(polls(0), 1) << "the display's first rewrite took longer";
  EXPECT_EQ(polls(99), 0);
  EXPECT_EQ(polls(1), 1);
  // A poll 50 ms before the tick wraps; after the wrap the interval starts again.
  EXPECT_EQ(polls(0x100000000LL - Clock().TickCount() - 50), 1);
  // The last poll came at 50 ms before the wrap, so these three cycles run at ticks 49, 148 and
  // 149. Counted from 49, the first cycle after the wrap, just the last one reaches 100 ms,
  // although 198 ms have gone by since the poll at the second.
  EXPECT_EQ(polls(99), 0);
  EXPECT_EQ(polls(99), 0);
  EXPECT_EQ(polls(1), 1);
}

TEST_F(ElvBat, BeepDurationIsRoundedHalfToEvenAndKeptToAByte) {
  auto d = Settled();
  // 2.5 and 3.5 belong together: rounding half up would give 3 and 4, cutting off 2 and 3, and
  // only half to even gives 2 and 4. A negative duration still sends a beep report, with 0, unlike
  // a value that has no integer.
  const struct {
    Extended Value;
    std::optional<std::uint8_t> Sent;
  } cases[] = {{2.5L, 2},
               {3.5L, 4},
               {20.6L, 21},
               {300, 255},
               {-4, 0},
               {255, 255},
               {1e300L, 255},
               {-1e300L, 0},
               // No duration: no beep goes out.
               {kValuesWithoutInteger[0], std::nullopt},
               {kValuesWithoutInteger[1], std::nullopt},
               {kValuesWithoutInteger[2], std::nullopt}};
  for (const auto& c : cases) {
    // The duration is in place before the beep pin rises, as the cycle that sees the rise sends
    // both in one report.
    Pin(*d, 0, TELV_BAT::kDuration).SetValue(c.Value);
    Pin(*d, 0, TELV_BAT::kBeep).SetLogic(true);
    d->MachEsJetzt();
    std::vector<TReport> beeps;
    for (auto& r : Box().TakeWritten())
      if (r[2] == 0xF3) beeps.push_back(r);
    if (c.Sent) {
      EXPECT_EQ(beeps, (std::vector<TReport>{BatReport({1, 2, 0xF3, *c.Sent})})) << static_cast<double>(c.Value);
    } else {
      EXPECT_TRUE(beeps.empty()) << static_cast<double>(c.Value);
    }
    // Lowering the pin and running a cycle lets the next case raise it afresh; without that the
    // driver would see no new edge.
    Pin(*d, 0, TELV_BAT::kBeep).SetLogic(false);
    d->MachEsJetzt();
    Box().TakeWritten();
  }
}

TEST_F(ElvBat, BeepAndWheelResetEdges) {
  auto d = Settled();
  const auto commands = [&] {
    std::vector<TReport> out;
    for (auto& r : Box().TakeWritten())
      if (r[2] != 0xF5) out.push_back(r);
    return out;
  };
  Pin(*d, 0, TELV_BAT::kDuration).SetValue(20.6L);
  Pin(*d, 0, TELV_BAT::kBeep).SetLogic(true);
  d->MachEsJetzt();
  EXPECT_EQ(commands(), (std::vector<TReport>{BatReport({1, 2, 0xF3, 21})}));
  Pin(*d, 0, TELV_BAT::kBeep).SetLogic(false);
  Pin(*d, 3, TELV_BAT::kReset).SetLogic(true);
  d->MachEsJetzt();
  // The falling beep pin adds no report of its own, while the reset pin sends one on each edge:
  // 0xF4 when raised, 0xF6 when lowered.
  EXPECT_EQ(commands(), (std::vector<TReport>{BatReport({1, 1, 0xF4})}));
  Pin(*d, 3, TELV_BAT::kReset).SetLogic(false);
  d->MachEsJetzt();
  EXPECT_EQ(commands(), (std::vector<TReport>{BatReport({1, 1, 0xF6})}));
}

TEST_F(ElvBat, WheelStepHoldsUpForTenCyclesAndCountFollows) {
  auto d = Settled();
  // Byte 4 carries the count and byte 5 the step, 1 for up and 0xFF, which is -1 as a signed byte,
  // for down. Byte 6 holds the button states, where a set bit means released, so 0x07 presses
  // nothing.
  Deliver(*d, {0, 5, 0, 0, 42, 1, 0x07, 0});
  int high = 0;
  // Twenty cycles are twice the hold time, so a pin that stayed high or rose again would push the
  // sum above 10.
  for (int k = 0; k < 20; ++k) {
    d->MachEsJetzt();
    if (Pin(*d, 3, TELV_BAT::kUp).GetLogic()) ++high;
    if (k == 0) {
      EXPECT_EQ(Pin(*d, 3, TELV_BAT::kCount).GetValue(), 42.0L);
    }
  }
  EXPECT_EQ(high, 10);
  EXPECT_FALSE(Pin(*d, 3, TELV_BAT::kDown).GetLogic());
  Deliver(*d, {0, 5, 0, 0, 41, 0xFF, 0x07, 0});
  d->MachEsJetzt();
  EXPECT_TRUE(Pin(*d, 3, TELV_BAT::kDown).GetLogic());
  EXPECT_EQ(Pin(*d, 3, TELV_BAT::kCount).GetValue(), 41.0L);
}

TEST_F(ElvBat, ButtonStatesAndChangeBitsThatOnlyRaise) {
  auto d = Settled();
  const auto levels = [&] {
    // A cycle must run before the pins are read, since it carries the handed-over states to them.
    d->MachEsJetzt();
    return std::vector<bool>{Pin(*d, 2, TELV_BAT::kButtonA).GetLogic(), Pin(*d, 2, TELV_BAT::kButtonB).GetLogic(),
                             Pin(*d, 3, TELV_BAT::kOk).GetLogic()};
  };
  Deliver(*d, {0, 5, 0, 0b010, 0, 0, 0, 0});  // no state: A changed
  EXPECT_EQ(levels(), (std::vector<bool>{true, false, false}));
  Deliver(*d, {0, 5, 0, 0b000, 0, 0, 0, 0});
  EXPECT_EQ(levels(), (std::vector<bool>{true, false, false})) << "nothing is lowered without a state";
  // With a state in byte 6 the pins follow it in both directions: A's bit is set, so A drops, and
  // B's bit 0b100 is clear, so B rises.
  Deliver(*d, {0, 5, 0, 0, 0, 0, 0b011, 0});  // B pressed (its bit clear)
  EXPECT_EQ(levels(), (std::vector<bool>{false, true, false}));
  // Not a state report, or too short: ignored.
  TBatHandOver h;
  const std::uint8_t other[8] = {0, 4, 0, 0b111, 9, 1, 0, 0};
  // Called directly on a fresh hand-over, with no thread involved, so any change to its fields
  // could come only from these calls.
  BatInputReport(other, 8, h);
  BatInputReport(other, 7, h);
  EXPECT_FALSE(h.CountNew.load());
  EXPECT_EQ(h.Raise.load(), 0);
}

TEST_F(ElvBat, StopActionsSendTheirReports) {
  const struct {
    int Action;
    std::vector<TReport> Sent;
  } cases[] = {
      {0, {}},
      {1, {BatReport({1, 1, 0xD9})}},
      {2, {BatReport({1, 2, 0xF2, 1})}},
      {3, {BatReport({1, 1, 0xD9}), BatReport({1, 2, 0xF2, 1})}},
      {4, {BatReport({1, 1, 0xF8})}},
  };
  for (const auto& c : cases) {
    auto d = Settled();
    d->SetStopAction(c.Action);
    d->SimStop();
    // The log was emptied by Settled and no cycle ran since, so what is found here comes from the
    // stop. Action 3 sends the reports of 1 and 2, in that order.
    EXPECT_EQ(Box().TakeWritten(), c.Sent) << c.Action;
    EXPECT_EQ(Box().OpenCount, 0);
  }
  // The action is kept in the first button pin's record.
  TELV_BAT d;
  d.SetStopAction(3);
  const TBytes stored = ::Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  EXPECT_EQ(TBytes(stored.end() - 4, stored.end()), (TBytes{0xEF, 0x18, 0x1A, 0xE0}));
  TELV_BAT back;
  // Read into a new object, so the 3 can come only from the stream.
  ReadBytes(stored, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.StopAction(), 3);
}

TEST_F(ElvBat, WithoutADeviceNoThreadRunsAndNothingIsSent) {
  TestHid().Add(0x1234, 0x5678, "Other");
  TELV_BAT d;
  d.SimPrepare();
  d.SimStart();
  EXPECT_FALSE(d.ThreadRunning());
  Pin(d, 1, 2).Text = "x";
  d.MachEsJetzt();
  // This action would send two reports if a box were open, which makes the empty log below
  // meaningful.
  d.SetStopAction(3);
  d.SimStop();
  EXPECT_EQ(Box().Opens, 0);
  EXPECT_TRUE(Box().TakeWritten().empty());
}

TEST_F(ElvBat, StartAndStopAThousandTimesWhileReportsArrive) {
  TestHid().Add(TELV_BAT::kVendor, TELV_BAT::kProduct, "USB-BAT");
  TELV_BAT d;
  d.SimPrepare();
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    std::uint8_t n = 0;
    while (!stop) {
      bool full = false;
      {
        // Holds the lock just for the size check and releases it before the push. As this thread
        // is the one producer, the queue stops growing at 65 reports.
        std::lock_guard lock(Box().Mutex);
        full = Box().InputReports.size() > 64;
      }
      if (!full) Box().Push({0, 5, 0, 0b111, n++, 1, 0, 0});
      std::this_thread::yield();
    }
  });
  for (int k = 0; k < 1000; ++k) {
    d.SimStart();
    // A cycle now and then takes over what the thread handed over (a first
    // cycle rewrites the whole display, which takes a while).
    if (k % 50 == 0) d.MachEsJetzt();
    d.SimStop();
    if (k % 100 == 0) Box().TakeWritten();
  }
  // The feeder has to end before the test does: it uses locals by reference, and destroying a
  // thread that is still joinable terminates the program.
  stop = true;
  feeder.join();
  EXPECT_EQ(Box().OpenCount, 0);
  EXPECT_FALSE(d.ThreadRunning());
}

}  // namespace
