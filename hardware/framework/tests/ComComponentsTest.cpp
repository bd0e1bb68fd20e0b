// The generic COM components on a pseudo-terminal (what reaches the other
// end, what is read from it, cycle by cycle), the handshake-line driver and
// the control kind on the fake (a terminal has no modem lines), and the
// records of the drivers and ports.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "core/Format.h"
#include "hardware/framework/IO_Com.h"
#include "hardware/framework/IO_Com_D.h"
#include "platform/IniFiles.h"
#include "testsupport/hardware/RecordCopy.h"
#include "testsupport/hardware/SerialFixtures.h"
#include "testsupport/platform/TempDir.h"

namespace {

class ComComponents : public SerialTest {
 protected:
  // One cycle as the hardware component runs it: the inputs, then the step.
  static void Cycle(TIOInterface& d, std::initializer_list<std::pair<int, Extended>> pins = {}) {
    for (const auto& [i, v] : pins) d.SetPinValue(i, v);
    d.MachEsJetzt();
  }
  static void DataPins(TIOInterface& d, std::uint8_t b) {
    for (int n = 0; n < 8; ++n) d.SetPinValue(n, (b >> n) & 1 ? 5.0L : 0.0L);
  }
  // The send pin falls (a cycle high, a cycle low).
  static void Fall(TIOInterface& d, int pin) {
    Cycle(d, {{pin, 5.0L}});
    Cycle(d, {{pin, 0.0L}});
  }
  static Extended PinValue(TIOInterface& d, int i) { return d.Ports[0]->Pins[static_cast<std::size_t>(i)]->GetValue(); }
};

TByteVec Bytes(const std::string& s) { return TByteVec(s.begin(), s.end()); }

TEST_F(ComComponents, SendByteOnTheFallingEdgeOnly) {
  TPty pty;
  TComByteSenden d;
  ASSERT_NO_FATAL_FAILURE(StartOnPty(pty, d));
  const Extended bits[8] = {5, 0, 5, 0, 0, 0, 0, 0};
  for (int n = 0; n < 8; ++n) d.SetPinValue(n, bits[n]);
  Cycle(d, {{8, 5.0L}});
  Cycle(d, {{8, 0.0L}});
  EXPECT_EQ(pty.Expect(1), (TByteVec{0x05}));
  Cycle(d, {{8, 0.0L}});
  Cycle(d, {{8, 5.0L}});
  Cycle(d, {{8, 5.0L}});
  EXPECT_EQ(pty.Received(), (TByteVec{0x05}));
  d.SimStop();
}

// A peer that does not read: what its side of the line has taken in stays there,
// what was still on its way when the run stopped does not reach whoever reads
// the line next.
TEST_F(ComComponents, WhatALineHoldsAtTheStopIsDropped) {
  TPty pty;
  TComByteSenden d;
  ASSERT_NO_FATAL_FAILURE(StartOnPty(pty, d));
  DataPins(d, 0xA5);
  // More than a terminal's side takes in, less than the line holds before a write waits.
  constexpr int kSent = 6000;
  for (int i = 0; i < kSent; ++i) Fall(d, 8);
  int takenIn = 0;
  ASSERT_EQ(ioctl(pty.Master(), FIONREAD, &takenIn), 0);
  ASSERT_LT(takenIn, kSent) << "the peer's side took in everything: nothing was on its way";
  d.SimStop();
  // The kernel goes on moving bytes to the peer's side until the stop drops the
  // rest, so what the peer holds is counted once the stop is over.
  ASSERT_EQ(ioctl(pty.Master(), FIONREAD, &takenIn), 0);
  ASSERT_LT(takenIn, kSent) << "the peer's side took in everything: nothing was on its way";
  // Read until the line stays quiet.
  std::size_t got = 0;
  for (int round = 0; round < 50; ++round) {
    usleep(200'000);
    const std::size_t now = pty.Received().size();
    if (now == got) break;
    got = now;
  }
  EXPECT_EQ(got, static_cast<std::size_t>(takenIn)) << "of " << kSent << " bytes sent";
}

TEST_F(ComComponents, SendValueWithItsFrameCutTo30Characters) {
  TPty pty;
  TComZahlSenden d;
  EXPECT_EQ(d.SuffixText, "13 10");
  ASSERT_NO_FATAL_FAILURE(StartOnPty(pty, d));
  auto& port = dynamic_cast<TComZahlOutPort&>(*d.Ports[0]);
  const std::string text = port.Format.ValueToText(12.5);
  d.SetPinValue(0, 12.5L);
  Fall(d, 1);
  EXPECT_EQ(pty.Expect(text.size() + 2), Bytes(text + "\r\n"));
  pty.Forget();
  port.Format.Prefix = std::string(40, 'x');
  Fall(d, 1);
  EXPECT_EQ(pty.Expect(32), Bytes(std::string(30, 'x') + "\r\n"));
  d.SimStop();
}

TEST_F(ComComponents, SendSequenceChosenByThePins) {
  TPty pty;
  TComBytefolgeSenden d;
  auto& port = dynamic_cast<TComBytefolgeOutPort&>(*d.Ports[0]);
  EXPECT_EQ(port.Pins[3]->ShortName, "DS3");
  port.Sequences[256] = "\"AB\" $0D 7";
  d.PrefixText = "$02";
  d.setKonfigData();  // parses the frame
  ASSERT_NO_FATAL_FAILURE(StartOnPty(pty, d));
  DataPins(d, 255);
  Fall(d, 8);
  EXPECT_EQ(pty.Expect(7), (TByteVec{2, 'A', 'B', 0x0D, 7, 13, 10}));
  pty.Forget();
  DataPins(d, 0);  // an empty sequence: only the frame
  Fall(d, 8);
  EXPECT_EQ(pty.Expect(3), (TByteVec{2, 13, 10}));
  d.SimStop();
}

TEST_F(ComComponents, SendStringSendsTheWholeText) {
  TFakeSerialLine& line = FakeCom(4);
  TComStringSenden d;
  d.SetComPort(4);
  d.SimStart();
  const std::string text = std::string(1500, 'a') + "é";
  d.SetPinText(0, text);
  Fall(d, 1);
  TByteVec expected = Bytes(std::string(1500, 'a'));
  expected.insert(expected.end(), {0xE9, 13, 10});
  EXPECT_EQ(line.TakeOut(), expected);
  d.SimStop();
}

TEST_F(ComComponents, ReceiveValueArmsOnTheFallingClock) {
  TPty pty;
  TComZahlEmpfangen d;
  EXPECT_EQ(d.GetOutputPinShortName(0), "|CK");
  ASSERT_NO_FATAL_FAILURE(StartOnPty(pty, d));
  TCate& comm = d.GetComm();
  // Sent before the clock falls: it waits in the queue.
  pty.Send(Bytes("12.5\r"));
  ASSERT_TRUE(PollUntil([&] { return comm.InQueCount() >= 5; })) << "the bytes did not arrive";
  Cycle(d, {{0, 5.0L}});
  EXPECT_EQ(PinValue(d, 1), 0);
  EXPECT_EQ(comm.InQueCount(), 5);
  Cycle(d, {{0, 0.0L}});  // arms; nothing is read in this cycle
  EXPECT_EQ(PinValue(d, 1), 5.0L);
  EXPECT_EQ(comm.InQueCount(), 5);
  Cycle(d);
  EXPECT_EQ(PinValue(d, 0), 12.5L);
  EXPECT_EQ(PinValue(d, 1), 0);
  // A falling clock while armed changes nothing; the next value completes it.
  Fall(d, 0);
  Fall(d, 0);
  pty.Send(Bytes("-3\r"));
  ASSERT_TRUE(PollUntil([&] {
    Cycle(d);
    return PinValue(d, 1) == 0;
  })) << "no value within the cap";
  EXPECT_EQ(PinValue(d, 0), -3.0L);
  d.SimStop();
}

// A value the other end sent while no run held the port (before the first
// start, between two runs) stands on the line; the next run's first value is
// what comes after its start, whether it comes before the clock arms the port
// (it waits in the queue) or after.
TEST_F(ComComponents, ReceiveValueStartsWithoutWhatStoodOnTheLine) {
  for (const bool beforeArming : {false, true}) {
    SCOPED_TRACE(beforeArming ? "fresh value before the clock falls" : "fresh value after the clock fell");
    TPty pty;
    ASSERT_TRUE(pty.Ok());
    MapCom(5, pty.SlavePath);
    TComZahlEmpfangen d;
    d.SetComPort(5);
    for (int run = 1; run <= 3; ++run) {
      const std::string stale = std::to_string(run * 10 + 7) + "\r";
      pty.Send(Bytes(stale));
      int standing = 0;
      const auto reached = [&](std::size_t bytes) {
        return PollUntil([&] {
          return ioctl(pty.Slave(), FIONREAD, &standing) == 0 && standing >= static_cast<int>(bytes);
        });
      };
      ASSERT_TRUE(reached(stale.size())) << "run " << run << ": the bytes did not reach the line";
      d.SimStart();
      ASSERT_TRUE(d.GetComm().Connected()) << "run " << run;
      const int fresh = run * 100 + 42;
      const std::string value = std::to_string(fresh) + "\r";
      if (beforeArming) {
        pty.Send(Bytes(value));
        ASSERT_TRUE(reached(value.size())) << "run " << run << ": the value did not reach the line";
      }
      Fall(d, 0);
      Cycle(d);
      if (!beforeArming) pty.Send(Bytes(value));
      ASSERT_TRUE(PollUntil([&] {
        Cycle(d);
        return PinValue(d, 1) == 0;
      })) << "run " << run << ": no value within the cap";
      EXPECT_EQ(PinValue(d, 0), fresh) << "run " << run;
      d.SimStop();
    }
  }
}

TEST_F(ComComponents, ReceiveByteAndTextThroughTheHost) {
  TFakeSerialLine& line = FakeCom(4);
  auto host = MakeHost("TComByteEmpfangen");
  TIOInterface& d = *host->Driver;
  static_cast<TSerialInterface&>(d).SetComPort(4);
  ASSERT_EQ(host->InputCount, 1);
  EXPECT_EQ(host->Inputs[0]->Name, "|CK");
  ASSERT_EQ(host->OutputCount, 9);
  host->SimStart();
  line.Push({0xA5});
  // An open input reads high, an inverted open one low.
  host->Inputs[0]->Inverted = false;
  host->Calculate();
  host->Inputs[0]->Inverted = true;
  host->Calculate();
  EXPECT_EQ(d.GetInputValue(8), 5.0L);  // busy
  host->Calculate();
  for (int n = 0; n < 8; ++n) EXPECT_EQ(d.GetInputValue(n), (0xA5 >> n) & 1 ? 5.0L : 0.0L) << n;
  EXPECT_EQ(d.GetInputValue(8), 0);
  host->SimStop();

  TComStringEmpfangen text;
  auto& port = dynamic_cast<TComStringInPort&>(*text.Ports[0]);
  port.SyncString = "\";\"";
  text.setKonfigData();
  text.SetComPort(4);
  text.SimStart();
  line.Push(Bytes("Gr\xFC\xDF;"));
  Fall(text, 0);
  Cycle(text);
  EXPECT_EQ(port.Pins[0]->Text, "Grüß");
  text.SimStop();
}

TEST_F(ComComponents, SeparatorWithoutBytesNeverCompletes) {
  TFakeSerialLine& line = FakeCom(4);
  for (const char* sync : {"", "$00 13"}) {
    SCOPED_TRACE(sync);
    TComZahlEmpfangen d;
    auto& port = dynamic_cast<TComZahlInPort&>(*d.Ports[0]);
    port.SyncString = sync;
    d.setKonfigData();
    d.SetComPort(4);
    d.SimStart();
    Fall(d, 0);
    line.Push(TByteVec(300, '1'));
    line.Push({13, 0});
    Cycle(d);
    EXPECT_TRUE(port.Armed);
    EXPECT_EQ(PinValue(d, 1), 5.0L);
    EXPECT_EQ(d.GetComm().InQueCount(), 0);
    d.SimStop();
  }
}

TEST_F(ComComponents, ControlKindDrivesTheLinesAndSurvivesADeviceWithoutThem) {
  TFakeSerialLine& line = FakeCom(4);
  TComControl d;
  d.SetComPort(4);
  d.SimStart();
  Cycle(d, {{0, 5.0L}, {1, 0.0L}});
  line.With([](TFakeSerialLine& l) {
    EXPECT_TRUE(l.Rts);
    EXPECT_FALSE(l.Dtr);
    return 0;
  });
  line.With([](TFakeSerialLine& l) { return l.HasModemLines = false; });
  EXPECT_NO_THROW(Cycle(d, {{0, 0.0L}, {1, 5.0L}}));
  EXPECT_NO_THROW(Cycle(d));
  d.SimStop();
}

TEST_F(ComComponents, HandshakeLinesThroughTheFake) {
  TFakeSerialLine& line = FakeCom(2);
  line.Modem = serial::kCts | serial::kRing;
  TCOM_D d;
  d.BaseAddress = 2;
  d.UpdatePorts();
  d.SimStart();
  ASSERT_NE(d.Handle(), nullptr);
  // An exclusive port: a port object cannot take it meanwhile.
  TCate other;
  other.SetPort(2);
  EXPECT_FALSE(other.Connected());
  line.ClearLog();
  for (int cycle = 0; cycle < 2; ++cycle) Cycle(d, {{0, 5.0L}, {1, 0.0L}, {2, 5.0L}});
  EXPECT_EQ(line.CountOf("Escape"), 6);
  line.With([](TFakeSerialLine& l) {
    EXPECT_TRUE(l.Dtr);
    EXPECT_FALSE(l.Rts);
    EXPECT_TRUE(l.Break);
    return 0;
  });
  const Extended expected[4] = {5, 0, 5, 0};
  for (int n = 0; n < 4; ++n) EXPECT_EQ(d.GetInputValue(n), expected[n]) << n;
  d.SimStop();
  EXPECT_FALSE(line.With([](TFakeSerialLine& l) { return l.Opened; }));

  // "Kein": nothing opens and the inputs stay.
  TCOM_D none;
  none.SimStart();
  none.Ports[1]->Pins[0]->SetValue(5.0L);
  Cycle(none);
  EXPECT_EQ(none.Handle(), nullptr);
  EXPECT_EQ(none.GetInputValue(0), 5.0L);
  none.SimStop();
}

TEST_F(ComComponents, OldHandshakeRecordsAreMapped) {
  TCOM_D model;
  model.BaseAddress = 0x2F8;
  model.Ports[0]->Pins.pop_back();
  model.RebuildPinList();
  TCOM_D d;
  CopyRecord(model, d);
  EXPECT_EQ(d.BaseAddress, 2);
  ASSERT_EQ(d.Ports[0]->Pins.size(), 3u);
  EXPECT_EQ(d.Ports[0]->Pins[2]->ShortName, "TXD");
  EXPECT_EQ(d.NumOutputs, 3);
  const struct {
    std::uint16_t Stored, Com;
  } cases[] = {{0x3F8, 1}, {0x3E8, 3}, {0x2E8, 4}, {0x378, 0}, {19, 19}, {20, 20}, {99, 99}, {100, 100}, {101, 0}};
  for (const auto& c : cases) {
    model.BaseAddress = c.Stored;
    const TBytes bytes = Written([&](TStream& s, TWriter& w) { model.writeToStream(s, w); });
    ReadBytes(bytes, [&](TStream& s, TReader& r) { d.readFromStream(s, r); });
    EXPECT_EQ(d.BaseAddress, c.Com) << c.Stored;
  }
}

TEST_F(ComComponents, NumberFormatRecordsOfBothForms) {
  TComZahlOutPort model;
  const TBytes head = Written([&](TStream& s, TWriter& w) { model.TSerialDOutPort::writeToStream(s, w); });
  struct TCase {
    const char* What;
    std::uint8_t Flags;
    std::uint8_t Kind;
    int Digits, Decimals;
  } cases[] = {{"floating takes the first digits", fk::Floating, fk::Floating, 7, 2},
               {"fixed takes the second", fk::Fixed, fk::Fixed, 3, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TBytes legacy = Concat({head, Int(0), {c.Flags}, Int(7), Int(3), Int(c.Decimals)});
    TComZahlOutPort port;
    ReadBytes(legacy, [&](TStream& s, TReader& r) { port.readFromStream(s, r); });
    EXPECT_EQ(port.Format.Kind, c.Kind);
    EXPECT_EQ(port.Format.Digits, c.Digits);
    EXPECT_EQ(port.Format.Decimals, c.Decimals);
  }
  model.Format.Kind = fk::Hex;
  model.Format.Digits = 6;
  model.Format.Suffix = " V";
  const TBytes current = Written([&](TStream& s, TWriter& w) { model.writeToStream(s, w); });
  const TBytes tail = Written([&](TStream&, TWriter& w) { model.Format.WriteToStream(w); });
  EXPECT_EQ(current, Concat({head, Int(0), {1}, Int(5), Int(5), Int(255), tail}));
  TComZahlOutPort back;
  ReadBytes(current, [&](TStream& s, TReader& r) { back.readFromStream(s, r); });
  EXPECT_EQ(back.Format, model.Format);
}

// The number chosen in the connections dialog reaches the project as the
// driver's own dialog leaves it: the first save equals the save after opening.
TEST_F(ComComponents, NumberFromTheConnectionsDialogIsSavedAsOpeningLeavesIt) {
  TTempDir dir;
  TIniFile ini(dir.Path() / "HARDWARE.INI");
  ini.WriteInteger("1.C1", "COM", 7);
  for (const char* cls : {"TComByteSenden", "TComZahlEmpfangen", "TComControl"}) {
    auto host = MakeHost(cls);
    host->ReadSettings(ini, "1.C1");
    const TBytes saved = Written([&](TStream& s, TWriter& w) { host->Driver->writeToStream(s, w); });
    auto opened = MakeHost(cls);
    ReadBytes(saved, [&](TStream& s, TReader& r) { opened->Driver->readFromStream(s, r); });
    const TBytes again = Written([&](TStream& s, TWriter& w) { opened->Driver->writeToStream(s, w); });
    ASSERT_EQ(again.size(), saved.size()) << cls;
    const auto at = std::mismatch(saved.begin(), saved.end(), again.begin()).first;
    EXPECT_TRUE(at == saved.end()) << cls << ": byte " << (at - saved.begin()) << " saved as " << int(*at)
                                   << ", after opening " << int(again[static_cast<std::size_t>(at - saved.begin())]);
    EXPECT_EQ(opened->Driver->Ports[0]->BaseAddress, 7) << cls;
    ClearComPortTable();
  }
}

TEST_F(ComComponents, DriverRecordCarriesKindNumberAndLineSettings) {
  TComZahlEmpfangen model;
  model.SetComPort(3);
  model.UpdatePorts();
  model.GetComm().SetBaudRate(TBaudRate::___2400);
  model.GetComm().SetParity(TParity::Even);
  dynamic_cast<TComZahlInPort&>(*model.Ports[0]).SyncString = "$0A";
  model.PrefixText = "\"<\"";
  const TBytes record = Written([&](TStream& s, TWriter& w) { model.writeToStream(s, w); });
  ClearComPortTable();
  auto host = MakeHost("TComByteSenden");
  auto& d = static_cast<TComInterface&>(*host->Driver);
  ReadBytes(record, [&](TStream& s, TReader& r) { host->Driver->readFromStream(s, r); });
  EXPECT_EQ(d.Kind(), 4);
  EXPECT_EQ(d.ComNumber(), 3);
  EXPECT_EQ(d.GetComm().BaudRate(), TBaudRate::___2400);
  EXPECT_EQ(d.GetComm().Parity(), TParity::Even);
  EXPECT_EQ(dynamic_cast<TComZahlInPort&>(*d.Ports[0]).SyncText(), "\n");
  EXPECT_EQ(d.Prefix, (TByteVec{'<'}));
  EXPECT_EQ(d.NumOutputs, 1);
  EXPECT_EQ(Written([&](TStream& s, TWriter& w) { d.writeToStream(s, w); }), record);

  TBytes damaged = record;
  damaged[1] = 9;  // the kind
  EXPECT_THROW(ReadBytes(damaged, [&](TStream& s, TReader& r) { d.readFromStream(s, r); }), EStreamError);
}

}  // namespace
