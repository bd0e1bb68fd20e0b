// The MIDI drivers on the fake backend: what the send ports send and when,
// the conversions of pin values, the receive queue shown one message at a
// time with its strobe, the filters, the shared devices of the administrator
// and where it hands messages, messages from another thread, the records and
// the receive driver's dialog.
#include "testsupport/core/DialogWidgets.h"
#include "testsupport/hardware/HwFixtures.h"

#include <QFrame>

#include <atomic>
#include <limits>
#include <cmath>
#include <thread>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/IO_MIDI.h"
#include "platform/IniFiles.h"
#include "platform/StringList.h"
#include "testsupport/hardware/Screenshots.h"
#include "testsupport/platform/FakeDevices.h"
#include "testsupport/platform/TempDir.h"

namespace {

using TSent = TFakeMidi::TSent;
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

// Two inputs and two outputs stand in the fake backend for each test. Drivers number devices from
// 1 and the fake from 0: a driver started with number 2 shows up in the sent list as device 1. A
// driver does nothing between calls of MachEsJetzt, so a test decides exactly which pin values a
// step sees.
class MidiDrivers : public HwTest {
 protected:
  // The device names go into the fake before the administrator is made and the lists are
  // refreshed, so that drivers and dialogs find "Keys", "Pads", "Synth" and "Drums".
  void SetUp() override {
    HwTest::SetUp();
    if (!TranslationTableExists()) BuildTranslationTable();
    TestMidi().Inputs = {"Keys", "Pads"};
    TestMidi().Outputs = {"Synth", "Drums"};
    CreateMidiAdministrator();
    RefreshMidiDeviceLists();
  }
  // Takes SetUp apart in reverse: the administrator goes while the fake still has its devices,
  // then the lists are refreshed from the reset fake, so the next test does not inherit these
  // names.
  void TearDown() override {
    FreeMidiAdministrator();
    TestMidi().Reset();
    RefreshMidiDeviceLists();
    HwTest::TearDown();
  }
  // The type comes first because the port object depends on it; pins fetched before a change of
  // type belong to another port. Giving the type that is already set keeps the port with its
  // filters, which the filter tests rely on.
  static void Start(TMIDIInterface& d, int number, int type = 0) {
    d.SetMessageType(type);
    d.BaseAddress = static_cast<std::uint16_t>(number);
    d.SimStart();
  }
  static TPin& Pin(TMIDIInterface& d, int i) { return *d.MidiPort()->Pins[static_cast<std::size_t>(i)]; }
  // Sets the pins and then makes a single step, so the driver sees all new values together and the
  // order of the list does not matter. Pins not named keep the level of the cycle before.
  static void Cycle(TMIDIInterface& d, std::initializer_list<std::pair<int, Extended>> pins = {}) {
    for (const auto& [i, v] : pins) Pin(d, i).SetValue(v);
    d.MachEsJetzt();
  }
  // Copies the log and empties it, so each check sees just what was sent since the previous call.
  static std::vector<TSent> TakeSent() {
    std::vector<TSent> s = TestMidi().Sent();
    TestMidi().ForgetSent();
    return s;
  }
  // The cast is unchecked: pass a TMIDIReceiveInterface here, as the port of a sending driver is
  // no TMidiReceivePort.
  static TMidiReceivePort& Receiver(TMIDIInterface& d) { return static_cast<TMidiReceivePort&>(*d.MidiPort()); }
};

// A message is packed with its status in the lowest byte: 0x643C92 is status 0x92 (note on,
// channel 2), note 0x3C = 60 and velocity 0x64 = 100. The note-off differs in the status alone,
// 0x82.
TEST_F(MidiDrivers, SendNoteOnChangesAndFallingClock) {
  TMIDIInterface d;
  Start(d, 1);
  enum { On, Chn, Note, Vel, Clk };
  Pin(d, Chn).SetValue(2);
  Pin(d, Note).SetValue(60);
  Pin(d, Vel).SetValue(100);
  const struct {
    Extended OnLevel, Clock;
    std::vector<TSent> Sent;
  } steps[] = {
      {5, 5, {{0, 0x643C92}}},  // rising ON/OFF
      {5, 5, {}},
      {0, 5, {{0, 0x643C82}}},  // falling ON/OFF: note off with the velocity
      {5, 5, {{0, 0x643C92}}},
      {5, 0, {{0, 0x643C92}}},  // falling clock while on
      {5, 0, {}},
  };
  // The rows build on each other, since the driver compares each step with the one before. Row two
  // repeats row one and sends nothing; row five lowers the clock from 5 to 0 and repeats the note;
  // in row six the clock stays low, so there is no edge and no message.
  for (const auto& s : steps) {
    Cycle(d, {{On, s.OnLevel}, {Clk, s.Clock}});
    EXPECT_EQ(TakeSent(), s.Sent);
  }
  d.SimStop();
}

// Halves round to the even neighbour: 63.5 gives 64, but 62.5 gives 62. The 14-bit split puts the
// upper seven bits in the high byte: 200 = 1 * 128 + 72 gives 0x0148, and 8192 = 64 * 128 gives
// 0x4000. 20000 is first held to 16383, hence 0x7F7F. NaN of either sign counts as 0.
TEST_F(MidiDrivers, PinValuesToData) {
  const struct {
    Extended X;
    int Data7, Channel, Bits14;
  } cases[] = {
      {17.3L, 17, 15, 17},       {63.5L, 64, 15, 64},  {62.5L, 62, 15, 62}, {-1, 0, 0, 0},
      {NAN, 0, 0, 0},            {200, 127, 15, 0x0148},  {8192, 127, 15, 0x4000}, {20000, 127, 15, 0x7F7F},
      {kInf, 127, 15, 0x7F7F},   {-kInf, 0, 0, 0},        {-NAN, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClampData7(c.X), c.Data7) << static_cast<double>(c.X);
    EXPECT_EQ(ClampChannel(c.X), c.Channel) << static_cast<double>(c.X);
    EXPECT_EQ(Split14Bit(c.X), c.Bits14) << static_cast<double>(c.X);
  }
  EXPECT_EQ(PackShortMessage(0x92, 0x3C, 0x64), 0x643C92u);
  // On the wire through the ports: channel 17.3, velocity 63.5; pitch 8192.
  TMIDIInterface note;
  Start(note, 2);
  // Channel 17.3 is held to 15, which makes status 0x9F, and velocity 63.5 rounds to 64. The clock
  // goes up here, which sends nothing by itself, so the one message comes from the rising ON/OFF
  // pin.
  Cycle(note, {{1, 17.3L}, {2, 60}, {3, 63.5L}, {4, 5}, {0, 5}});
  EXPECT_EQ(TakeSent(), (std::vector<TSent>{{1, PackShortMessage(0x9F, 60, 64)}}));
  TMIDIInterface pitch;
  Start(pitch, 1, 5);
  // The new pitch value alone sends the message, as the clock only rises. On the wire the low
  // seven bits go first: 8192 becomes 0x00, then 0x40.
  Cycle(pitch, {{0, 0}, {1, 8192}, {2, 5}});
  EXPECT_EQ(TakeSent(), (std::vector<TSent>{{0, PackShortMessage(0xE0, 0x00, 0x40)}}));
  note.SimStop();
  pitch.SimStop();
}

// Converting NaN or an infinity to an integer is undefined in C++, so the ports have to settle
// these values beforehand: +Inf becomes the top of the field (15, 127 or 16383), -Inf and NaN
// become 0.
TEST_F(MidiDrivers, SendPortsSendNaNAndTheInfinitiesAsTheirFieldsEnds) {
  // Every number pin holds 1 but the one named; the message goes out on a falling clock.
  const struct {
    int Type, Pin;
    Extended Value;
    std::uint32_t Message;
  } cases[] = {
      {0, 1, kInf, PackShortMessage(0x9F, 1, 1)},      {0, 1, NAN, PackShortMessage(0x90, 1, 1)},
      {0, 2, kInf, PackShortMessage(0x91, 127, 1)},    {0, 2, -kInf, PackShortMessage(0x91, 0, 1)},
      {0, 3, kInf, PackShortMessage(0x91, 1, 127)},    {0, 3, NAN, PackShortMessage(0x91, 1, 0)},
      {1, 0, -kInf, PackShortMessage(0xA0, 1, 1)},     {1, 1, kInf, PackShortMessage(0xA1, 127, 1)},
      {1, 2, NAN, PackShortMessage(0xA1, 1, 0)},       {2, 0, kInf, PackShortMessage(0xBF, 1, 1)},
      {2, 1, NAN, PackShortMessage(0xB1, 0, 1)},       {2, 2, kInf, PackShortMessage(0xB1, 1, 127)},
      {2, 2, -kInf, PackShortMessage(0xB1, 1, 0)},     {3, 0, NAN, PackShortMessage(0xC0, 1, 0)},
      {3, 1, kInf, PackShortMessage(0xC1, 127, 0)},    {4, 1, NAN, PackShortMessage(0xD1, 0, 0)},
      {4, 1, kInf, PackShortMessage(0xD1, 127, 0)},    {5, 0, kInf, PackShortMessage(0xEF, 1, 0)},
      {5, 1, kInf, PackShortMessage(0xE1, 0x7F, 0x7F)}, {5, 1, NAN, PackShortMessage(0xE1, 0, 0)},
      {5, 1, -kInf, PackShortMessage(0xE1, 0, 0)},     {13, 0, kInf, PackShortMessage(0xF3, 127, 0)},
      {13, 0, NAN, PackShortMessage(0xF3, 0, 0)},      {14, 0, kInf, PackShortMessage(0xF2, 0x7F, 0x7F)},
      {14, 0, -kInf, PackShortMessage(0xF2, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.Type << ", pin " << c.Pin << ", value " << static_cast<double>(c.Value));
    TMIDIInterface d;
    Start(d, 1, c.Type);
    // The clock is the last pin of each send port, whatever its type, so its index follows from
    // the number of pins.
    const int clock = static_cast<int>(d.MidiPort()->Pins.size()) - 1;
    // Pin 0 of the note port is the ON/OFF level, not a number. It gets 5, since a falling clock
    // repeats a note while it is on.
    for (int p = 0; p < clock; ++p) Pin(d, p).SetValue(c.Type == 0 && p == 0 ? 5 : 1);
    Cycle(d, {{c.Pin, c.Value}, {clock, 5}});
    // Setting the pins may already have sent a message because values changed. It is thrown away,
    // so the check below sees the one from the falling clock.
    TakeSent();
    Cycle(d, {{clock, 0}});
    EXPECT_EQ(TakeSent(), (std::vector<TSent>{{0, c.Message}}));
    d.SimStop();
  }
  // A value that turns into +Inf is a change of its own and goes out without a clock.
  TMIDIInterface control;
  Start(control, 1, 2);
  // Brings the port to controller 7 = 100 on channel 2 with the clock high, and forgets whatever
  // that sent.
  Cycle(control, {{0, 2}, {1, 7}, {2, 100}, {3, 5}});
  TakeSent();
  // The clock stays at 5, so the message can come just from the value going from 100 to +Inf,
  // which is sent as 127.
  Cycle(control, {{2, kInf}});
  EXPECT_EQ(TakeSent(), (std::vector<TSent>{{0, PackShortMessage(0xB2, 7, 127)}}));
  control.SimStop();
}

// 1e300 fits no integer type, so a value must be held to its field before it is converted. In the
// first row channel 1e300 becomes 15 and note -1e300 becomes 0. The song position 16383 = 127 *
// 128 + 127 is the largest that fits and passes unchanged as 0x7F, 0x7F.
TEST_F(MidiDrivers, SendPortsHoldHugeValuesToTheirFields) {
  const struct {
    int Type;
    std::vector<std::pair<int, Extended>> Pins;
    std::uint32_t Message;
  } cases[] = {
      {0, {{0, 5}, {1, 1e300L}, {2, -1e300L}, {3, 127}}, PackShortMessage(0x9F, 0, 127)},
      {2, {{0, -1e300L}, {1, 1e300L}, {2, 0}}, PackShortMessage(0xB0, 127, 0)},
      {5, {{0, 15}, {1, 1e300L}}, PackShortMessage(0xEF, 0x7F, 0x7F)},
      {14, {{0, 16383}}, PackShortMessage(0xF2, 0x7F, 0x7F)},
      {13, {{0, 1e300L}}, PackShortMessage(0xF3, 127, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    TMIDIInterface d;
    Start(d, 1, c.Type);
    const int clock = static_cast<int>(d.MidiPort()->Pins.size()) - 1;
    // The pins are set without a step between them; a step here could send a message with half of
    // the values.
    for (const auto& [p, v] : c.Pins) Pin(d, p).SetValue(v);
    Cycle(d, {{clock, 5}});
    Cycle(d, {{clock, 0}});
    const std::vector<TSent> sent = TakeSent();
    // How many messages go out is left open, since both the changed values and the falling clock
    // may send one. At least one must come, and all must carry the held values.
    EXPECT_FALSE(sent.empty());
    for (const TSent& s : sent) EXPECT_EQ(s, (TSent{0, c.Message}));
    d.SimStop();
  }
}

// The bytes are injected as the device would deliver them and read back from the pins. Two data
// bytes join with the low seven bits first: 0x00, 0x40 gives 64 * 128 = 8192, and the song
// position 0x01, 0x02 gives 2 * 128 + 1 = 257. An ON pin reads 5, and a note-on with velocity 0
// reads as off. The timing clock carries no data, so its port has nothing but the strobe.
TEST_F(MidiDrivers, ReceivedMessagesOnThePins) {
  const struct {
    int Type;
    std::vector<std::uint8_t> Bytes;
    std::vector<Extended> Pins;  // every pin but the strobe
  } cases[] = {
      {0, {0x93, 60, 100}, {5, 3, 60, 100}},
      {0, {0x83, 60, 64}, {0, 3, 60, 64}},  // a note-off with a velocity reads as off
      {0, {0x93, 60, 0}, {0, 3, 60, 0}},
      {1, {0xA1, 61, 70}, {1, 61, 70}},
      {2, {0xB4, 7, 99}, {4, 7, 99}},
      {3, {0xC5, 12}, {5, 12}},
      {4, {0xD6, 33}, {6, 33}},
      {5, {0xE0, 0x00, 0x40}, {0, 8192}},
      {14, {0xF2, 0x01, 0x02}, {257}},
      {13, {0xF3, 9}, {9}},
      {7, {0xF8}, {}},
  };
  for (const auto& c : cases) {
    TMIDIReceiveInterface d;
    Start(d, 1, c.Type);
    TestMidi().Inject(0, c.Bytes);
    // Eight steps are enough for the message to reach the pins and end while the strobe is still
    // low; it stays low for six steps per message.
    for (int i = 0; i < 8; ++i) d.MachEsJetzt();
    // Asserted rather than expected because the pin indexes below depend on it: the strobe is the
    // last pin, right after the data pins.
    ASSERT_EQ(d.MidiPort()->Pins.size(), c.Pins.size() + 1) << c.Type;
    EXPECT_FALSE(Pin(d, static_cast<int>(c.Pins.size())).GetLogic()) << c.Type << ": the strobe shows a message";
    for (std::size_t i = 0; i < c.Pins.size(); ++i) EXPECT_EQ(Pin(d, static_cast<int>(i)).GetValue(), c.Pins[i]) << c.Type;
    d.SimStop();
  }
}

// All three notes wait in the queue before the first step, so the spacing measured here is the
// port's own. The strobe is low for six steps of each message, and the next message follows twelve
// steps after the one before, which leaves the strobe high in between.
TEST_F(MidiDrivers, MessagesShowOneAtATimeWithTheStrobe) {
  TMIDIReceiveInterface d;
  Start(d, 1);
  for (int n : {60, 62, 64}) TestMidi().Inject(0, {0x90, static_cast<std::uint8_t>(n), 100});
  std::vector<int> shownAt;
  std::vector<int> lowCycles;
  int low = 0;
  // Three messages at twelve steps each take 36, so 60 steps leave room for the last low phase to
  // end.
  for (int cycle = 0; cycle < 60; ++cycle) {
    const Extended before = Pin(d, 2).GetValue();
    d.MachEsJetzt();
    const bool strobe = Pin(d, 4).GetLogic();
    if (!strobe) ++low;
    // A low phase is noted when the strobe comes back up. One still open at the end of the loop
    // would be missing from the list and fail the comparison.
    if (strobe && low) {
      lowCycles.push_back(low);
      low = 0;
    }
    // The three notes differ from each other and from the pin's starting value, so each new
    // message shows as a change of this pin.
    if (Pin(d, 2).GetValue() != before) shownAt.push_back(cycle);
  }
  ASSERT_EQ(shownAt.size(), 3u);
  EXPECT_EQ(shownAt[1] - shownAt[0], 12);
  EXPECT_EQ(shownAt[2] - shownAt[1], 12);
  EXPECT_EQ(lowCycles, (std::vector<int>{6, 6, 6}));
  d.SimStop();
}

TEST_F(MidiDrivers, FiltersTakeOnlyTheirChannelAndData) {
  TMIDIReceiveInterface d;
  Start(d, 1, 2);
  d.SimStop();
  // A filter turns its pin from something the driver shows into something it reads, so the pin
  // list is rebuilt before the filter value is set.
  d.MidiPort()->SetChannelFilter(true);
  d.RebuildPinList();
  Pin(d, 0).SetValue(3);
  d.SimStart();
  TestMidi().Inject(0, {0xB4, 7, 20});
  TestMidi().Inject(0, {0xB3, 7, 10});
  // No step has run yet, so a size of 1 shows that the filter works as messages arrive and the
  // foreign one takes no place in the queue.
  EXPECT_EQ(Receiver(d).Queue.Size(), 1u);
  for (int i = 0; i < 8; ++i) d.MachEsJetzt();
  // Value 10 belongs to the message on channel 3; the one on channel 4 carried 20.
  EXPECT_EQ(Pin(d, 2).GetValue(), 10);
  d.SimStop();
  // And the data filter: the controller number.
  d.MidiPort()->SetDataFilter(true);
  // The channel filter is still on at 3, so both messages below use channel 3 and differ in the
  // controller number, of which 8 passes.
  Pin(d, 1).SetValue(8);
  d.SimStart();
  TestMidi().Inject(0, {0xB3, 7, 30});
  TestMidi().Inject(0, {0xB3, 8, 40});
  EXPECT_EQ(Receiver(d).Queue.Size(), 1u);
  d.SimStop();
}

// A filter value is held to its field like a sent one: 40 or +Inf as a channel means 15, 300 as a
// controller means 127, and -Inf and NaN mean 0. A NaN filter therefore lets channel 0 through; it
// neither blocks everything nor switches the filter off.
TEST_F(MidiDrivers, FiltersWithoutANumberOrBeyondTheirFieldsTakeItsEnds) {
  const struct {
    bool Channel;  // else the data filter
    Extended Filter;
    std::uint8_t Taken;  // the channel or controller number that passes
  } cases[] = {{true, kInf, 15}, {true, 40, 15}, {true, -kInf, 0}, {true, NAN, 0},
               {false, kInf, 127}, {false, 300, 127}, {false, -kInf, 0}, {false, NAN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.Channel ? "channel " : "data ") << static_cast<double>(c.Filter));
    TMIDIReceiveInterface d;
    d.SetMessageType(2);
    if (c.Channel) d.MidiPort()->SetChannelFilter(true);
    else d.MidiPort()->SetDataFilter(true);
    d.RebuildPinList();
    Pin(d, c.Channel ? 0 : 1).SetValue(c.Filter);
    Start(d, 1, 2);
    // A number sure to differ from the one expected to pass. It is injected first, so if it got
    // through, it would be the first popped and fail the check.
    const std::uint8_t other = c.Taken == 0 ? 1 : 0;
    for (const std::uint8_t n : {other, c.Taken}) {
      if (c.Channel) TestMidi().Inject(0, {static_cast<std::uint8_t>(0xB0 | n), 7, 20});
      else TestMidi().Inject(0, {0xB3, n, 20});
    }
    std::uint32_t m = 0;
    ASSERT_TRUE(Receiver(d).Queue.Pop(m));
    // The channel is the low half of the status byte; the controller number is the first data
    // byte, one byte higher.
    EXPECT_EQ(c.Channel ? (m & 0x0F) : ((m >> 8) & 0x7F), c.Taken);
    EXPECT_FALSE(Receiver(d).Queue.Pop(m)) << "only one message passes";
    d.SimStop();
  }
}

// With its filter on, a pin moves from the names of GetInputPinName to those of GetOutputPinName,
// and NumOutputs counts it. The counts are read after RebuildPinList, which has to follow each
// change of a filter.
TEST_F(MidiDrivers, FilterMakesItsPinAComponentInput) {
  TMIDIReceiveInterface d;
  d.SetMessageType(2);
  EXPECT_EQ(d.NumOutputs, 0);
  d.MidiPort()->SetChannelFilter(true);
  d.RebuildPinList();
  EXPECT_EQ(d.NumOutputs, 1);
  EXPECT_EQ(d.GetOutputPinName(0), "Channel");
  d.MidiPort()->SetDataFilter(true);
  d.RebuildPinList();
  EXPECT_EQ(d.NumOutputs, 2);
  EXPECT_EQ(d.GetOutputPinName(1), "Control");
  d.MidiPort()->SetChannelFilter(false);
  d.MidiPort()->SetDataFilter(false);
  d.RebuildPinList();
  EXPECT_EQ(d.NumOutputs, 0);
  EXPECT_EQ(d.GetInputPinName(0), "Channel");
}

// Two drivers on input 1 and one on input 2 make two opens, not three: an input is opened for its
// first driver and closed when its last one stops. Each driver has a queue of its own, so one
// message on input 1 arrives in both a and b.
TEST_F(MidiDrivers, DriversOfOneDeviceShareItUntilTheLastStops) {
  TMIDIReceiveInterface a, b, other;
  Start(a, 1);
  Start(b, 1);
  Start(other, 2);
  EXPECT_EQ(TestMidi().InputOpens(), 2);
  EXPECT_EQ(TestMidi().OpenInputs(), 2);
  TestMidi().Inject(0, {0x90, 60, 1});
  TestMidi().Inject(1, {0x90, 61, 1});
  EXPECT_EQ(Receiver(a).Queue.Size(), 1u);
  EXPECT_EQ(Receiver(b).Queue.Size(), 1u);
  EXPECT_EQ(Receiver(other).Queue.Size(), 1u);
  a.SimStop();
  EXPECT_EQ(TestMidi().OpenInputs(), 2);
  TestMidi().Inject(0, {0x90, 62, 1});
  // Nothing has been taken from the queue, so the second message adds to the first: stopping a did
  // not cut b off.
  EXPECT_EQ(Receiver(b).Queue.Size(), 2u);
  b.SimStop();
  EXPECT_EQ(TestMidi().OpenInputs(), 1);
  other.SimStop();
  EXPECT_EQ(TestMidi().OpenInputs(), 0);
  EXPECT_FALSE(TestMidi().Receiving());
}

TEST_F(MidiDrivers, SysExIsDroppedAndTheNotesAroundItArrive) {
  TMIDIReceiveInterface d;
  Start(d, 1);
  // 64 KiB from the start byte 0xF0 to the end byte 0xF7, filled with 0x11. The filler is below
  // 0x80 and so plain data, with no status byte that could pass for a message of its own.
  std::vector<std::uint8_t> sysex(64 * 1024, 0x11);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  TestMidi().Inject(0, {0x90, 60, 1});
  TestMidi().Inject(0, sysex);
  TestMidi().Inject(0, {0x90, 61, 1});
  std::uint32_t m = 0;
  std::vector<std::uint32_t> got;
  while (Receiver(d).Queue.Pop(m)) got.push_back(m);
  EXPECT_EQ(got, (std::vector<std::uint32_t>{PackShortMessage(0x90, 60, 1), PackShortMessage(0x90, 61, 1)}));
  d.SimStop();
}

TEST_F(MidiDrivers, QueueHoldsTenThousandAndDropsTheRest) {
  TMIDIReceiveInterface d;
  Start(d, 1, 7);
  // No step runs while these arrive, so nothing drains the queue and the last message finds it
  // full. It is dropped, and the size stays at the capacity.
  for (int i = 0; i < 10001; ++i) TestMidi().Inject(0, {0xF8});
  EXPECT_EQ(Receiver(d).Queue.Size(), TMidiQueue::Capacity);
  d.SimStop();
  d.SimStart();  // emptied at start
  EXPECT_EQ(Receiver(d).Queue.Size(), 0u);
  d.SimStop();
}

// Inject runs on the sender's thread while this one steps, stops and frees drivers. The test
// passes if nothing crashes or hangs and no input stays open; what the queue holds is not checked,
// since it depends on timing.
TEST_F(MidiDrivers, MessagesFromAnotherThreadWhileRunningAndStopping) {
  std::atomic<bool> done{false};
  auto d = std::make_unique<TMIDIReceiveInterface>();
  Start(*d, 1);
  std::thread sender([&] {
    for (int i = 0; i < 20000 && !done.load(); ++i) TestMidi().Inject(0, {0x90, static_cast<std::uint8_t>(i & 0x7F), 1});
  });
  for (int i = 0; i < 2000; ++i) d->MachEsJetzt();
  d->SimStop();
  d.reset();  // the port goes while the sender goes on
  auto e = std::make_unique<TMIDIReceiveInterface>();
  Start(*e, 1);
  for (int i = 0; i < 200; ++i) e->MachEsJetzt();
  // There is no SimStop before this, so the destructor itself has to give the input back; the
  // count of open inputs at the end checks that.
  e.reset();  // freed while running
  // Set after both drivers are gone, so that messages can still arrive while they are being freed.
  // The sender's loop is bounded as well, so join returns in any case.
  done.store(true);
  sender.join();
  EXPECT_EQ(TestMidi().OpenInputs(), 0);
}

// Input 2 and output 1 become the route {1, 0} in the fake's numbers. The message comes out
// without a step of the driver, which has no ports and leaves the forwarding to the system.
TEST_F(MidiDrivers, ThruRoutesInsideTheSystem) {
  TMIDIThruInterface d;
  EXPECT_TRUE(d.Ports.empty());
  d.BaseAddress = 2;
  d.SecondDevice = 1;
  d.SimStart();
  EXPECT_EQ(TestMidi().Routes(), (std::vector<std::pair<int, int>>{{1, 0}}));
  TestMidi().Inject(1, {0x90, 60, 1});
  EXPECT_EQ(TakeSent(), (std::vector<TSent>{{0, PackShortMessage(0x90, 60, 1)}}));
  d.SimStop();
  EXPECT_TRUE(TestMidi().Routes().empty());
  EXPECT_EQ(TestMidi().OpenInputs(), 0);
}

// getKonfigData fills the rows from the driver, WriteBack stores the edits, and setKonfigData
// takes them over into the driver. Entries count like device numbers, with one entry ahead of the
// first device, so index 2 is "Drums".
TEST_F(MidiDrivers, ThruDialogChoosesBothDevicesAndKeepsOnesNotListed) {
  TMIDIThruInterface d;
  d.BaseAddress = 7;  // no such input here
  d.SecondDevice = 1;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  TPropScrollbox& rows = DialogSheet(*d.KonfigDlg);
  ASSERT_EQ(rows.RowCount(), 3);
  EXPECT_EQ(rows.Row(2)->Caption, "Thru to");
  auto& out = static_cast<TComboPropEditor&>(*rows.Row(2)->Editor);
  EXPECT_EQ(out.Text(), "Synth");
  out.SetItemIndex(2);
  rows.WriteBack();
  d.setKonfigData();
  // The input row was not touched, so number 7 survives although the list offers no such device.
  EXPECT_EQ(d.BaseAddress, 7);
  EXPECT_EQ(d.SecondDevice, 2);
  d.KonfigDlg.reset();
}

// Each driver writes just the directions it uses, and the Thru driver writes both. The keys are
// compared in the order in which they stand in the section.
TEST_F(MidiDrivers, SettingsKeysOfEachDriver) {
  TTempDir dir;
  TIniFile ini(dir / "HARDWARE.INI");
  TMIDIInterface send;
  TMIDIReceiveInterface receive;
  TMIDIThruInterface thru;
  send.BaseAddress = 1;
  receive.BaseAddress = 2;
  thru.BaseAddress = 3;
  thru.SecondDevice = 4;
  send.WriteSettings(ini, "1.MIDI-1");
  receive.WriteSettings(ini, "1.MIDI-2");
  thru.WriteSettings(ini, "1.MIDI-3");
  TStringList keys;
  const struct {
    const char* Section;
    std::vector<std::string> Keys;
  } cases[] = {{"1.MIDI-1", {"Name", "MIDIOUT"}}, {"1.MIDI-2", {"Name", "MIDIIN"}}, {"1.MIDI-3", {"Name", "MIDIIN", "MIDIOUT"}}};
  for (const auto& c : cases) {
    ini.ReadSection(c.Section, keys);
    std::vector<std::string> got;
    for (int i = 0; i < keys.Count(); ++i) got.push_back(keys[i]);
    EXPECT_EQ(got, c.Keys) << c.Section;
  }
  TMIDIThruInterface back;
  back.ReadSettings(ini, "1.MIDI-3");
  EXPECT_EQ(back.BaseAddress, 3);
  EXPECT_EQ(back.SecondDevice, 4);
  // Reading a section that does not exist sets the number to 0; the 3 read before does not stay.
  back.ReadSettings(ini, "9.MIDI-9");
  EXPECT_EQ(back.BaseAddress, 0);
}

TEST_F(MidiDrivers, RecordKeepsTypeNumbersAndFilters) {
  TMIDIReceiveInterface d;
  d.Name = "Mod wheel";
  d.SetMessageType(2);
  d.SecondDevice = 3;
  d.MidiPort()->SetDataFilter(true);
  d.RebuildPinList();
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); });
  TMIDIReceiveInterface back;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Name, "Mod wheel");
  EXPECT_EQ(back.MessageType, 2);
  EXPECT_EQ(back.SecondDevice, 3);
  // Reading has to build the port class of the stored type before the filters can be set on it.
  ASSERT_NE(dynamic_cast<TMidiReceiveControlChangePort*>(back.MidiPort()), nullptr);
  EXPECT_FALSE(back.MidiPort()->ChannelFilter);
  EXPECT_TRUE(back.MidiPort()->DataFilter);
  EXPECT_EQ(back.NumOutputs, 1);
  // Writing the copy again must give the same bytes, which also covers fields not compared one by
  // one above.
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { back.writeToStream(s, w); }), bytes);
}

TEST_F(MidiDrivers, OthersPortsByType) {
  const struct {
    int Type;
    const char* Send;
    const char* Receive;
    std::uint8_t Status;
  } cases[] = {{6, "Send Tune Request", "Receive Tune Request", 0xF6}, {7, "Send Timing Clock", "Receive Timing Clock", 0xF8},
               {12, "Send System Reset", "Receive System Reset", 0xFF}, {14, "Send Song Position", "Receive Song Position", 0xF2}};
  for (const auto& c : cases) {
    TMIDIInterface s;
    Start(s, 1, c.Type);
    EXPECT_EQ(s.MidiPort()->Name, c.Send);
    // Raises the clock, which is the last pin and for some types the sole one that matters. These
    // messages go out when it falls again, so nothing may be sent yet.
    Cycle(s, {{static_cast<int>(s.MidiPort()->Pins.size()) - 1, 5}});
    EXPECT_TRUE(TakeSent().empty());
    Cycle(s, {{static_cast<int>(s.MidiPort()->Pins.size()) - 1, 0}});
    const std::vector<TSent> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Message & 0xFF, c.Status);
    s.SimStop();
    TMIDIReceiveInterface r;
    r.SetMessageType(c.Type);
    EXPECT_EQ(r.MidiPort()->Name, c.Receive);
  }
}

TEST_F(MidiDrivers, ReceiveDialogShowsTheFilterRowsOfTheType) {
  // The language is chosen before the dialog is built, as the captions below are compared with
  // fixed texts.
  globals::LanguageIndex = 1;
  TMIDIReceiveInterface d;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  ASSERT_NE(d.TypeRow, nullptr);
  const struct {
    int Type;
    bool Header, Channel, Data;
    const char* DataCaption;
  } cases[] = {{2, true, true, true, "Control"}, {3, true, true, true, "Program"}, {1, true, true, true, "Note"},
               {5, true, true, false, nullptr},   {7, false, false, false, nullptr}, {0, true, true, true, "Note"}};
  for (const auto& c : cases) {
    // Choosing a type takes effect at once, before any WriteBack: MessageType and the filter rows
    // follow the list, whose index is the type number. Type 5 has a channel but no data filter,
    // and type 7 has neither, so its header is hidden too.
    d.TypeRow->SetItemIndex(c.Type);
    EXPECT_EQ(d.MessageType, c.Type);
    EXPECT_EQ(d.FilterHeader->Visible(), c.Header) << c.Type;
    EXPECT_EQ(d.ChannelFilterRow->Visible(), c.Channel) << c.Type;
    EXPECT_EQ(d.DataFilterRow->Visible(), c.Data) << c.Type;
    if (c.DataCaption) {
      EXPECT_EQ(d.DataFilterRow->Caption(), c.DataCaption);
    }
  }
  auto& devices = static_cast<TComboPropEditor&>(*DialogSheet(*d.KonfigDlg).Row(2)->Editor);
  // The two inputs of the fake and one entry ahead of them, which makes index 2 the device number
  // 2.
  EXPECT_EQ(devices.ItemCount(), 3);
  devices.SetItemIndex(2);
  d.TypeRow->SetItemIndex(2);
  d.ChannelFilterRow->SetChecked(true);
  d.KonfigDlg->FitToRows();
  DialogSheet(*d.KonfigDlg).WriteBack();
  d.setKonfigData();
  EXPECT_EQ(d.BaseAddress, 2);
  EXPECT_TRUE(d.MidiPort()->ChannelFilter);
  // The test does not rebuild the pin list itself, so setKonfigData has to do it for the channel
  // pin to be counted.
  EXPECT_EQ(d.NumOutputs, 1);
  d.KonfigDlg.reset();
}

TEST_F(MidiDrivers, ScreenshotOfTheReceiveDialogFilteringControlsOfAChannel) {
  globals::LanguageIndex = 1;
  TMIDIReceiveInterface d;
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  static_cast<TComboPropEditor&>(*DialogSheet(*d.KonfigDlg).Row(2)->Editor).SetItemIndex(2);
  d.TypeRow->SetItemIndex(2);
  d.ChannelFilterRow->SetChecked(true);
  // Choosing the type shows or hides rows, so the dialog is fitted to them before its picture is
  // taken.
  d.KonfigDlg->FitToRows();
  EXPECT_TRUE(SaveScreenshot(DialogWindow(*d.KonfigDlg), "midi-in-dialog.png"));
  d.KonfigDlg.reset();
}

}  // namespace
