// The 8254 counter driver on the fake board libraries: loads on the first
// falling edge after a high level, the start value kept to 16 bits, the mode
// code per family, the clock source of the ME-1400, and the 10 ms per read.
#include "MeilhausFixtures.h"

#include <limits>

#include "hardware/boards/DLL_Meilhaus.h"
#include "hardware/boards/IO_Meilhaus_8254_Counter.h"

namespace {

// Ports[0] holds the pins that drive the counter, START and LOAD; Ports[1] delivers the count.
class ME8254Driver : public MeilhausTest {
 protected:
  TPin& Start() { return *Driver.Ports[0]->Pins[TME8254LadeRegister::START]; }
  TPin& Load() { return *Driver.Ports[0]->Pins[TME8254LadeRegister::LOAD]; }
  // Sets the family and calls UpdatePorts before the start, so the ports work with the chosen
  // library. The record is not reset afterwards, so calls made by SimStart stay visible to the
  // caller.
  TFakeVendor Begin(int family) {
    Driver.Family = family;
    Driver.UpdatePorts();
    TFakeVendor fake = FakeOf(*mecounter::Binding(family));
    Driver.SimStart();
    return fake;
  }
  // One call is one cycle at the given level, so a falling edge takes two calls, first high and
  // then low.
  void Level(bool high) {
    Load().SetLogic(high);
    Driver.MachEsJetzt();
  }
  TME8254 Driver;
};

TEST_F(ME8254Driver, FallingLoadEdgeWritesTheStartValueKeptToSixteenBits) {
  const TFakeVendor fake = Begin(mecounter::ME1400);
  // The start value is rounded and limited to 0 to 65535: 12.6 loads 13, 70000 loads 65535 and -5
  // loads 0. The huge and infinite values need the limit applied before the conversion, because
  // converting a floating-point value outside the integer type's range is undefined in C++.
  struct TCase {
    Extended Value;
    const char* Call;
  } cases[] = {{70000, "me1400CntWrite 0 0 0 65535"},
               {-5, "me1400CntWrite 0 0 0 0"},
               {12.6L, "me1400CntWrite 0 0 0 13"},
               {65535, "me1400CntWrite 0 0 0 65535"},
               {1e300L, "me1400CntWrite 0 0 0 65535"},
               {-1e300L, "me1400CntWrite 0 0 0 0"},
               {std::numeric_limits<Extended>::infinity(), "me1400CntWrite 0 0 0 65535"},
               {-std::numeric_limits<Extended>::infinity(), "me1400CntWrite 0 0 0 0"},
               // No number: nothing is loaded.
               {std::numeric_limits<Extended>::quiet_NaN(), nullptr}};
  for (const TCase& c : cases) {
    fake.Reset();
    Start().SetValue(c.Value);
    Level(true);
    // The rising level alone must not load; the write belongs to the cycle that sees the input
    // fall.
    EXPECT_TRUE(fake.Calls("me1400CntWrite").empty());
    Level(false);
    const std::vector<std::string> expected = c.Call ? std::vector<std::string>{c.Call} : std::vector<std::string>{};
    EXPECT_EQ(fake.Calls("me1400CntWrite"), expected) << static_cast<double>(c.Value);
  }
}

TEST_F(ME8254Driver, LoadHeldLowAcrossTheStartLoadsOnceOnTheFirstFallingEdge) {
  const TFakeVendor fake = Begin(mecounter::ME8100);
  // Low cycles straight after the start are no edge, because no high level has been seen yet. In
  // the sequence high, high, low, low further down only the third cycle loads.
  Level(false);
  Level(false);
  EXPECT_TRUE(fake.Calls("me8100CntWrite").empty());
  Level(true);
  Level(true);
  Level(false);
  Level(false);
  EXPECT_EQ(fake.Calls("me8100CntWrite").size(), 1u);
}

TEST_F(ME8254Driver, AStartValueWithoutANumberLeavesTheEdgePendingWhileLoadStaysLow) {
  const TFakeVendor fake = Begin(mecounter::ME1400);
  Start().SetValue(std::numeric_limits<Extended>::quiet_NaN());
  Level(true);
  // The edge is used up by a load, not by the cycle that sees it, so it survives these three
  // cycles without a number.
  for (int cycle = 0; cycle < 3; ++cycle) Level(false);
  EXPECT_TRUE(fake.Calls("me1400CntWrite").empty());
  // A number while the load input is still low loads at the next cycle, and once.
  Start().SetValue(12);
  Level(false);
  Level(false);
  EXPECT_EQ(fake.Calls("me1400CntWrite"), std::vector<std::string>{"me1400CntWrite 0 0 0 12"});
  // Back high before a number came: the edge is gone with it.
  fake.Reset();
  Start().SetValue(std::numeric_limits<Extended>::quiet_NaN());
  Level(true);
  Level(false);
  Start().SetValue(5);
  Level(true);
  Level(true);
  EXPECT_TRUE(fake.Calls("me1400CntWrite").empty());
}

TEST_F(ME8254Driver, ModeCodeAndClockSourceByFamily) {
  // Write lists board 2, counter 7, the mode code and start value 9. Mode 3 goes out unchanged for
  // the ME1400 and ME8100 families but as 50104 for ME4600. SourceCalls is 1 only for ME1400, the
  // one family here whose clock source is set by a call.
  struct TCase {
    int Family;
    const char* Write;
    std::size_t SourceCalls;
  } cases[] = {{mecounter::ME1400, "me1400CntWrite 2 7 3 9", 1},
               {mecounter::ME4600, "me4000CntWrite 2 7 50104 9", 0},
               {mecounter::ME8100, "me8100CntWrite 2 7 3 9", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Write);
    // Ends the run of the previous family before the settings change.
    Driver.SimStop();
    Driver.BaseAddress = 2;
    Driver.Counter = 7;
    Driver.Mode = 3;
    Driver.ClockSource = 2;
    TFakeVendor fake = FakeOf(*mecounter::Binding(c.Family));
    // Has to come before Begin: the clock source call is made during the start, and a reset after
    // it would erase what is counted next.
    fake.Reset();
    Begin(c.Family);
    EXPECT_EQ(fake.Calls("me1400CntInitSrc").size(), c.SourceCalls);
    if (c.SourceCalls) {
      EXPECT_EQ(fake.Calls("me1400CntInitSrc")[0], "me1400CntInitSrc 2 7 2");
    }
    Start().SetValue(9);
    Level(true);
    Level(false);
    // Each of the three function names is 14 characters long, so the substring is the name without
    // its arguments.
    EXPECT_EQ(fake.Calls(std::string(c.Write).substr(0, 14)).back(), c.Write);
  }
}

TEST_F(ME8254Driver, CountIsReadEveryCycleWithTenMillisecondsWait) {
  const TFakeVendor fake = Begin(mecounter::ME4600);
  fake.Script("count", 4711);
  fake.Reset();
  fake.Script("count", 4711);
  const std::int64_t before = Clock->ElapsedNs();
  Driver.MachEsJetzt();
  Driver.MachEsJetzt();
  EXPECT_EQ(fake.Calls("me4000CntRead").size(), 2u);
  EXPECT_EQ(Driver.Ports[1]->Pins[0]->GetValue(), 4711);
  // Two cycles at 10 ms each make at least 20,000,000 ns; the upper bound rules out a third wait.
  EXPECT_GE(Clock->ElapsedNs() - before, 20'000'000);
  EXPECT_LT(Clock->ElapsedNs() - before, 30'000'000);
}

TEST_F(ME8254Driver, RecordKeepsSettingsAndClampsTheirRanges) {
  Driver.Family = 1;
  Driver.Counter = 29;
  Driver.Mode = 5;
  Driver.ClockSource = 3;
  TME8254 copy;
  CopyRecord(Driver, copy);
  EXPECT_EQ(copy.Family, 1);
  EXPECT_EQ(copy.Counter, 29);
  EXPECT_EQ(copy.Mode, 5);
  EXPECT_EQ(copy.ClockSource, 3);
  // The port keeps a Family of its own, which must follow the one read from the record.
  EXPECT_EQ(static_cast<TME8254Port&>(*copy.Ports[1]).Family, 1);
  // Values out of range are brought to the nearest limit in the copy: family 7 to 2, counter -4 to
  // 0, mode 9 to 5 and clock source 12 to 3.
  Driver.Family = 7;
  Driver.Counter = -4;
  Driver.Mode = 9;
  Driver.ClockSource = 12;
  CopyRecord(Driver, copy);
  EXPECT_EQ(copy.Family, 2);
  EXPECT_EQ(copy.Counter, 0);
  EXPECT_EQ(copy.Mode, 5);
  EXPECT_EQ(copy.ClockSource, 3);
  EXPECT_EQ(copy.NumOutputs, 2);
}

class ME8254Missing : public VendorDriverTest {
 protected:
  TVirtualClockScope Clock;
};

TEST_F(ME8254Missing, StartShowsTheDriverNameAndThePortsStayIdle) {
  TME8254 d;
  d.SimStart();
  const std::int64_t before = Clock->ElapsedNs();
  d.MachEsJetzt();
  // Without the library there is no count to read, so the cycle must not spend the 10 ms either.
  EXPECT_EQ(Clock->ElapsedNs(), before);
  // A single box after a start and a cycle: the idle cycle does not repeat the message.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Meilhaus 8254-Zähler"});
  d.SimStop();
}

}  // namespace
