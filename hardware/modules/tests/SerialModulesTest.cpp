// The byte-protocol modules of other makers against the fake serial device:
// every frame in both directions, the command cycles and turn rules, the
// bounded buffers under a flood and the answers given up on the virtual clock.
#include <typeinfo>

#include "SerialIoFixtures.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/modules/IO_SerialModules.h"
#include "testsupport/hardware/HwFixtures.h"
#include "testsupport/core/DialogWidgets.h"

namespace {

class SerialModules : public SerialIoTest {
 protected:
  TVirtualClockScope clock_{1'000'000};
  // Moves the millisecond tick of the clock installed last.
  static void Ms(std::int64_t ms) { static_cast<TVirtualClock&>(Clock()).Advance(ms * 1'000'000); }
};

TEST_F(SerialModules, AD210CyclesPwmAndBothInputs) {
  auto d = Started<TAD210>();
  EXPECT_EQ(Line().Config.BaudRate, 38400);
  const struct {
    Extended Pwm;
    std::uint8_t Sent;
  } pwm[] = {{300, 255},
             {-3, 0},
             {100.5L, 100},
             {255, 255},
             {0, 0},
             {1e300L, 255},
             {-1e300L, 0},
             // Not a number sends 0; the infinities go as the ends they lie beyond.
             {kValuesWithoutInteger[0], 0},
             {kValuesWithoutInteger[1], 255},
             {kValuesWithoutInteger[2], 0}};
  for (const auto& p : pwm) {
    SCOPED_TRACE(static_cast<double>(p.Pwm));
    d->PwmPort().Pins[0]->Value = p.Pwm;
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{'@', p.Sent}));
    // ":" then ";", each answered by two bytes over two steps.
    for (const auto& [cmd, pin] : {std::pair{':', 0}, std::pair{';', 1}}) {
      d->MachEsJetzt();
      EXPECT_EQ(Out(), (TByteVec{static_cast<std::uint8_t>(cmd)}));
      Answer({0x01, 0x2C});
      d->MachEsJetzt();
      EXPECT_EQ(d->Buffer.Count, 1u);
      d->MachEsJetzt();
      EXPECT_NEAR(static_cast<double>(d->AnalogPort().Pins[pin]->Value), 9.0, 1e-12);
      d->AnalogPort().Pins[pin]->Value = 0;
      EXPECT_TRUE(Out().empty());
    }
  }
}

// A class built on the AD210 reads the two inputs only and offers no request delay.
class TAD210Reader : public TAD210 {};

TEST_F(SerialModules, AD210PwmAndDelayBelongToTheExactClassOnly) {
  Line();
  TAD210Reader d;
  d.SetComPort(3);
  d.SimStart();
  const TByteVec cycle[] = {{'@', 0}, {':'}, {';'}, {':'}};
  for (const auto& sent : cycle) {
    d.MachEsJetzt();
    EXPECT_EQ(Out(), sent);
    Answer({0x00, 0x01});
    d.MachEsJetzt();
    d.MachEsJetzt();
  }
  d.KonfigDlg = d.CreateKonfigDialog();
  d.getKonfigData();
  EXPECT_EQ(DialogSheet(*d.KonfigDlg).RowCount(), 1);
  d.SimStop();
}

TEST_F(SerialModules, AD210RequestDelayCountsOnTheTickAcrossItsWrap) {
  TVirtualClockScope nearWrap{1'000'000, {0, 0xFFFFFF00u, 0, 0}};
  Line();
  TAD210 d;
  d.RequestDelay = 300;
  d.SetComPort(3);
  d.SimStart();
  d.MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'@', 0}));
  // The tick wraps within the delay: the interval starts again there.
  const struct {
    std::int64_t After;
    bool Sends;
  } steps[] = {{200, false}, {99, false}, {299, false}, {1, true}};
  for (const auto& s : steps) {
    Ms(s.After);
    d.MachEsJetzt();
    EXPECT_EQ(!Out().empty(), s.Sends) << s.After;
  }
  EXPECT_TRUE(d.Awaiting);
}

TEST_F(SerialModules, AnswersAwaitedTooLongAreGivenUpOnTheTick) {
  for (const TGiveUpCase& c : GiveUpCases) {
    SCOPED_TRACE(c.Ms);
    TVirtualClockScope clock{1'000'000, {0, c.Start, 0, 0}};
    auto d = Started<TAD210>();
    d->MachEsJetzt();
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{'@', 0, ':'}));
    Answer({0x01});
    d->MachEsJetzt();
    Ms(c.Ms);
    d->MachEsJetzt();
    d->MachEsJetzt();
    EXPECT_EQ(Out(), c.Next ? TByteVec{';'} : TByteVec{});
    EXPECT_EQ(d->Buffer.Count, c.Next ? 0u : 1u);
    d->SimStop();
  }
}

// A module that answers 9.00 V for A1 and 3.00 V for A2; told to, it holds one answer back
// and sends it just ahead of the next one, as a module that was busy would.
struct TAD210Module {
  bool HoldNext = false;
  TByteVec Held;
  bool PwmNext = false;
  void Attach(TFakeSerialLine& line) {
    line.Responder = [this](TFakeSerialLine& l, const std::uint8_t* data, int n) {
      for (int i = 0; i < n; ++i) {
        const std::uint8_t b = data[i];
        if (PwmNext || b == '@') {
          PwmNext = !PwmNext;
          continue;
        }
        const TByteVec answer = b == ':' ? TByteVec{0x01, 0x2C} : TByteVec{0x00, 0x64};
        l.In.insert(l.In.end(), Held.begin(), Held.end());
        Held.clear();
        if (HoldNext) Held = answer;
        else l.In.insert(l.In.end(), answer.begin(), answer.end());
        HoldNext = false;
      }
    };
  }
};

// A late answer costs one reading at most, and a slow step (the answer came in time, the
// step that reads it comes 1.2 s later) none: the two inputs never change places.
TEST_F(SerialModules, AD210ReadingsStayInStepAfterALateAnswerOrASlowStep) {
  for (const bool late : {true, false}) {
    SCOPED_TRACE(late ? "an answer over a second late" : "a step 1.2 s after the last");
    TAD210Module module;
    module.Attach(Line());
    auto d = Started<TAD210>();
    std::vector<std::string> wrong;
    // Each step: the pins marked unread, the step, then what it read.
    auto steps = [&](int count, std::int64_t ms) {
      for (int i = 0; i < count; ++i) {
        for (TPin* p : {d->AnalogPort().Pins[0].get(), d->AnalogPort().Pins[1].get()}) p->Value = -1;
        Ms(ms);
        d->MachEsJetzt();
        for (const auto& [pin, volts] : {std::pair{0, 9.0}, std::pair{1, 3.0}}) {
          const double v = static_cast<double>(d->AnalogPort().Pins[static_cast<std::size_t>(pin)]->Value);
          if (v != -1 && std::fabs(v - volts) > 1e-9) wrong.push_back("A" + std::to_string(pin + 1) + "=" + std::to_string(v));
        }
      }
    };
    steps(20, 1);
    ASSERT_TRUE(wrong.empty());
    if (late) {
      // The next request is ":" (after the PWM, or wherever the cycle stands).
      module.HoldNext = true;
      steps(120, 10);
    } else {
      // Up to a request, answered at once; the step that reads it comes 1.2 s later.
      for (int i = 0; i < 7 && !d->Awaiting; ++i) steps(1, 1);
      ASSERT_TRUE(d->Awaiting);
      steps(1, 1200);
    }
    steps(60, 1);
    EXPECT_LE(wrong.size(), late ? 1u : 0u) << testing::PrintToString(wrong);
    const std::size_t before = wrong.size();
    steps(60, 1);
    EXPECT_EQ(wrong.size(), before) << "later readings: " << testing::PrintToString(wrong);
    d->SimStop();
    Line().Responder = nullptr;
  }
}

TEST_F(SerialModules, AddressedOutputModulesSendChangesOnly) {
  {
    auto d = Started<TWR64>();
    d->Device = 3;
    d->Group = 2;
    EXPECT_EQ(Line().Config.BaudRate, 9600);
    SetPins(*d->Ports[0], 0x81);
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{3, 2, 0x81}));
    d->MachEsJetzt();
    EXPECT_TRUE(Out().empty());
    // A new start sends the same pattern again.
    d->SimStop();
    d->SimStart();
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{3, 2, 0x81}));
    d->SimStop();
  }
  {
    auto d = Started<TRelInt>();
    EXPECT_EQ(Line().Config.StopBits, 2);
    SetPins(*d->Ports[0], 0x03);
    d->MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{0x1B, 1, 0x40, 0x03, 0x00}));
    d->MachEsJetzt();
    EXPECT_TRUE(Out().empty());
  }
}

TEST_F(SerialModules, RD30TakesItsStartSnapshotThenEventBytes) {
  bool runningAtRequest = true;
  TRD30* driver = nullptr;
  Line().Responder = [&](TFakeSerialLine& line, const std::uint8_t* data, int n) {
    if (n == 1 && data[0] == 0x23) {
      runningAtRequest = driver->Running;
      line.In.insert(line.In.end(), {0x05, 0x00, 0x00, 0xE0});
    }
  };
  TRD30 d;
  driver = &d;
  d.SetComPort(3);
  d.SimStart();
  EXPECT_FALSE(runningAtRequest);
  EXPECT_TRUE(d.Running);
  EXPECT_EQ(Out(), (TByteVec{0x20, 0x21, 0x22, 0x23}));
  // Bits 29 and 30 of the word: the top bits of the last byte are not inputs.
  EXPECT_EQ(d.Ports[0]->GetPortBits(), 0x20000005u);
  const struct {
    std::uint8_t Byte;
    std::size_t Pin;
    bool Level;
  } events[] = {{0x85, 4, true}, {0x45, 4, false}, {0x9E, 29, true}, {0x41, 0, false}};
  for (const auto& e : events) {
    Answer({e.Byte});
    d.MachEsJetzt();
    EXPECT_EQ(d.Ports[0]->Pins[e.Pin]->GetLogic(), e.Level) << int(e.Byte);
  }
  // Numbers outside 1..30 and bytes without a direction change nothing.
  const std::uint32_t before = d.Ports[0]->GetPortBits();
  Answer({0x80, 0x9F, 0x05, 0x3F, 0xC0});
  d.MachEsJetzt();
  EXPECT_EQ(d.Ports[0]->GetPortBits(), before);
}

TEST_F(SerialModules, IR365DecodesFourteenNibbleFramesOnly) {
  auto d = Started<TIR365RF>();
  EXPECT_EQ(Line().Config.BaudRate, 2400);
  TIR365RFPort& p = d->DataPort();
  const TByteVec frame{0x00, 0x01, 0x00, 0x00, 0x0E, 0x0B, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xE0};
  Answer(frame);
  d->MachEsJetzt();
  EXPECT_NEAR(static_cast<double>(p.Pins[0]->Value), -23.5, 1e-12);
  EXPECT_EQ(p.Pins[1]->Value, 0);
  EXPECT_EQ(p.Pins[2]->Value, 1);
  // Nibble 9 with bit 2: degrees Fahrenheit flagged, sign bit clear.
  TByteVec f = frame;
  f[9] = 0x04;
  f[1] = 0x07;
  const struct {
    TByteVec Bytes;
    double T, CF, Mode;
  } cases[] = {
      {f, 23.5, 5.0, 7},
      // A frame too long is dropped whole; the next one counts.
      {[&] {
         TByteVec longer{0x01};
         longer.insert(longer.end(), frame.begin(), frame.end());
         return longer;
       }(),
       23.5, 5.0, 7},
      // Too short: an 0xE0 after fewer than 14 nibbles is only a nibble.
      {TByteVec{0x05, 0xE0}, 23.5, 5.0, 7},
  };
  for (const auto& c : cases) {
    Answer(c.Bytes);
    d->MachEsJetzt();
    EXPECT_NEAR(static_cast<double>(p.Pins[0]->Value), c.T, 1e-12);
    EXPECT_EQ(p.Pins[1]->Value, c.CF);
    EXPECT_EQ(p.Pins[2]->Value, c.Mode);
  }
}

TEST_F(SerialModules, SLA1FramesWithEscapedBytes) {
  auto d = Started<TELV_SLA1>();
  EXPECT_EQ(Line().Config.BaudRate, 9600);
  EXPECT_TRUE(Line().Dtr);
  const struct {
    TByteVec Bytes;
    std::size_t Pin;
    double Value;
  } cases[] = {
      {{0x02, 0x01, 0, 0, 0x10, 0x10, 0x27, 0x00, 0x00, 0x03}, 1, 100.0},
      // An escaped DLE then an escaped ETX: both data, the frame ends at the last ETX.
      {{0x02, 0x02, 0, 0, 0x10, 0x10, 0x10, 0x03, 0x00, 0x00, 0x03}, 2, 0x0310 / 100.0},
      // Channel 3 is an ETX: escaped too.
      {{0x02, 0x10, 0x03, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF, 0x03}, 3, -1.0},
      {{0x02, 0x00, 0, 0, 0x64, 0x00, 0x00, 0x00, 0x03}, 0, 1.0},
  };
  for (const auto& c : cases) {
    // Split anywhere: the escape state survives between steps.
    const auto half = static_cast<std::ptrdiff_t>(c.Bytes.size() / 2 + 1);
    Answer(TByteVec(c.Bytes.begin(), c.Bytes.begin() + half));
    d->MachEsJetzt();
    Answer(TByteVec(c.Bytes.begin() + half, c.Bytes.end()));
    d->MachEsJetzt();
    EXPECT_NEAR(static_cast<double>(d->InPort().Pins[c.Pin]->Value), c.Value, 1e-12) << c.Pin;
  }
  // Frames of other channels, without STX or too short change nothing.
  for (auto& p : d->InPort().Pins) p->Value = 7;
  Answer({0x02, 0x04, 0, 0, 1, 0, 0, 0, 0x03, 0x05, 0x01, 0, 0, 1, 0, 0, 0, 0x03, 0x02, 0x01, 0x03});
  d->MachEsJetzt();
  for (auto& p : d->InPort().Pins) EXPECT_EQ(p->Value, 7);
}

TEST_F(SerialModules, HTronicOutputsOnlyBetweenAnalogAnswers) {
  auto d = Started<THTronic_BT_Modul>();
  EXPECT_EQ(d->GetComm().ReadTimeout, 3000);
  THTronic_BT_ModulDOutPort& o = *d->OutPort();
  // The output port complements its last byte at the start: all low goes out first.
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'c', '1', '9', 0x00, 0xFF}));
  d->MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  Answer({1, 2, 3, 4, 5, 6});
  d->MachEsJetzt();
  EXPECT_FALSE(o.Awaiting);
  EXPECT_EQ(Out(), (TByteVec{'c', '0', '9'}));
  // A changed output waits while the analog answer is due.
  SetPins(o, 0x5A);
  d->MachEsJetzt();
  EXPECT_TRUE(Out().empty());
  TByteVec answer;
  for (int k = 0; k < 8; ++k) answer.insert(answer.end(), {static_cast<std::uint8_t>(0xF0 + k), 0x10});
  answer.push_back(0x99);
  Answer(answer);
  d->MachEsJetzt();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(d->AnalogPort().Pins[k]->GetRaw(), k * 256 + 0x10);
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'c', '1', '9', 0x5A, 0xA5}));
  // Silence for more than 5 s restarts the interface, and the poll goes out anew.
  Answer({0, 0, 0, 0, 0, 0});
  d->MachEsJetzt();
  d->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'c', '0', '9'}));
  Ms(5000);
  d->MachEsJetzt();
  EXPECT_EQ(d->Restarts, 0);
  Ms(1);
  const std::uint64_t slept = clock_->SleptMs();
  d->MachEsJetzt();
  EXPECT_EQ(d->Restarts, 1);
  EXPECT_EQ(clock_->SleptMs() - slept, 100u);
  EXPECT_TRUE(d->Running);
  EXPECT_FALSE(d->AnalogPort().TimedOut);
}

TEST_F(SerialModules, HTronicModelsWithoutOutputsOrWithWatchdog) {
  auto hb627 = Started<THTronic_HB627>();
  EXPECT_EQ(hb627->Ports.size(), 1u);
  EXPECT_EQ(hb627->OutPort(), nullptr);
  hb627->MachEsJetzt();
  EXPECT_EQ(Out(), (TByteVec{'c', '0', '9'}));
  hb627->SimStop();
  for (bool watchdog : {true, false}) {
    Line();
    THTronic_HB628 d;
    d.Watchdog = watchdog;
    d.SetComPort(3);
    d.SimStart();
    EXPECT_EQ(Out(), (TByteVec{'c', '1', '0', static_cast<std::uint8_t>(watchdog ? '1' : '0')}));
    // The acknowledge comes first; then the poll, and the outputs after its answer.
    d.MachEsJetzt();
    EXPECT_TRUE(Out().empty());
    Answer({0, 0, 0, 0, 0, 0});
    d.MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{'c', '0', '9'}));
    Answer(TByteVec(17, 0));
    d.MachEsJetzt();
    d.MachEsJetzt();
    EXPECT_EQ(Out(), (TByteVec{'c', '1', '9', 0x00, 0xFF}));
    d.SimStop();
  }
}

TEST_F(SerialModules, FloodsStayInBoundedBuffers) {
  const TByteVec flood(1 << 20, 0x55);
  {
    auto d = Started<TIR365RF>();
    Answer(flood);
    d->MachEsJetzt();
    // At most 101 bytes a step; the rest waits.
    EXPECT_EQ(d->GetComm().InQueCount(), (1 << 20) - TIR365RFPort::MaxPerStep);
    EXPECT_EQ(d->DataPort().Nibbles.Count, d->DataPort().Nibbles.Bytes.size());
    d->SimStop();
  }
  {
    auto d = Started<TELV_SLA1>();
    Answer(flood);
    d->MachEsJetzt();
    EXPECT_EQ(d->InPort().Frame.Count, d->InPort().Frame.Bytes.size());
    // The frame after the flood still needs its own STX.
    Answer({0x03, 0x02, 0x00, 0, 0, 0x64, 0, 0, 0, 0x03});
    d->MachEsJetzt();
    EXPECT_EQ(d->InPort().Pins[0]->Value, 1);
    d->SimStop();
  }
  {
    auto d = Started<THTronic_HB627>();
    d->MachEsJetzt();
    Answer(flood);
    d->MachEsJetzt();
    EXPECT_EQ(d->AnalogPort().Buffer.Count, 0u);
    EXPECT_EQ(d->GetComm().InQueCount(), (1 << 20) - 17);
    d->SimStop();
  }
}

TEST_F(SerialModules, RecordsKeepSettingsWithinTheirRows) {
  // A record with values beyond the rows reads back clamped.
  const struct {
    const char* Class;
    std::vector<std::int32_t> Stored, Read;
  } cases[] = {
      {"TAD210", {9999}, {5300}},    {"TAD210", {-1}, {0}}, {"TWR64", {0, 9}, {1, 8}},
      {"TWR64", {300, 3}, {255, 3}}, {"TRelInt", {0}, {1}}, {"TRelInt", {256}, {255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    auto d = std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(c.Class).release()));
    ASSERT_TRUE(d);
    static_cast<TSerialInterface&>(*d).SetComPort(4);
    TBytes bytes = Written([&](TStream& s, TWriter& w) { d->writeToStream(s, w); });
    // The integers follow the COM byte at the end.
    // The defaults each take two bytes.
    bytes.resize(bytes.size() - 2 * c.Stored.size());
    EXPECT_EQ(bytes.back(), 4);
    for (std::int32_t v : c.Stored) {
      const TBytes i = Int(v);
      bytes.insert(bytes.end(), i.begin(), i.end());
    }
    auto r = std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(c.Class).release()));
    ReadBytes(bytes, [&](TStream& s, TReader& rd) { r->readFromStream(s, rd); });
    std::vector<std::int32_t> got;
    if (auto* a = dynamic_cast<TAD210*>(r.get())) got = {a->RequestDelay};
    if (auto* w = dynamic_cast<TWR64*>(r.get())) got = {w->Device, w->Group};
    if (auto* e = dynamic_cast<TRelInt*>(r.get())) got = {e->Device};
    EXPECT_EQ(got, c.Read);
    EXPECT_EQ(static_cast<TSerialInterface&>(*r).ComNumber(), 4);
  }
  // The watchdog flag round-trips.
  THTronic_HB628 on;
  on.Watchdog = true;
  const TBytes bytes = Written([&](TStream& s, TWriter& w) { on.writeToStream(s, w); });
  THTronic_HB628 back;
  ReadBytes(bytes, [&](TStream& s, TReader& rd) { back.readFromStream(s, rd); });
  EXPECT_TRUE(back.Watchdog);
}

TEST_F(SerialModules, DialogRowsFollowTheSerialRows) {
  const struct {
    const char* Class;
    std::vector<std::string> Rows;
  } cases[] = {
      {"TAD210", {"COM", Translate("Optionen"), "Request Delay [ms] "}},
      {"TWR64", {"COM", Translate("Adresse"), Translate("Gerät"), Translate("Gruppe")}},
      {"TRelInt", {"COM", Translate("Adresse"), Translate("Gerät")}},
      {"THTronic_HB628", {"COM", "Watchdog [3s]"}},
      {"TELV_SLA1", {"BAUDRATE => 9600", "COM"}},
      {"TRD30", {"COM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Class);
    auto d = std::unique_ptr<TIOInterface>(static_cast<TIOInterface*>(ClassRegistry().CreateObject(c.Class).release()));
    d->KonfigDlg = d->CreateKonfigDialog();
    d->getKonfigData();
    std::vector<std::string> rows;
    TPropScrollbox& sheet = DialogSheet(*d->KonfigDlg);
    for (int i = 0; i < sheet.RowCount(); ++i) rows.push_back(sheet.Row(i)->Caption);
    EXPECT_EQ(rows, c.Rows);
  }
}

}  // namespace
