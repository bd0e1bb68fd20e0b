// The serial port object: on a pseudo-terminal pair for what a terminal
// shows (bytes both ways, line settings in its termios), on the fake for the
// event thread, the time-outs and the lines a terminal does not have.
#include <QCoreApplication>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/SerialLine.h"
#include "testsupport/hardware/SerialFixtures.h"

namespace {

// Checks how a serial port object opens, moves bytes, reports events and closes, against either a
// real terminal pair or a scripted fake line. A test takes a TPty with OpenOnPty, or a fake from
// FakeCom that SetPort(3) then opens, and compares return values with what the other end saw.
// Received bytes are noticed by the port's event thread, but the handlers run on the main thread,
// so a test must let events run, as with PollUntil or Round, before it expects one. The fake is
// shared with that thread, and its state is mostly read through With or its logs.
class ComPort : public SerialTest {};

TEST_F(ComPort, WritesAndReceivesOnAPseudoTerminal) {
  TPty pty;
  TCate comm;
  ASSERT_NO_FATAL_FAILURE(OpenOnPty(pty, comm));
  EXPECT_TRUE(comm.HasEventThread());
  EXPECT_EQ(comm.Write("ABC", 3), 3);
  EXPECT_EQ(pty.Expect(3), (TByteVec{'A', 'B', 'C'}));

  int count = 0;
  bool onMainThread = false;
  comm.OnRxChar = [&](TCustomComm&, int n) {
    count = n;
    onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  };
  pty.Send({1, 2, 3});
  ASSERT_TRUE(PollUntil([&] { return count != 0; })) << "no OnRxChar within the cap";
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(onMainThread);
  std::uint8_t buf[8] = {};
  // Asking for 8 returns the 3 bytes that are queued instead of waiting for more, and an empty
  // queue gives 0, not an error.
  EXPECT_EQ(comm.Read(buf, 8), 3);
  EXPECT_EQ(buf[2], 3);
  EXPECT_EQ(comm.Read(buf, 8), 0);
}

TEST_F(ComPort, LineSettingsReachTheTerminal) {
  TPty pty;
  TCate comm;
  ASSERT_NO_FATAL_FAILURE(OpenOnPty(pty, comm));
  comm.SetParity(TParity::Even);
  EXPECT_EQ(comm.Dcb().Parity, 2);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  // VMIN and VTIME both 0 make a terminal read return at once, even with nothing to deliver; any
  // other pair could block the reader.
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(t.c_cc[VSTART], 17);
  EXPECT_FALSE(t.c_lflag & ICANON);

  // termios has no B constant for 56000, so the rate is read back as a plain number and not with
  // cfgetospeed.
  comm.SetBaudRate(TBaudRate::__56000);
  unsigned in = 0, out = 0;
  ASSERT_EQ(serial::GetAnyBaud(pty.Slave(), in, out), 0);
  EXPECT_EQ(out, 56000u);
  // A pseudo-terminal keeps neither parity nor data size: the flags themselves.
  struct TCase {
    // Set must be present and Clear absent. Parity counts 0 none, 1 odd, 2 even, 3 mark, 4 space;
    // CMSPAR turns odd into mark and even into space. Stop bits 1 and 2 both end up as CSTOPB.
    int DataBits, Parity, StopBits;
    tcflag_t Set, Clear;
  } cases[] = {
      {8, 2, 0, CS8 | PARENB, PARODD | CMSPAR | CSTOPB},
      {8, 1, 0, CS8 | PARENB | PARODD, CMSPAR},
      {7, 3, 1, CS7 | PARENB | PARODD | CMSPAR | CSTOPB, 0},
      {5, 4, 2, CS5 | PARENB | CMSPAR | CSTOPB, PARODD},
      {8, 0, 0, CS8, PARENB | PARODD | CMSPAR},
  };
  for (const TCase& c : cases) {
    TSerialLineConfig config;
    config.DataBits = c.DataBits;
    config.Parity = c.Parity;
    config.StopBits = c.StopBits;
    // The starting flags hold leftovers that a function which only adds bits would keep: the 8, 2,
    // 0 row must lose PARODD and CSTOPB.
    const std::uint32_t flags = serial::LineCflag(config, PARENB | PARODD | CSTOPB | CS6);
    // CSIZE is in the mask because CS5 is zero: without it, a leftover CS6 would pass unnoticed in
    // the row with 5 data bits.
    EXPECT_EQ(flags & (c.Set | CSIZE), c.Set) << c.DataBits << c.Parity << c.StopBits;
    EXPECT_EQ(flags & c.Clear, 0u) << c.DataBits << c.Parity << c.StopBits;
  }

  try {
    comm.SetDatabits(TDataBits::_4);
    ADD_FAILURE() << "4 data bits were taken";
  } catch (const ECommError& e) {
    EXPECT_STREQ(e.what(), "Error updating DataControlBlock (Error: 22) ");
    // 22 is EINVAL. The trailing blank in the text belongs to the message.
    EXPECT_EQ(e.ErrorCode, 22);
  }
}

TEST_F(ComPort, QueueSizesChangeOnlyWhileClosed) {
  TPty pty;
  TCate comm;
  comm.SetReadBufferSize(16000);
  ASSERT_NO_FATAL_FAILURE(OpenOnPty(pty, comm));
  // Both flow control limits follow the read buffer as a quarter of it: 16000 / 4 = 4000.
  EXPECT_EQ(comm.Dcb().XonLim, 4000);
  EXPECT_EQ(comm.Dcb().XoffLim, 4000);
  // Setting the size it already has is accepted on an open port; only a real change throws, and it
  // leaves the old size in place.
  EXPECT_NO_THROW(comm.SetReadBufferSize(16000));
  try {
    comm.SetReadBufferSize(4096);
    ADD_FAILURE() << "changed while open";
  } catch (const ECommError& e) {
    EXPECT_STREQ(e.what(), "Port already assigned (open) (Error: -1) ");
    EXPECT_EQ(e.ErrorCode, -1);
  }
  EXPECT_EQ(comm.ReadBufferSize(), 16000);
  // The same number closes and opens again: the terminal is not held by the first open.
  comm.SetPort(5);
  EXPECT_TRUE(comm.Connected());
  // Another object cannot take a port that is open.
  TCate second;
  second.SetPort(5);
  EXPECT_FALSE(second.Connected());
}

TEST_F(ComPort, PortsThatDoNotOpenAreNoError) {
  const std::filesystem::path dir = files::ProgramDir();
  { std::ofstream(dir / "plain.txt") << "x"; }
  std::filesystem::create_directories(dir / "folder");
  struct TCase {
    const char* What;
    int Com;
    std::string Path;
  } cases[] = {
      {"no device", 7, "/nonexistent/ttyX"},
      {"a regular file", 8, (dir / "plain.txt").string()},
      {"a folder", 9, (dir / "folder").string()},
      {"a number that names no device", 99, ""},
  };
  TPty pty;  // the real backend
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // 99 has no path and stays unmapped, so it tests a number without a device; the others are
    // mapped to something that is no serial device.
    if (!c.Path.empty()) MapCom(c.Com, c.Path);
    TCate comm;
    EXPECT_NO_THROW(comm.SetPort(c.Com));
    EXPECT_FALSE(comm.Connected());
    EXPECT_FALSE(comm.HasEventThread());
    std::uint8_t b[4] = {};
    EXPECT_EQ(comm.Read(b, 4), 0);
    EXPECT_EQ(comm.Write(b, 4), 0);
    // -1 tells a closed port from an open one with an empty queue, which Read's 0 cannot do.
    EXPECT_EQ(comm.InQueCount(), -1);
    EXPECT_EQ(comm.OutQueCount(), -1);
    EXPECT_NO_THROW(comm.SetDTR(true));
  }
}

TEST_F(ComPort, NamesRatesAndModemLines) {
  EXPECT_EQ(TCustomComm::PortName(0), "NoPort");
  EXPECT_EQ(TCustomComm::PortName(9), "COM9");
  // From 10 on Windows needs the device prefix; COM1 to COM9 work without it.
  EXPECT_EQ(TCustomComm::PortName(10), "\\\\.\\COM10");
  // 128 added to the number does not reach the name: 131 still gives COM3.
  EXPECT_EQ(TCustomComm::PortName(128 + 3), "COM3");
  EXPECT_EQ(BaudRateValue(TBaudRate::_256000), 256000);
  EXPECT_EQ(BaudRateValue(TBaudRate::_230400), 230400);
  // 40 is no listed rate and falls back to 9600.
  EXPECT_EQ(BaudRateValue(static_cast<TBaudRate>(40)), 9600);

  TFakeSerialLine& line = FakeCom(3);
  line.Modem = serial::kCts | serial::kDcd;
  TCate comm;
  EXPECT_FALSE(ReadModemLine(comm, 1));  // closed
  comm.SetPort(3);
  // Indexed by the line number passed to ReadModemLine: with CTS and DCD raised only 1 and 4 read
  // true, and the numbers at both ends, 0 and 5, must read false.
  const bool expected[6] = {false, true, false, false, true, false};
  for (int n = 0; n <= 5; ++n) EXPECT_EQ(ReadModemLine(comm, n), expected[n]) << n;
  line.With([](TFakeSerialLine& l) { return l.HasModemLines = false; });
  EXPECT_FALSE(ReadModemLine(comm, 1));
}

TEST_F(ComPort, UnreadBytesAreReportedOnce) {
  TFakeSerialLine& line = FakeCom(3);
  // The test ends the event thread's waits itself, one per Round, so the number of rounds does not
  // depend on timing.
  line.DriveWaits = true;
  line.Push({1, 2, 3});
  TCate comm;
  int reports = 0;
  comm.OnRxChar = [&](TCustomComm&, int) { ++reports; };
  comm.SetPort(3);
  for (int round = 0; round < 100; ++round) ASSERT_TRUE(line.Round(TSerialWait::Timeout)) << "round " << round;
  EXPECT_EQ(reports, 1);
  // Waiting for input would end at once: the thread watched the count instead.
  const auto calls = line.Calls();
  const auto inputWaits = std::count(calls.begin(), calls.end(), TFakeSerialCall{"WaitEvent", 1});
  EXPECT_EQ(inputWaits, 1);
  // Once read, the next arrival counts again.
  std::uint8_t b[3];
  EXPECT_EQ(comm.Read(b, 3), 3);
  line.Push({4});
  ASSERT_TRUE(line.Round(TSerialWait::Input));
  EXPECT_EQ(reports, 2);
}

TEST_F(ComPort, HandlerMayDestroyThePort) {
  TFakeSerialLine& line = FakeCom(3);
  auto comm = std::make_unique<TCate>();
  int arrivals = 0;
  comm->OnRxChar = [&](TCustomComm& c, int n) {
    std::uint8_t b[8];
    c.Read(b, std::min(n, 8));
    c.Write("k", 1);
    // This destroys the port, and with it the handler that is running, so it has to be the last
    // statement: neither c nor a capture may be used afterwards.
    if (++arrivals == 500) comm.reset();
  };
  comm->OnTxEmpty = [](TCustomComm&) {};
  comm->SetPort(3);
  for (int k = 1; k <= 500; ++k) {
    // The value wraps after 255, which does no harm since only the number of arrivals is checked.
    line.Push({static_cast<std::uint8_t>(k)});
    ASSERT_TRUE(PollUntil([&] { return arrivals >= k; })) << "arrival " << k;
  }
  EXPECT_EQ(comm, nullptr);
  // One "k" per arrival, including the one written just before the port was destroyed.
  EXPECT_EQ(line.TakeOut().size(), 500u);
  EXPECT_FALSE(line.With([](TFakeSerialLine& l) { return l.Opened; }));
  // What the closed port's thread had queued does nothing.
  ProcessEventsRounds(10);
}

TEST_F(ComPort, WhatWasWrittenLeavesBeforeAResetOrClose) {
  const struct {
    const char* Name;
    std::function<void(std::unique_ptr<TCate>&)> End;
  } ends[] = {
      {"re-opened", [](std::unique_ptr<TCate>& c) { c->SetPort(5); }},
      {"port number 0", [](std::unique_ptr<TCate>& c) { c->SetPort(0); }},
      {"closed", [](std::unique_ptr<TCate>& c) { c->Close(); }},
      {"destroyed", [](std::unique_ptr<TCate>& c) { c.reset(); }},
  };
  TPty pty;
  for (const auto& e : ends) {
    SCOPED_TRACE(e.Name);
    pty.Forget();
    auto comm = std::make_unique<TCate>();
    ASSERT_NO_FATAL_FAILURE(OpenOnPty(pty, *comm));
    // The length is given because the text holds a zero byte; a string length would stop after
    // "!A".
    ASSERT_EQ(comm->Write("!A\0!B", 5), 5);
    e.End(comm);
    EXPECT_EQ(pty.Expect(5), (TByteVec{'!', 'A', 0, '!', 'B'}));
  }
}

TEST_F(ComPort, WritesWaitOnlyAsLongAsAllowed) {
  TFakeSerialLine& line = FakeCom(3);
  line.OutRoom = 2;
  TCate comm;
  comm.SetPort(3);
  comm.WriteTimeout = 0;
  line.ClearLog();
  // With no time allowed, one attempt takes what fits, 2 of 4 bytes, and the short count is
  // returned without any wait.
  EXPECT_EQ(comm.Write("ABCD", 4), 2);
  EXPECT_EQ(line.CountOf("Write"), 1);
  EXPECT_EQ(line.CountOf("WaitWritable"), 0);
  comm.WriteTimeout = 20;
  // The room is used up, so the write waits, gets nothing out and returns -1. Neither these bytes
  // nor the earlier C and D turn up later.
  EXPECT_EQ(comm.Write("EF", 2), -1);
  EXPECT_GE(line.CountOf("WaitWritable"), 1);
  EXPECT_EQ(line.TakeOut(), (TByteVec{'A', 'B'}));
}

TEST_F(ComPort, ControlFlagsSetTheLines) {
  TFakeSerialLine& line = FakeCom(3);
  TCate comm;
  comm.BisteGDM = true;  // with Multimeter, which is on by default
  comm.SetPort(3);
  line.With([](TFakeSerialLine& l) {
    EXPECT_FALSE(l.Dtr);
    EXPECT_TRUE(l.Rts);
    EXPECT_EQ(l.Config.Lines, TSerialLineConfig::RtsOnDtrOff);
    return 0;
  });
  comm.BisteGDM = false;
  comm.Multimeter = false;
  comm.UpdateDCB();
  // With both flags off the configuration leaves the lines alone, so the calls below decide their
  // state.
  EXPECT_EQ(line.With([](TFakeSerialLine& l) { return l.Config.Lines; }), TSerialLineConfig::KeepLines);
  comm.SetDTR(true);
  comm.SetRTS(false);
  line.ClearLog();
  comm.SetBreak(true);
  // The whole log is compared, so this also fixes the order: the break first, then the purge.
  EXPECT_EQ(line.Calls(), (std::vector<TFakeSerialCall>{{"Escape", 8}, {"Purge", 0x0F}}));
  line.With([](TFakeSerialLine& l) {
    EXPECT_TRUE(l.Dtr);
    EXPECT_FALSE(l.Rts);
    EXPECT_TRUE(l.Break);
    return 0;
  });
  line.With([](TFakeSerialLine& l) { return l.HasModemLines = false; });
  try {
    comm.SetRTS(true);
    ADD_FAILURE() << "a device without modem lines took RTS";
  } catch (const ECommError& e) {
    // 25 is ENOTTY, the system's answer for a request the device does not support.
    EXPECT_STREQ(e.what(), "EscapeCommFunction failure (Error: 25) ");
  }
}

TEST_F(ComPort, DispatchOrderAndEmptyQueue) {
  TFakeSerialLine& line = FakeCom(3);
  TCate comm;
  std::vector<std::string> calls;
  comm.OnBreak = [&](TCustomComm&) { calls.push_back("Break"); };
  comm.OnRxChar = [&](TCustomComm&, int n) { calls.push_back("RxChar " + std::to_string(n)); };
  comm.OnTxEmpty = [&](TCustomComm&) { calls.push_back("TxEmpty"); };
  comm.OnErr = [&](TCustomComm&, int e) { calls.push_back("Err " + std::to_string(e)); };
  comm.SetPort(3);
  // The event alone is not enough: with nothing queued OnRxChar is not called.
  comm.DoCommEvent(ev::RxChar);
  EXPECT_TRUE(calls.empty());
  line.Push({9, 9});
  comm.DoCommEvent(ev::RxChar | ev::Break | ev::TxEmpty);
  // The order is that of the dispatch, and the count comes from the queue, not from the event.
  EXPECT_EQ(calls, (std::vector<std::string>{"Break", "RxChar 2", "TxEmpty"}));
  calls.clear();
  line.With([](TFakeSerialLine& l) {
    l.HasCounters = true;
    l.Count.Parity = 1;
    l.Count.Frame = 2;
    return 0;
  });
  comm.DoCommEvent(ev::Err);
  comm.DoCommEvent(ev::Err);  // reading cleared the flags
  // 12 is a set of flags, not the sum of the counters 1 and 2. Without new errors the handler is
  // still called, with 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"Err 12", "Err 0"}));
}

TEST_F(ComPort, OpenAndCloseWhileTheThreadWaitsForItsDispatch) {
  TFakeSerialLine& line = FakeCom(3);
  line.Push({1});
  int handled = 0;
  TCate comm;
  comm.OnRxChar = [&](TCustomComm&, int) { ++handled; };
  for (int cycle = 0; cycle < 1000; ++cycle) {
    comm.SetPort(3);
    ASSERT_TRUE(comm.Connected());
    // Only the event thread moves here: the main thread runs no events.
    for (int spin = 0; spin < 1000000 && !comm.DispatchPending(); ++spin) QThread::yieldCurrentThread();
    ASSERT_TRUE(comm.DispatchPending()) << "cycle " << cycle;
    // The event thread is waiting for a dispatch that only this thread could run, so Close must
    // release it without that dispatch or both would hang.
    comm.Close();
    line.Push({1});  // the thread's last purge emptied the queue
  }
  // Dispatches left over from the closed ports get their chance to run here, and none may reach
  // the handler.
  ProcessEventsRounds(100);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(line.With([](TFakeSerialLine& l) { return l.Opens; }), 1000);
}

}  // namespace
