// The one-character command modules against the fake serial device: the
// DLP-IO8 channels by mode with their answers, commands and give-up, the
// DLP-IOR4 relays, the ChromoFlex frames and the BK 1856D commands and lines.
#include <QFrame>
#include <QSpinBox>

#include <cmath>

#include "SerialIoFixtures.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/modules/IO_DLP.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/hardware/Screenshots.h"

namespace {

// Drives the one-character command modules step by step: a test sets pins, calls MachEsJetzt and
// compares the bytes that Out returns with the expected commands. Replies are queued with Answer
// and picked up by a later step, so the order of step, answer and step matters. Time is virtual
// and moves through Ms or the drivers' own waiting, which makes time limits exact. Channel writes
// the raw fields of a DLP-IO8 pin without any check, so tests can also store values the dialog
// would not offer. The last two tests work on the channel dialog alone.
class SerialModulesDlp : public SerialIoTest {
 protected:
  TVirtualClockScope clock_{1'000'000};
  static void Ms(std::int64_t ms) { static_cast<TVirtualClock&>(Clock()).Advance(ms * 1'000'000); }
  static void Channel(TPin& p, int mode, int direction = 0, int sensor = 0, int unit = 0, int disabled = 0) {
    p.Mode1 = static_cast<std::uint8_t>(mode);
    p.Direction = static_cast<std::uint8_t>(direction);
    p.Extra[dlp::kSensorField] = sensor;
    p.Extra[dlp::kUnitField] = unit;
    p.Extra[dlp::kDisabledField] = disabled;
  }
};

TEST_F(SerialModulesDlp, DlpIo8ReadsEachChannelByItsMode) {
  Line();
  TDLP_IO8 d;
  TDLP_IO8Port& port = d.ChannelPort();
  // Channel 1 analog, 2 a DS18B20 in °F, 3 a digital output, 4 a DS18B20 in °C,
  // 5 disabled, 6 a digital input, 7 a DS1820 in K, 8 a mode stored out of range.
  Channel(*port.Pins[0], 0);
  Channel(*port.Pins[1], 2, 0, 2, 1);
  Channel(*port.Pins[2], 1, 1);
  Channel(*port.Pins[3], 2, 0, 2, 0);
  Channel(*port.Pins[4], 0, 0, 0, 0, 1);
  Channel(*port.Pins[5], 1);
  Channel(*port.Pins[6], 2, 1, 0, 2);
  Channel(*port.Pins[7], 9, 1, 7, 9);
  // A leftover value on the disabled channel; its step must send nothing and set the pin to 0.
  port.Pins[4]->Value = 3;
  d.SetComPort(3);
  d.SimStart();
  EXPECT_EQ(Out(), (TByteVec{'\\'}));
  EXPECT_EQ(Line().Config.BaudRate, 115200);
  // Temperature channels get a filter of length 3 at the start, analog ones none.
  EXPECT_EQ(port.Pins[1]->FilterLength(), 3);
  EXPECT_EQ(port.Pins[0]->FilterLength(), 0);
  port.Pins[2]->SetLogic(true);
  // Analog answers come high byte first: 0x03FF = 1023 is 5 V. Temperatures come low byte first:
  // 0x0191 = 401 sixteenths is 25.0625 °C, or 25.0625 * 1.8 + 32 = 77.1125 °F. The DS1820 counts
  // halves, so 0x0032 = 50 is 25 °C. A high digital input reads as 5.
  const struct {
    TByteVec Sent, Answer;
    std::size_t Pin;
    double Value;
  } channels[] = {
      {{'Z'}, {0x03, 0xFF}, 0, 5.0},
      {{'0'}, {0x91, 0x01}, 1, 77.1125},
      {{'3'}, {}, 2, 5.0},
      {{'='}, {0x91, 0x01}, 3, 25.0625},
      {{}, {}, 4, 0.0},
      {{'H'}, {0x01}, 5, 5.0},
      {{'['}, {0x32, 0x00}, 6, 25 + 273.15},
      // Mode 9, sensor 7 and unit 9 read as the last the dialog offers: a DS18B20 in K, an input.
      {{']'}, {0x20, 0x00}, 7, 2 + 273.15},
  };
  // A channel that expects an answer takes at least two steps, one to send and one to read.
  // Outputs and disabled channels are done in one, so the next step already serves the channel
  // after them.
  for (const auto& ch : channels) {
    SCOPED_TRACE(ch.Pin);
    d.MachEsJetzt();
    EXPECT_EQ(Out(), ch.Sent);
    if (!ch.Answer.empty()) {
      // One byte short of the answer: the channel waits.
      if (ch.Answer.size() == 2) {
        Answer({ch.Answer[0]});
        d.MachEsJetzt();
        EXPECT_EQ(port.Channel, static_cast<int>(ch.Pin));
        Answer({ch.Answer[1]});
      } else {
        Answer(ch.Answer);
      }
      d.MachEsJetzt();
    }
    EXPECT_NEAR(static_cast<double>(port.Pins[ch.Pin]->GetValue()), ch.Value, 1e-9);
  }
  // After the eighth channel the turn goes back to the first.
  EXPECT_EQ(port.Channel, 0);
  // The output only on a change: low sends "E" once.
  port.Pins[2]->SetLogic(false);
  // Six steps: send and read for channel 1, the same for channel 2, then E for the output and =
  // for channel 4.
  for (int i = 0; i < 3; ++i) {
    d.MachEsJetzt();
    Answer({0x00, 0x00});
    d.MachEsJetzt();
  }
  EXPECT_EQ(Out(), (TByteVec{'Z', '0', 'E', '='}));
}

TEST_F(SerialModulesDlp, DlpIo8RecordKeepsChannelsToTheDialog) {
  TDLP_IO8 source;
  // Every field but the direction is out of range. Loading brings mode 9 to 2, sensor 5 to 2 and
  // unit -3 to 0; the disabled mark 7 counts as not set. The direction falls back to input, since
  // only the digital mode has outputs.
  Channel(*source.ChannelPort().Pins[0], 9, 1, 5, -3, 7);
  Channel(*source.ChannelPort().Pins[1], 1, 1, 1, 1, 1);
  source.SetComPort(3);
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { source.writeToStream(s, w); });
  // The COM number is an integer at the end.
  EXPECT_EQ(TBytes(bytes.end() - 2, bytes.end()), Int(3));
  Line();
  TDLP_IO8 d;
  ReadBytes(bytes, [&](TStream& s, TReader& r) { d.readFromStream(s, r); });
  const TPin& a = *d.ChannelPort().Pins[0];
  EXPECT_EQ((std::array<int, 5>{a.Mode1, a.Direction, a.Extra[dlp::kSensorField], a.Extra[dlp::kUnitField],
                                a.Extra[dlp::kDisabledField]}),
            (std::array<int, 5>{2, 0, 2, 0, 0}));
  const TPin& b = *d.ChannelPort().Pins[1];
  EXPECT_EQ((std::array<int, 5>{b.Mode1, b.Direction, b.Extra[dlp::kSensorField], b.Extra[dlp::kUnitField],
                                b.Extra[dlp::kDisabledField]}),
            (std::array<int, 5>{1, 1, 1, 1, 1}));
  // Only the second channel is a digital output; it counts although it is disabled.
  EXPECT_EQ(d.NumOutputs, 1);
  EXPECT_EQ(d.ComNumber(), 3);
  // Only the table's commands go out: the temperature read of channel 1.
  d.SimStart();
  // Discards what the start itself sent, so that only the channel's command remains.
  Out();
  d.MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'9'}));
}

TEST_F(SerialModulesDlp, DlpIo8GivesUpAnAnswerAfterASecond) {
  for (const TGiveUpCase& c : GiveUpCases) {
    SCOPED_TRACE(c.Ms);
    // Each case runs on a clock of its own with its own starting point, so the waiting time is
    // also tried from different clock readings.
    TVirtualClockScope clock{1'000'000, {0, c.Start, 0, 0}};
    auto d = Started<TDLP_IO8>();
    Out();
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{'Z'}));
    // Half of a two-byte answer: the channel has to go on waiting until the time is up.
    Answer({0x01});
    Ms(c.Ms);
    d->MachEsJetzt();
    d->MachEsJetzt();
    // After the time is up, one step gives up and the next asks channel 2 with X. The half answer
    // must be gone by then, or it would be taken as the start of that channel's reply. Before
    // that, nothing is sent and the byte stays queued.
    EXPECT_EQ(Out(), c.Next ? TByteVec{'X'} : TByteVec{});
    EXPECT_EQ(d->GetComm().InQueCount(), c.Next ? 0 : 1);
    d->SimStop();
  }
}

TEST_F(SerialModulesDlp, DlpIo8DropsWhatNoAnswerHolds) {
  auto d = Started<TDLP_IO8>();
  d->MachEsJetzt();
  // About a million bytes where two are expected. One step must empty the queue and still finish
  // the channel, so that no surplus is taken for later answers.
  Answer(TByteVec(1 << 20, 0x00));
  d->MachEsJetzt();
  EXPECT_EQ(d->GetComm().InQueCount(), 0);
  EXPECT_EQ(d->ChannelPort().Channel, 1);
}

TEST_F(SerialModulesDlp, DlpIor4ExaminesOneRelayPerStep) {
  auto d = Started<TDLP_IOR4>();
  EXPECT_EQ(Line().Config.BaudRate, 9600);
  TIOPort& p = *d->Ports[0];
  SetPins(p, 0x0F);
  // The fifth step is back at the first relay, which has not changed, so nothing is sent.
  const TByteVec on[] = {{'1'}, {'2'}, {'3'}, {'4'}, {}};
  for (const auto& s : on) {
    d->MachEsJetzt();
    EXPECT_EQ(Out(), s);
  }
  SetPins(p, 0x00);
  // That fifth step has used up the first relay's turn, so the off commands start with the second
  // relay and Q for the first comes last. Eight steps make two rounds; the second finds no change.
  for (int i = 0; i < 8; ++i) d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'W', 'E', 'R', 'Q'}));
}

TEST_F(SerialModulesDlp, ChromoFlexSendsAnEscapedFrameOnAFallingClock) {
  // After 0xCA come three address bytes, two length bytes, both high byte first, then command,
  // data and two closing bytes. In the second row the text is one character with the code 0xCA,
  // which goes out as 0xCB 0x00 so that it cannot look like a frame start, yet the length stays 1.
  // In the third, the address is held to 0xFFFFFF and 0.4 is rounded to 0.
  const struct {
    Extended Adr, Cmd;
    std::string Data;
    TByteVec Line;
  } frames[] = {
      {1, 2, "A", {0xCA, 0x00, 0x00, 0x01, 0x00, 0x01, 0x02, 0x41, 0x74, 0x61}},
      {1, 2, "\xC3\x8A", {0xCA, 0x00, 0x00, 0x01, 0x00, 0x01, 0x02, 0xCB, 0x00, 0x13, 0x21}},
      {20000000, 0.4L, "", {0xCA, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x03, 0x41}},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.Data);
    // A new driver for each row, so the clock edge does not depend on the row before.
    auto d = Started<TChromoFlex>();
    TIOPort& p = d->FramePort();
    p.Pins[0]->Value = f.Adr;
    p.Pins[1]->Value = f.Cmd;
    p.Pins[2]->Text = f.Data;
    // A rising clock sends nothing, the falling one the frame; a steady clock nothing.
    p.Pins[3]->SetLogic(true);
    d->MachEsJetzt();
    EXPECT_TRUE(Out().empty());
    p.Pins[3]->SetLogic(false);
    d->MachEsJetzt();
    EXPECT_EQ(Out(), f.Line);
    d->MachEsJetzt();
    EXPECT_TRUE(Out().empty());
    d->SimStop();
  }
}

TEST_F(SerialModulesDlp, ChromoFlexCutsALongStringToTheFrame) {
  auto d = Started<TChromoFlex>();
  TChromoFlexOutPort& p = d->FramePort();
  p.Pins[2]->Text = std::string(5000, 'x');
  p.Pins[3]->SetLogic(true);
  d->MachEsJetzt();
  p.Pins[3]->SetLogic(false);
  d->MachEsJetzt();
  const TByteVec got = Out();
  ASSERT_EQ(p.FrameLength, TChromoFlexOutPort::FrameSize);
  // The length bytes give the 992 characters really sent, not the 5000 in the pin.
  EXPECT_EQ(got[4], 992 >> 8);
  EXPECT_EQ(got[5], 992 & 0xFF);
  EXPECT_EQ(std::count(got.begin(), got.end(), 'x'), 992);
}

TEST_F(SerialModulesDlp, BkControlCommandsAreThreeBytesEach) {
  auto d = Started<TBK1856D>();
  EXPECT_TRUE(Line().Dtr);
  bk1856::TControlPort& c = d->ControlPort();
  // Returns the virtual time of one step in units of 100 ms. Each command takes one such unit, so
  // the result is also the number of commands sent.
  const auto step = [&] {
    const std::int64_t before = clock_->ElapsedNs();
    d->MachEsJetzt();
    return (clock_->ElapsedNs() - before) / 100'000'000;
  };
  EXPECT_EQ(step(), 1);
  // With the pins unchanged, only the display request goes out.
  EXPECT_EQ(Out(), Text("D0\r"));
  c.Pins[1]->Value = 1;
  c.Pins[0]->Value = 3;
  c.Pins[3]->SetLogic(true);
  EXPECT_EQ(step(), 4);
  // Changed pins go out before the display request. The mode is sent one higher than the pin, so 1
  // becomes F2, while the gate goes out as it is.
  EXPECT_EQ(Out(), Text("R1\rF2\rG3\rD0\r"));
  // Out of range: limited and written back; /HOLD low sends H1.
  c.Pins[1]->Value = 7;
  c.Pins[0]->Value = -2;
  c.Pins[2]->SetLogic(true);
  d->MachEsJetzt();
  EXPECT_EQ(Out(), Text("F5\rG0\rH0\rD0\r"));
  // The mode is held to 4 at most, which is why 7 was sent as F5, and the gate to 0 at least.
  EXPECT_EQ(c.Pins[1]->Value, 4);
  EXPECT_EQ(c.Pins[0]->Value, 0);
  c.Pins[2]->SetLogic(false);
  d->MachEsJetzt();
  EXPECT_EQ(Out(), Text("H1\rD0\r"));
  c.Pins[3]->SetLogic(false);
  d->MachEsJetzt();
  EXPECT_EQ(Out(), Text("R0\rD0\r"));
}

TEST_F(SerialModulesDlp, ChromoFlexSendsNoFrameFromAValueWithoutAnInteger) {
  // Address, command: huge values go out as the limits do; values without an integer send nothing.
  const auto frame = [&](Extended adr, Extended cmd) {
    auto d = Started<TChromoFlex>();
    TIOPort& p = d->FramePort();
    p.Pins[0]->Value = adr;
    p.Pins[1]->Value = cmd;
    p.Pins[2]->Text = "A";
    p.Pins[3]->SetLogic(true);
    d->MachEsJetzt();
    p.Pins[3]->SetLogic(false);
    d->MachEsJetzt();
    const TByteVec sent = Out();
    d->SimStop();
    return sent;
  };
  // The address ends at 16777215, three full bytes, and the command at 255; both begin at 0.
  EXPECT_EQ(frame(1e300L, -1e300L), frame(16777215, 0));
  EXPECT_EQ(frame(-1e300L, 1e300L), frame(0, 255));
  for (const Extended bad : kValuesWithoutInteger) {
    SCOPED_TRACE(static_cast<double>(bad));
    // One bad value is enough to hold back the whole frame, whichever of the two pins has it.
    EXPECT_TRUE(frame(bad, 2).empty());
    EXPECT_TRUE(frame(1, bad).empty());
  }
}

TEST_F(SerialModulesDlp, BkModeOrGateWithoutAnIntegerSendsNoCommandUntilItHasOne) {
  for (const int pin : {0, 1}) {
    for (const Extended bad : kValuesWithoutInteger) {
      SCOPED_TRACE(testing::Message() << "pin " << pin << ", value " << static_cast<double>(bad));
      auto d = Started<TBK1856D>();
      bk1856::TControlPort& c = d->ControlPort();
      // Brings the driver to a known state first, so that later steps can only react to the one
      // pin changed below.
      c.Pins[1]->Value = 1;
      c.Pins[0]->Value = 3;
      c.Pins[3]->SetLogic(true);
      d->MachEsJetzt();
      EXPECT_EQ(Out(), Text("R1\rF2\rG3\rD0\r"));
      c.Pins[static_cast<std::size_t>(pin)]->Value = bad;
      d->MachEsJetzt();
      // Not even the display request goes out while the value is bad.
      EXPECT_TRUE(Out().empty());
      // The bad value stays in the pin and is not limited. NaN needs its own test because it is
      // not equal to itself.
      EXPECT_TRUE(std::isnan(bad) ? std::isnan(c.Pins[static_cast<std::size_t>(pin)]->Value)
                                  : c.Pins[static_cast<std::size_t>(pin)]->Value == bad);
      // Huge values are held to the range, as the limits are.
      c.Pins[static_cast<std::size_t>(pin)]->Value = pin == 1 ? 1e300L : -1e300L;
      d->MachEsJetzt();
      // Only the command of the changed pin is sent; the other pin still holds what went out
      // before.
      EXPECT_EQ(Out(), Text(pin == 1 ? "F5\rD0\r" : "G0\rD0\r"));
      EXPECT_EQ(c.Pins[static_cast<std::size_t>(pin)]->Value, pin == 1 ? 4 : 0);
      d->SimStop();
    }
  }
}

// The unit's prefix scales the number: 12.34567 with kHz becomes 12345.67, and 250 with mV becomes
// 0.25. The unit text is kept as four characters with its blanks.
TEST_F(SerialModulesDlp, BkDisplayLinesScaledByTheirUnit) {
  const struct {
    const char* Line;
    double Value;
    const char* Unit;
  } lines[] = {
      {"  12.34567kHz \r", 12345.67, "kHz "},
      {"   1.00000MHz \r", 1e6, "MHz "},
      {"  250.0000mV   \r", 0.25, "mV  "},
      {"   3.00000 Hz \r", 3, " Hz "},
  };
  auto d = Started<TBK1856D>();
  bk1856::TDataPort& p = d->DataPort();
  for (const auto& l : lines) {
    SCOPED_TRACE(l.Line);
    Answer(Text(l.Line));
    // Calls the data port directly, so no control commands are sent along the way.
    p.MachEsJetzt();
    // The tolerance grows with the value but never falls below 1e-9.
    EXPECT_NEAR(static_cast<double>(p.Pins[0]->Value), l.Value, 1e-9 * std::max(1.0, l.Value));
    EXPECT_EQ(p.Pins[2]->Text, l.Unit);
  }
  // A flood without a line end is dropped in bounded pieces.
  Answer(TByteVec(1 << 20, '7'));
  p.MachEsJetzt();
  EXPECT_LE(p.Line.Count, bk1856::TDataPort::MaxLine);
}

TEST_F(SerialModulesDlp, DlpIo8ChannelDialogInterlocksItsRows) {
  TDLP_IO8Port port;
  TPin& pin = *port.Pins[2];
  Channel(pin, 0, 0, 1, 2);
  TDefault_Dlg dlg;
  // Fills the rows from the pin and returns the function that later writes them back.
  const std::function<void()> store = FillDlpChannelDialog(dlg, pin);
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  const auto row = [&](const std::string& caption) -> TPropEditor& {
    for (int i = 0; i < sheet.RowCount(); ++i)
      if (sheet.Row(i)->Caption == caption) return *sheet.Row(i)->Editor;
    // A missing row is reported as a failure. The first row is returned all the same, because a
    // reference has to refer to something.
    ADD_FAILURE() << caption;
    return *sheet.Row(0)->Editor;
  };
  auto& mode = static_cast<TComboPropEditor&>(row(Translate("Modus")));
  auto& direction = static_cast<TComboPropEditor&>(row(Translate("Richtung")));
  auto& sensor = row(Translate("Sensor"));
  auto& unit = row(Translate("Einheit"));
  auto& disabled = static_cast<TCheckPropEditor&>(row(Translate("Kanal deaktivieren")));
  // Enabled rows: mode, direction, sensor, unit.
  const struct {
    int Mode;
    bool Disabled;
    std::array<bool, 4> Enabled;
  } states[] = {
      {0, false, {true, false, false, false}}, {1, false, {true, true, false, false}},
      {2, false, {true, false, true, true}},   {1, true, {false, false, false, false}},
      {2, true, {false, false, false, false}},
  };
  for (const auto& st : states) {
    SCOPED_TRACE(st.Mode);
    mode.SetItemIndex(st.Mode);
    disabled.SetChecked(st.Disabled);
    EXPECT_EQ((std::array<bool, 4>{mode.Enabled(), direction.Enabled(), sensor.Enabled(), unit.Enabled()}), st.Enabled);
  }
  // An output chosen in mode 1 goes back to input when the mode changes.
  disabled.SetChecked(false);
  mode.SetItemIndex(1);
  direction.SetItemIndex(1);
  mode.SetItemIndex(2);
  EXPECT_EQ(direction.ItemIndex(), 0);
  mode.SetItemIndex(1);
  direction.SetItemIndex(1);
  dlg.FitToRows();
  store();
  EXPECT_EQ(pin.Mode1, 1);
  EXPECT_EQ(pin.Direction, 1);
  // Sensor and unit are stored with their old values although mode 1 locks their rows, so they
  // survive a change of mode.
  EXPECT_EQ(pin.Extra[dlp::kSensorField], 1);
  EXPECT_EQ(pin.Extra[dlp::kUnitField], 2);
  EXPECT_EQ(pin.Extra[dlp::kDisabledField], 0);
}

TEST_F(SerialModulesDlp, ScreenshotOfAnOutputChannel) {
  TDLP_IO8Port port;
  TPin& pin = *port.Pins[2];
  Channel(pin, 0, 0, 1, 2);
  TDefault_Dlg dlg;
  // The returned store function is not used: the rows show an output while the pin keeps its
  // values.
  FillDlpChannelDialog(dlg, pin);
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  for (int i = 0; i < sheet.RowCount(); ++i) {
    // Mode 1 is what unlocks the direction row, so the picture shows a channel that can be set to
    // output.
    if (sheet.Row(i)->Caption == Translate("Modus")) static_cast<TComboPropEditor&>(*sheet.Row(i)->Editor).SetItemIndex(1);
    if (sheet.Row(i)->Caption == Translate("Richtung")) static_cast<TComboPropEditor&>(*sheet.Row(i)->Editor).SetItemIndex(1);
  }
  dlg.FitToRows();
  EXPECT_TRUE(SaveScreenshot(*dlg.Panel1->window(), "dlp-io8-channel.png"));
}

}  // namespace
