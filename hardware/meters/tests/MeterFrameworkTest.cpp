// The protocol bases on the fake serial device with timers moved by hand: the
// "Error" pin from the start, the watchdog's misses, the receive buffer across
// a zero byte, channel numbering, the text helpers and the display text pin.
#include "testsupport/hardware/MeterFixtures.h"

namespace {

// Checks what the meter types have in common: the receive buffer, the watchdog, pin numbering,
// number and unit parsing, and the shared display text. The driver tests feed lines to a started
// driver and read the results back through the meter or its port, while the helper tests need no
// driver at all. Time stands still unless a test advances it, so the state at each watchdog tick
// can be checked exactly.
class MeterFramework : public MeterTest {};

TEST_F(MeterFramework, WatchdogRaisesErrorThenZeroesAndKeepsAsking) {
  auto d = Started();
  EXPECT_EQ(Error(*d), 5.0) << "no bytes yet";
  Receive(*d, "DC -1.234  mV\r");
  EXPECT_EQ(Error(*d), 0.0);
  EXPECT_DOUBLE_EQ(Channel(*d, 1), -0.001234);
  EXPECT_EQ(Written(), "D");
  struct TTick {
    const char* What;
    double Error;
    double Channel1;
    const char* Written;
  } ticks[] = {{"a reading was seen", 0.0, -0.001234, ""},
               {"first miss", 5.0, -0.001234, "D"},
               {"second miss", 5.0, 0.0, "D"},
               {"third miss", 5.0, 0.0, "D"}};
  // Brings the clock to exactly 2000 ms, the first watchdog tick, whatever time start and
  // reception have used.
  Timers.Advance(2000 - Timers.Now());
  // Each pass checks the state left by one tick and then moves on to the next. The first tick
  // finds the reading and sends nothing; the second raises the error but keeps the value; the
  // third sets the channel to 0, and asking goes on.
  for (const TTick& t : ticks) {
    SCOPED_TRACE(t.What);
    EXPECT_EQ(Error(*d), t.Error);
    EXPECT_DOUBLE_EQ(Channel(*d, 1), t.Channel1);
    EXPECT_EQ(Written(), t.Written);
    Timers.Advance(2000);
  }
  d->SimStop();
}

TEST_F(MeterFramework, ZeroByteEndsTheFirstChunkButNotTheCompletion) {
  auto d = Started(35);
  // The lengths are given because a plain literal would end at the zero byte. The first chunk
  // counts up to its zero, "AB", while the completion counts in full, "E\0F", which makes five
  // bytes.
  Receive(*d, std::string_view("AB\0CD", 5), std::string_view("E\0F", 3));
  EXPECT_EQ(d->Meter()->Buffer(), std::string_view("ABE\0F", 5));
  d->SimStop();
}

TEST_F(MeterFramework, ChannelsCountFromOneAndPinsBeyondErrorReadZero) {
  auto d = Started();  // two channels, then "Error"
  Receive(*d, "DC  1.500   V\r");
  TMultimeter& m = *d->Meter();
  EXPECT_EQ(m.GetValue(0), 0.0);
  EXPECT_EQ(m.GetValue(1), 1.5);
  EXPECT_EQ(m.GetValue(3), 0.0);
  TDMMInPort& port = *d->DmmPort();
  // The port counts from 0 and the meter from 1, so port pin 0 is the meter's channel 1.
  EXPECT_EQ(port.GetInputValue(0), 1.5L);
  EXPECT_EQ(port.GetInputValue(2), 0.0L) << "Error";
  EXPECT_EQ(port.GetInputValue(3), 0.0L) << "beyond Error";
  EXPECT_EQ(d->GetInputValue(7), 0.0L);
  d->SimStop();
}

TEST_F(MeterFramework, UnitFactorsByFirstCharacter) {
  // "psi" is the exception: it starts with "p" like "pF" but keeps the factor 1. 0xB5 is the micro
  // sign in Latin-1, split from the "A" because that is a hex digit too.
  const std::pair<std::string_view, double> cases[] = {
      {"psi", 1},    {"pF", 1e-12}, {"nA", 1e-9}, {"uV", 1e-6}, {"\xB5" "A", 1e-6}, {"mV", 1e-3},
      {"kOhm", 1e3}, {"KOhm", 1e3}, {"MOhm", 1e6}, {"GHz", 1e9}, {"V", 1},          {"", 1}};
  TMultimeter m;
  for (const auto& [unit, factor] : cases) EXPECT_EQ(m.UnitFactor(unit), factor) << unit;
}

TEST_F(MeterFramework, TextHelpers) {
  TMultimeter m;
  EXPECT_EQ(TMultimeter::ExtractNumber("abc-12.5E3x"), "-12.5E3");
  EXPECT_EQ(TMultimeter::ExtractNumber("x"), "");
  // Only blanks are trimmed; a tab stops the trimming on both sides.
  EXPECT_EQ(m.TrimText("  \t12 V\t  "), "\t12 V\t");
  // Reading stops at the first character that does not fit, so "12,5" gives 12, and text without a
  // number gives 0, even "nan".
  const std::pair<std::string_view, double> numbers[] = {
      {"  -1.234", -1.234}, {"+5", 5}, {"1.5E3", 1500}, {" O.L", 0}, {"", 0}, {"12,5", 12}, {"nan", 0}};
  for (const auto& [text, value] : numbers) EXPECT_EQ(MeterNumber(text), value) << text;
}

TEST_F(MeterFramework, DisplayTextPinReadsErrorWhileErrorIsUp) {
  auto d = Started<TDMMStringInterface>();
  auto& port = static_cast<TDMMStringPort&>(*d->DmmPort());
  ASSERT_EQ(port.Pins.back()->Name, "$Data");
  EXPECT_EQ(port.getStringInput(0), "Error") << "nothing received";
  Receive(*d, "TE   23.0   C\r");
  EXPECT_EQ(Error(*d), 0.0);
  EXPECT_EQ(port.getStringInput(5), "TE   23.0  \u00B0C\r") << "as UTF-8, whatever the pin";
  // An overload raises the error, so the pin shows "Error" and not the received "O.L" text.
  Receive(*d, "DC   O.L    V\r");
  EXPECT_EQ(Error(*d), 5.0);
  EXPECT_EQ(port.getStringInput(0), "Error");
  d->SimStop();
}

TEST_F(MeterFramework, SharedTextKeepsSixtyFourBytes) {
  TSharedText t;
  EXPECT_EQ(t.Get(), "");
  t.Set(std::string(70, 'x'));
  EXPECT_EQ(t.Get(), std::string(64, 'x'));
  // A shorter text after a full one: nothing of the 64 characters may remain behind it.
  t.Set("O.L");
  EXPECT_TRUE(t.Contains("O.L"));
  EXPECT_EQ(t.Get(), "O.L");
}

}  // namespace
