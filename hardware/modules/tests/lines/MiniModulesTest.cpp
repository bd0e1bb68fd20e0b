// The Kolter mini modules on the shared serial port object against a model of
// their shift registers on the fake serial device.
#include "LinesFixtures.h"
#include "hardware/modules/IO_KolterUSB.h"

namespace lines_test {
namespace {

using TWrite = TMiniModuleModel::TWrite;
using Writes = std::vector<TWrite>;

// Each test drives one port or the whole driver and compares the words the model shifted in, noted
// as value and bit count, with what the pins call for.
class MiniTest : public LinesTest {
 protected:
  template <class D>
  std::unique_ptr<D> Started(TMiniModuleModel& model) {
    // Starting already pulses the lines, so the model's records are emptied afterwards and the
    // counts in the tests begin with the first step.
    auto d = OnCom<D>(model);
    model.Writes.clear();
    model.Loads = 0;
    return d;
  }
  static void Logic(TIOPort& port, std::size_t i, bool high) { port.Pins[i]->SetLogic(high); }
};

TEST_F(MiniTest, CounterReadsLowThenHighWord) {
  TMiniCounterModel m;
  m.Count = 65537;
  auto d = Started<TMini_Counter>(m);
  d->Ports[0]->MachEsJetzt();
  // 65537 is 0x10001, a 1 in both halves, so losing either word would change the result. Word 0
  // asks for the low half, 0x8000 for the high half, with one load each.
  EXPECT_EQ(m.Writes, (Writes{{0, 16}, {0x8000, 16}}));
  EXPECT_EQ(m.Loads, 2);
  EXPECT_EQ(PinValue(*d, 0), 65537.0L);
}

TEST_F(MiniTest, CounterResetOnTheFallingEdgeOnly) {
  TMiniCounterModel m;
  m.Count = 12;
  auto d = Started<TMini_Counter>(m);
  TIOPort& reset = *d->Ports[1];
  Logic(reset, 0, true);
  reset.MachEsJetzt();
  EXPECT_TRUE(m.Writes.empty());
  Logic(reset, 0, false);
  reset.MachEsJetzt();
  // The falling edge sends 0x6000 and then 0. The next step finds the pin still low and sends
  // nothing, so the size stays 2.
  EXPECT_EQ(m.Writes, (Writes{{0x6000, 16}, {0, 16}}));
  EXPECT_EQ(m.Count, 0u);
  reset.MachEsJetzt();
  EXPECT_EQ(m.Writes.size(), 2u);
}

TEST_F(MiniTest, DacWritesTheInvertedWordOnChange) {
  TMiniModuleModel m;
  auto d = Started<TMini_DAC>(m);
  TIOPort& out = *d->Ports[0];
  // +10 V at the first start after creation: word 0, as remembered from creation.
  out.Pins[0]->SetValue(10.0L);
  out.MachEsJetzt();
  EXPECT_TRUE(m.Writes.empty());
  out.Pins[0]->SetValue(-10.0L);
  out.MachEsJetzt();
  out.Pins[0]->SetValue(10.0L);
  out.MachEsJetzt();
  out.MachEsJetzt();
  // -10 V gives 65535 and +10 V gives 0; the second step at +10 V adds no word.
  EXPECT_EQ(m.Writes, (Writes{{65535, 16}, {0, 16}}));
}

TEST_F(MiniTest, OutputsWriteOnChangeFromAnAllOnesStart) {
  struct Row {
    const char* name;
    std::unique_ptr<TIOInterface> (*make)();
    std::uint16_t first;  // pins set before the first step
    Writes firstWrites;
  };
  const Row rows[] = {
      {"relays high", [] { return std::unique_ptr<TIOInterface>(new TMini_IO); }, 0x3, {{3, 2}}},
      {"relays low", [] { return std::unique_ptr<TIOInterface>(new TMini_IO); }, 0x0, {{0, 2}}},
      {"proto all high", [] { return std::unique_ptr<TIOInterface>(new TMini_Proto); }, 0xFFFF, {}},
      {"proto one low", [] { return std::unique_ptr<TIOInterface>(new TMini_Proto); }, 0xFFFE, {{0xFFFE, 16}}},
      {"opto-4 high", [] { return std::unique_ptr<TIOInterface>(new TOpto4Out); }, 0xF, {{0xF, 4}}},
  };
  for (const Row& row : rows) {
    ClearComPortTable();
    TMiniModuleModel m;
    AttachLineModel(Line(), m);
    auto d = row.make();
    static_cast<TSerialInterface&>(*d).SetComPort(3);
    d->SimStart();
    m.Writes.clear();
    TIOPort& out = *d->Ports[0];
    // The 16-bit module with all pins high matches the remembered word and stays quiet. Two relays
    // both high still send 3, so their start value is not merely ones for the pins they have.
    for (std::size_t i = 0; i < out.Pins.size(); ++i) Logic(out, i, (row.first >> i) & 1u);
    out.MachEsJetzt();
    out.MachEsJetzt();
    EXPECT_EQ(m.Writes, row.firstWrites) << row.name;
    // Flipping pin 0 changes the word in every row, so exactly one more write must follow, even
    // where the first step sent none.
    Logic(out, 0, !((row.first >> 0) & 1u));
    out.MachEsJetzt();
    EXPECT_EQ(m.Writes.size(), row.firstWrites.size() + 1) << row.name;
    d->SimStop();
  }
}

TEST_F(MiniTest, InputsReadTheirBits) {
  struct Row {
    std::unique_ptr<TIOInterface> (*make)();
    // Index of the input port: 1 where port 0 holds the outputs, 0 on the module that has inputs
    // only.
    std::size_t port;
    std::uint16_t inputs;
  };
  const Row rows[] = {
      {[] { return std::unique_ptr<TIOInterface>(new TMini_IO); }, 1, 0x2},
      {[] { return std::unique_ptr<TIOInterface>(new TMini_Proto); }, 1, 0xA55A},
      {[] { return std::unique_ptr<TIOInterface>(new TOpto4In); }, 0, 0x9},
  };
  for (const Row& row : rows) {
    ClearComPortTable();
    TMiniModuleModel m;
    m.Inputs = row.inputs;
    AttachLineModel(Line(), m);
    auto d = row.make();
    static_cast<TSerialInterface&>(*d).SetComPort(3);
    d->SimStart();
    TIOPort& in = *d->Ports[row.port];
    in.MachEsJetzt();
    EXPECT_EQ(in.GetPortWord(), row.inputs) << d->Name;
    d->SimStop();
  }
}

TEST_F(MiniTest, DriverServesOnePortPerStep) {
  TMiniModuleModel m;
  auto one = Started<TOpto4In>(m);
  for (int i = 0; i < 3; ++i) {
    one->MachEsJetzt();
    EXPECT_EQ(one->PortIndex, 0);
  }
  // Both drivers use COM 3 and the same model, so the first is stopped, destroyed and its table
  // entry cleared before the second starts.
  one->SimStop();
  one.reset();
  ClearComPortTable();
  auto two = Started<TMini_IO>(m);
  std::vector<int> served;
  for (int i = 0; i < 4; ++i) {
    two->MachEsJetzt();
    served.push_back(two->PortIndex);
  }
  // PortIndex is read after each step; with two ports it moves on and wraps, starting with 1 and
  // not 0.
  EXPECT_EQ(served, (std::vector<int>{1, 0, 1, 0}));
}

TEST_F(MiniTest, StartSetsTheLineAndResetsTheModule) {
  TMiniModuleModel m;
  AttachLineModel(Line(), m);
  TOpto4In d;
  d.SetComPort(3);
  d.SimStart();
  const auto config = Line().With([](TFakeSerialLine& l) { return l.Config; });
  EXPECT_EQ(config.BaudRate, 256000u);
  EXPECT_EQ(config.DataBits, 7);
  EXPECT_EQ(config.Parity, 0);
  EXPECT_EQ(config.StopBits, 0);
  // Codes: 9 ends the break, 6 clears DTR, 3 sets and 4 clears RTS. Three opening calls are
  // followed by eight groups, each with one RTS pulse while DTR stays low.
  std::vector<int> want{9, 6, 4};
  for (int i = 0; i < 8; ++i) want.insert(want.end(), {6, 3, 6, 4});
  EXPECT_EQ(Escapes(), want);
  // 5 ms once and 3 ms for each of the eight groups, 29 ms in all.
  EXPECT_EQ(VirtualClock->SleptMs(), 5u + 8u * 3u);
  // Setting the line up again closes the port first.
  ASSERT_TRUE(d.GetComm().Connected());
  d.SetupComm();
  EXPECT_FALSE(d.GetComm().Connected());
}

TEST_F(MiniTest, WithoutAnOpenPortNothingMoves) {
  MapCom(4, "no-such-device");
  for (int com : {0, 4}) {
    TMini_Proto d;
    d.SetComPort(com);
    d.SimStart();
    // Preset to 1 so that a read storing 0 from a dead line would show.
    for (auto& p : d.Ports[1]->Pins) p->Value = 1.0L;
    // A step serves one port, so several are needed for the input port to get its turn.
    for (int i = 0; i < 4; ++i) d.MachEsJetzt();
    for (const auto& p : d.Ports[1]->Pins) EXPECT_EQ(p->Value, 1.0L);
    d.SimStop();
  }
  EXPECT_TRUE(Line().Calls().empty());
}

}  // namespace
}  // namespace lines_test
