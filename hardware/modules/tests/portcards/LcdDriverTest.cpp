// The text LCD driver against a model of the printer port: the command queue
// worked off one command per step, the rows sent when they change, the
// backlight, the program the select pins choose, the values bound at start and
// the stop that drains the queue.
#include "PortCardsFixtures.h"
#include "hardware/modules/IO_LCD.h"

namespace portcards_test {
namespace {

using TLines = std::vector<std::string>;
using TCommand = std::tuple<int, int, int>;  // kind, value, delay

// Drives a TLCD by hand, one MachEsJetzt per step, and checks either the port accesses a step
// makes or the commands waiting in its control port. Starting the driver fills that queue with the
// init sequence, and a step that finds the queue empty renders the chosen program and queues the
// changed rows. Tests that care about rendering therefore drain the queue first. Drain takes the
// raw commands out and Rows folds them back into readable display rows. Both work on the queue
// alone, so they also serve drivers that were never started.
class LcdDriver : public PortCardTest {
 protected:
  // Everything queued, taken out.
  static std::vector<TCommand> Drain(TLCDControlPort& c) {
    // Whatever is taken out here is lost to the driver: it never reaches the port, so the next
    // step behaves as if the display had already received it.
    std::vector<TCommand> out;
    while (auto cmd = c.NextCommand()) out.emplace_back(cmd->Kind, cmd->Value, cmd->Delay);
    return out;
  }
  // Address and text of the rows in a command list ("80:ABCD").
  static TLines Rows(const std::vector<TCommand>& commands) {
    // The last RS command decides what a Data byte means: with RS 0 it is an address and opens a
    // new row, with RS 1 it is a character for the row last opened. RS 0, Data 0x80, RS 1, Data
    // 'A' gives "80:A". An address must come before the first character, because rows.back() needs
    // a row. The E pulses between the bytes are skipped.
    TLines rows;
    bool text = false;
    for (auto [kind, value, delay] : commands) {
      if (kind == TOutputCommand::RS) text = value != 0;
      if (kind != TOutputCommand::Data) continue;
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X:", value);
      if (!text) rows.emplace_back(hex);
      else rows.back().push_back(static_cast<char>(value));
    }
    return rows;
  }
  static void SetText(TLCD& d, int program, int row, const char* text) {
    // Relies on a new program already holding one text insert; the column keeps its default.
    TInsert& i = *d.Screens[static_cast<std::size_t>(program)]->Inserts.front();
    i.Row = row;
    i.Text = text;
  }
};

// Two line commands and nine bytes of three commands each (the value, E high, E low) make 29
// commands. Tests compare against this list and its length, so it must keep the driver's exact
// order and delays.
const std::vector<TCommand> kInit = [] {
  std::vector<TCommand> v{{TOutputCommand::RW, 0, 0}, {TOutputCommand::RS, 0, 0}};
  const std::pair<int, int> bytes[] = {{0x3C, 10}, {0x3C, 1}, {0x3C, 1}, {0x3C, 1}, {0x3C, 1},
                                       {0x08, 1},  {0x01, 1}, {0x06, 1}, {0x0C, 1}};
  for (auto [b, delay] : bytes)
    v.insert(v.end(), {{TOutputCommand::Data, b, delay}, {TOutputCommand::E, 1, 1}, {TOutputCommand::E, 0, 1}});
  return v;
}();

TEST_F(LcdDriver, StartQueuesTheInitSequenceAndWorksItOffOneCommandPerStep) {
  TPrinterPortModel& port = Space.Add<TPrinterPortModel>(0x378);
  // Bit 2 starts set so that the second step can be seen to clear it (06 becomes 02).
  port.Control = 0x04;
  auto d = Started<TLCD>(0x378);
  TLCDControlPort& c = d->Control();
  ASSERT_EQ(c.QueueLength(), kInit.size());
  // The backlight bit is inverted, so 5 V means bit 3 stays clear. Each step first reads and
  // writes the control register for the backlight, which is why every expected list below begins
  // with that pair.
  d->Analog().Pins[8]->SetValue(5.0L);  // backlight on
  // R/W low: control bit 1 set; RS low: bit 2 cleared; each behind the backlight's own change.
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (TLines{"r 37A", "w 37A 04", "r 37A", "w 37A 06"}));
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (TLines{"r 37A", "w 37A 06", "r 37A", "w 37A 02"}));
  const std::int64_t before = VirtualClock->ElapsedNs();
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (TLines{"r 37A", "w 37A 02", "w 378 3C"}));
  EXPECT_GE(VirtualClock->ElapsedNs() - before, 10'000'000) << "the first function set waits 10 ms";
  // E high: bit 0 cleared (it is inverted); then low again.
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (TLines{"r 37A", "w 37A 02", "r 37A", "w 37A 02"}));
  // The mirror pin carries the logical level: 5 V while the inverted register bit 0 is clear.
  EXPECT_EQ(d->Control().EPin()->GetValue(), 5.0L);
  EXPECT_EQ(Traffic([&] { d->MachEsJetzt(); }), (TLines{"r 37A", "w 37A 02", "r 37A", "w 37A 03"}));
  EXPECT_EQ(c.QueueLength(), kInit.size() - 5);

  auto rest = Drain(c);
  EXPECT_EQ(rest, std::vector<TCommand>(kInit.begin() + 5, kInit.end()));
  // With the queue empty the next step renders program 0 into four rows of "4x16".
  d->MachEsJetzt();
  // The rendering step only queues; its first command, RS 0, is still there to be taken out.
  const std::vector<TCommand> rows = Drain(c);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], (TCommand{TOutputCommand::RS, 0, 0}));
  EXPECT_EQ(rows[1], (TCommand{TOutputCommand::Data, 0x80, 1}));
  // The address byte is 0x80 plus the row address, so the third row at 0x10 appears as 90. Rows
  // are padded to the full 16 columns, which wipes older text.
  EXPECT_EQ(Rows(rows), (TLines{"80:[#0]            ", "C0:" + std::string(16, ' '), "90:" + std::string(16, ' '),
                                "D0:" + std::string(16, ' ')}));
  d->MachEsJetzt();
  EXPECT_EQ(c.QueueLength(), 0u) << "an unchanged rendering sends nothing";
  d->SimStop();
}

TEST_F(LcdDriver, RowsGoToTheAddressesOfTheDisplayType) {
  struct TCase {
    const char* What;
    std::uint8_t Type;
    int Row;
    const char* Text;
    TLines Expected;
  } cases[] = {
      {"8+8", 2, 1, "ABCDEFGHIJKLMNOP", {"80:ABCDEFGH", "C0:IJKLMNOP"}},
      {"4x20 row 3",
       12,
       3,
       "R3",
       {"80:" + std::string(20, ' '), "C0:" + std::string(20, ' '), "94:R3" + std::string(18, ' '),
        "D4:" + std::string(20, ' ')}},
      {"1x8", 0, 1, "0123456789", {"80:01234567"}},
      {"2x40", 10, 2, "Z", {"80:" + std::string(40, ' '), "C0:Z" + std::string(39, ' ')}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // A fresh driver per case has no rows sent before, so ShowScreen can't leave any out as
    // unchanged. No start and no port are needed, as only the queue is read.
    TLCD d;
    d.Control().DisplayType = c.Type;
    SetText(d, 0, c.Row, c.Text);
    d.Control().ShowScreen(*d.Screens[0]);
    EXPECT_EQ(Rows(Drain(d.Control())), c.Expected);
  }
  // Rows outside 1 to 4 fall back to address 0.
  const std::pair<int, std::uint8_t> addresses[] = {{1, 0x00}, {2, 0x40}, {3, 0x14}, {4, 0x54}, {0, 0x00}, {5, 0x00}};
  for (auto [row, address] : addresses) EXPECT_EQ(LcdRowAddress(12, row), address) << row;
  EXPECT_EQ(LcdRowAddress(11, 3), 0x10);
  EXPECT_EQ(LcdRowAddress(13, 2), 0x00);
  EXPECT_EQ(LcdTypeRows(13), 1);
  EXPECT_EQ(LcdTypeColumns(13), 1);
  EXPECT_EQ(LcdTypeColumns(12 | 0x80), 20) << "only the low seven bits count";
}

TEST_F(LcdDriver, SelectPinsChooseTheProgramAndTheBacklightPinItsBit) {
  TPrinterPortModel& port = Space.Add<TPrinterPortModel>(0x378);
  auto d = Started<TLCD>(0x378);
  // The init sequence has to go first, since a program is rendered only once the queue is empty.
  Drain(d->Control());
  // The select pins form a binary number: pins 0 and 1 high give 1 + 2 = program 3.
  d->Select().Pins[0]->SetValue(5.0L);
  d->Select().Pins[1]->SetValue(5.0L);
  d->MachEsJetzt();
  EXPECT_EQ(d->Control().LastScreen, d->Screens[3].get());
  EXPECT_EQ(Rows(Drain(d->Control())).front(), "80:[#3]            ");

  for (const bool on : {false, true, false}) {
    SCOPED_TRACE(on);
    d->Analog().Pins[8]->SetLogic(on);
    // Preset bit 3 to the opposite of what the step should leave, so the check fails if the step
    // doesn't write it.
    port.Control = on ? 0x0F : 0x00;
    d->MachEsJetzt();
    EXPECT_EQ((port.Control & 0x08) != 0, !on);
  }
  d->SimStop();
}

TEST_F(LcdDriver, RegistersOnlyAboveTheLowestPortButTheMirrorPinsAlways) {
  for (const std::uint16_t base : {0x00FF, 0x0100}) {
    SCOPED_TRACE(base);
    Space.Reset();
    Space.Add<TPrinterPortModel>(base);
    auto d = Started<TLCD>(base);
    TLCDControlPort& c = d->Control();
    std::vector<Extended> last;
    const TLines traffic = Traffic([&] {
      for (int i = 0; i < 3; ++i) d->MachEsJetzt();  // R/W, RS, 0x3C
    });
    // 0x00FF is still too low for register access and 0x0100 is the first base that gets it.
    EXPECT_EQ(traffic.empty(), base == 0x00FF);
    // 0x3C is 0011 1100 in binary, so bit 2 is high and bit 0 low.
    EXPECT_EQ(c.Pins[2]->GetValue(), 5.0L) << "D2 of 0x3C";
    EXPECT_EQ(c.Pins[0]->GetValue(), 0.0L);
    EXPECT_EQ(c.RSPin()->GetValue(), 0.0L);
    d->MachEsJetzt();
    EXPECT_EQ(c.EPin()->GetValue(), 5.0L);
    d->SimStop();
  }
}

TEST_F(LcdDriver, InsertsFollowTheValuePinsWhileRunningAndSamplesOtherwise) {
  Space.Add<TPrinterPortModel>(0x378);
  TLCD d;
  TInsert& number = *d.Screens[0]->Inserts.front();
  number.Kind = ikInt;
  number.Channel = 2;
  number.Digits = 3;
  auto text = std::make_unique<TInsert>();
  text->Kind = ikString;
  text->Channel = 7;
  text->Digits = 4;
  text->Row = 2;
  d.Screens[0]->Inserts.push_back(std::move(text));
  d.Analog().Pins[2]->SetValue(42);
  d.Analog().Pins[7]->Text = "hey";
  d.BaseAddress = 0x378;
  d.UpdatePorts();
  // Starting binds the inserts to their pins, and SimStop below unbinds them again, which is why
  // the same rows then show samples.
  d.SimStart();
  d.Screens[0]->BuildRows();
  EXPECT_EQ(d.Screens[0]->Rows[0].substr(0, 4), "  42");
  EXPECT_EQ(d.Screens[0]->Rows[1].substr(0, 4), " hey");
  d.SimStop();
  d.Screens[0]->BuildRows();
  EXPECT_EQ(d.Screens[0]->Rows[0].substr(0, 4), "-999");
  EXPECT_EQ(d.Screens[0]->Rows[1].substr(0, 4), "$ABB");
}

TEST_F(LcdDriver, StopDrainsTheQueueWithPausesAndClearsWhenAsked) {
  for (const bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    Space.Reset();
    TPrinterPortModel& port = Space.Add<TPrinterPortModel>(0x378);
    auto d = Started<TLCD>(0x378);
    d->ClearOnStop = clear;
    Drain(d->Control());
    // Lit before the stop, so that the backlight going off with the clear can be told from one
    // that was never on.
    d->Analog().Pins[8]->SetValue(5.0L);
    d->MachEsJetzt();  // renders: rows queued
    const std::size_t queued = d->Control().QueueLength();
    ASSERT_GT(queued, 0u);
    const std::uint64_t slept = VirtualClock->SleptMs();
    const std::int64_t elapsed = VirtualClock->ElapsedNs();
    const TLines traffic = Traffic([&] { d->SimStop(); });
    // With ClearOnStop the whole init sequence, 29 commands, is sent as well as the waiting rows.
    const std::size_t sent = queued + (clear ? kInit.size() : 0);
    EXPECT_EQ(d->Control().QueueLength(), 0u);
    // Each command is followed by a 5 ms sleep. The virtual clock counts sleeps apart from elapsed
    // time, so the next check can show that the commands' own delays, 10 ms for the first byte,
    // are not waited too.
    EXPECT_EQ(VirtualClock->SleptMs() - slept, 5u * sent);
    EXPECT_LT(VirtualClock->ElapsedNs() - elapsed, 1'000'000) << "no command waits by itself";
    // The init sequence holds 0x3C five times and the rendered rows don't contain that byte.
    EXPECT_EQ(std::count(traffic.begin(), traffic.end(), "w 378 3C"), clear ? 5 : 0);
    EXPECT_EQ((port.Control & 0x08) != 0, clear) << "the backlight goes off with the clear";
    EXPECT_FALSE(d->Running);
  }
}

TEST_F(LcdDriver, ANewComponentHasSeventeenInputsAndElevenOutputs) {
  auto host = MakeHost("TLCD");
  EXPECT_EQ(host->InputCount, 17);
  EXPECT_EQ(host->OutputCount, 11);
}

TEST_F(LcdDriver, TheQueueIsAFixedRing) {
  TLCDControlPort c;
  for (std::size_t i = 0; i < TLCDControlPort::QueueSize; ++i)
    ASSERT_TRUE(c.Enqueue(TOutputCommand::Data, static_cast<std::uint8_t>(i & 0xFF), 0));
  EXPECT_FALSE(c.Enqueue(TOutputCommand::Data, 1, 0)) << "full: refused, nothing overwritten";
  EXPECT_EQ(c.NextCommand()->Value, 0);
  // One command taken out frees exactly one slot, and the new command goes behind all older ones.
  EXPECT_TRUE(c.Enqueue(TOutputCommand::E, 7, 3));
  std::vector<TCommand> all = Drain(c);
  ASSERT_EQ(all.size(), TLCDControlPort::QueueSize);
  // The oldest remaining entry is the second one queued, and the length is QueueSize again, so the
  // refused command left no trace.
  EXPECT_EQ(all.front(), (TCommand{TOutputCommand::Data, 1, 0}));
  EXPECT_EQ(all.back(), (TCommand{TOutputCommand::E, 7, 3}));
  EXPECT_FALSE(c.NextCommand().has_value());
}

}  // namespace
}  // namespace portcards_test
