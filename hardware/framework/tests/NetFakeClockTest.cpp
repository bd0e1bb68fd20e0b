// The network drivers' timing on the virtual clock with the scripted network:
// when closed connections are retried, how often the LAN board serves a group,
// and an output change lost with its connection.
#include "testsupport/hardware/HwFixtures.h"

#include "hardware/framework/IO_NetAVR.h"
#include "hardware/framework/IO_NetRegistries.h"
#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_TCP.h"
#include "platform/Clock.h"
#include "testsupport/platform/FakeNet.h"

namespace {

// A local time at second s of a minute, the start of each virtual clock here.
TVirtualClockStart NetClockAt(int s) { return {0, 0, 0, WallClockMsOfLocal(2026, 3, 2, 10, 0, s)}; }

class NetFakeClock : public HwTest {
 protected:
  netlinks::TRegistriesScope registries_;
};

TEST_F(NetFakeClock, ClosedConnectionsAreRetriedOnlyAtTheirSeconds) {
  struct TCase {
    const char* What;
    std::function<std::unique_ptr<TIOInterface>()> Make;
    std::vector<int> Seconds;
  } cases[] = {
      {"value link client", [] { return std::make_unique<TTCP>(); }, {20, 40, 0}},
      {"raw TCP client", [] { return std::make_unique<TPureTCP>(); }, {30, 0}},
      {"LAN board", [] { return std::make_unique<TNetAVRTCP>(); }, {30, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TestNet().Reset();
    TVirtualClockScope clock(250'000'000, NetClockAt(5));
    std::unique_ptr<TIOInterface> d = c.Make();
    d->SimStart();
    ASSERT_EQ(TestNet().ConnectAttempts.size(), 1u) << "the attempt at start";
    std::vector<int> seconds;
    // From second 5 of one minute to second 15 of the next.
    for (int cycle = 0; cycle < 280; ++cycle) {
      clock->AdvanceCycle();
      const std::size_t before = TestNet().ConnectAttempts.size();
      d->MachEsJetzt();
      if (TestNet().ConnectAttempts.size() > before) seconds.push_back(Clock().LocalNow().Second);
    }
    EXPECT_EQ(seconds, c.Seconds);
    d->SimStop();
    netlinks::DeactivateAndClear();
  }
}

// A board that answers every command line at once.
void AnswerEveryLine(TFakeNet& net, const std::string& answer) {
  net.AcceptConnect = [](const std::string&, std::uint16_t) { return true; };
  net.OnSend = [answer](TFakeNet::TLink& link, const std::string&) { link.Incoming += answer; };
}

TEST_F(NetFakeClock, BoardServesOneGroupPerThirdOfTheRequestDelay) {
  AnswerEveryLine(TestNet(), "1\r\n");
  TVirtualClockScope clock(10'000'000, NetClockAt(5));
  TNetAVRTCP board;
  board.RequestDelay = 300;
  board.SimStart();
  std::vector<std::uint32_t> served;
  int phase = board.Phase;
  for (int cycle = 0; cycle < 100; ++cycle) {
    clock->AdvanceCycle();
    board.MachEsJetzt();
    if (board.Phase != phase) served.push_back(Clock().TickCount());
    phase = board.Phase;
  }
  ASSERT_EQ(served.size(), 10u);
  for (std::size_t i = 1; i < served.size(); ++i) EXPECT_EQ(served[i] - served[i - 1], 100u) << i;
  const std::string& sent = TestNet().Links.at(0)->Sent;
  EXPECT_NE(sent.find("GETADC 4\r\n"), std::string::npos);
  EXPECT_NE(sent.find("GETPORT 4\r\n"), std::string::npos);
  board.SimStop();
}

TEST_F(NetFakeClock, OutputChangeLostWithTheConnectionIsSentAfterTheReconnect) {
  AnswerEveryLine(TestNet(), "OK\r\n");
  TVirtualClockScope clock(100'000'000, NetClockAt(50));
  TNetAVRTCP board;
  board.SimStart();
  ASSERT_EQ(TestNet().Links.size(), 1u);
  TestNet().Links[0]->BreakOnSend = "SETPORT 4.1";
  board.Outputs()->Pins[3]->SetLogic(true);
  for (int cycle = 0; cycle < 150; ++cycle) {
    clock->AdvanceCycle();
    board.MachEsJetzt();
  }
  ASSERT_EQ(TestNet().Links.size(), 2u) << "no reconnect at second 0";
  const std::string& after = TestNet().Links[1]->Sent;
  EXPECT_EQ(after.find("SETPORT 4.1\r\n"), after.rfind("SETPORT 4.1\r\n"));
  EXPECT_NE(after.find("SETPORT 4.1\r\n"), std::string::npos) << after;
  // Outputs that were low all along were never sent.
  EXPECT_EQ(after.find("SETPORT 1."), std::string::npos);
  board.SimStop();
}

}  // namespace
