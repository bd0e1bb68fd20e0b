// Raw TCP devices against the test's own sockets on loopback: frames received
// on each falling receive clock, frames sent to every peer, peers that close,
// stall or come one too many, and the client side.
#include "testsupport/hardware/NetFixtures.h"

#include "hardware/framework/IO_NetAVR.h"
#include "platform/Clock.h"

namespace {

enum { kOut = 0, kIn = 1 };
enum { kTX = 0, kSND = 1, kREC = 2 };
enum { kRX = 0, kCN = 1, kBSY = 2 };

class PureTcp : public NetTest {
 protected:
  // The send clock is sampled at most once per millisecond: every step here is a millisecond.
  TVirtualClockScope clock_{1'000'000};

  std::unique_ptr<TPureTCP> Device(std::uint8_t mode, std::uint16_t port, const char* host = "127.0.0.1") {
    auto d = std::make_unique<TPureTCP>();
    d->Options.Mode = mode;
    d->Options.Port = port;
    d->Options.Host = host;
    return d;
  }
  // A server device on a port of the system's choice, listening.
  std::unique_ptr<TPureTCP> Server(const std::function<void(PureTcpOptions&)>& options = {}) {
    auto d = Device(1, 0);
    if (options) options(d->Options);
    d->SimStart();
    netlinks::ActivateServers();
    return d;
  }
  static std::uint16_t PortOf(const TPureTCP& d) { return d.Server()->Listener.BoundPort(); }

  void Step(TPureTCP& d) {
    clock_->AdvanceCycle();
    d.MachEsJetzt();
  }
  // The clock pin high for a step, then low for a step: one falling edge.
  void Pulse(TPureTCP& d, int pin) {
    SetPin(d, kOut, pin, true);
    Step(d);
    SetPin(d, kOut, pin, false);
    Step(d);
  }
  static bool High(TPureTCP& d, int pin) { return PinOf(d, kIn, pin).GetLogic(); }
  static std::string Received(TPureTCP& d) { return PinOf(d, kIn, kRX).Text; }

  // One armed reception: BSY rises at the edge and falls with the frame.
  std::string NextFrame(TPureTCP& d) {
    Pulse(d, kREC);
    EXPECT_TRUE(High(d, kBSY));
    EXPECT_TRUE(RunUntil([&] { return !High(d, kBSY); }, [&] { Step(d); })) << "no frame arrived";
    return Received(d);
  }
  std::vector<TPeerSocket> Peers(TPureTCP& d, int n) {
    std::vector<TPeerSocket> peers(static_cast<std::size_t>(n));
    for (TPeerSocket& p : peers) EXPECT_TRUE(p.Connect(PortOf(d)));
    EXPECT_TRUE(RunUntil([&] { return d.Server()->Listener.ConnectedPeers() == static_cast<std::size_t>(n); }))
        << n << " peers did not connect";
    return peers;
  }
};

TEST_F(PureTcp, FramesArriveOnePerFallingReceiveClock) {
  struct TCase {
    const char* What;
    const char* Delimiter;
    std::string Bytes;
    bool BytePerSegment;
    std::vector<std::string> Frames;
  } cases[] = {
      {"CR, one segment", "13", "AB\rCD\r", false, {"AB", "CD"}},
      {"CR, one byte per segment", "13", "AB\rCD\r", true, {"AB", "CD"}},
      {"CR LF across segments", "13 10", "AB\r\nCD\r\n", true, {"AB", "CD"}},
      {"empty delimiter: one byte each", "", "xyz", false, {"x", "y", "z"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto d = Server([&](PureTcpOptions& o) { o.Delimiter = c.Delimiter; });
    std::vector<TPeerSocket> peer = Peers(*d, 1);
    if (c.BytePerSegment)
      for (char b : c.Bytes) peer[0].Send(std::string(1, b));
    else
      peer[0].Send(c.Bytes);
    for (const std::string& frame : c.Frames) EXPECT_EQ(NextFrame(*d), frame);
    d->SimStop();
    netlinks::DeactivateAndClear();
  }
}

TEST_F(PureTcp, FixedLengthFramesKeepTheBytesAfterThem) {
  auto d = Server([](PureTcpOptions& o) {
    o.FramingMode = 1;
    o.FixedLength = 4;
  });
  std::vector<TPeerSocket> peer = Peers(*d, 1);
  peer[0].Send("ABCDEF");
  EXPECT_EQ(NextFrame(*d), "ABCD");
  peer[0].Send("GH");
  EXPECT_EQ(NextFrame(*d), "EFGH");
}

TEST_F(PureTcp, TenThousandFramesInOneSegmentArriveInOrder) {
  auto d = Server();
  std::vector<TPeerSocket> peer = Peers(*d, 1);
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += "F" + std::to_string(i) + "\r";
  peer[0].Send(bytes);
  for (int i = 0; i < 10000; ++i) {
    const std::string frame = NextFrame(*d);
    if (frame != "F" + std::to_string(i)) {
      ADD_FAILURE() << "frame " << i << " is " << frame;
      break;
    }
  }
}

TEST_F(PureTcp, FrameGoesToEveryPeerAsPrefixDataSuffix) {
  auto d = Server([](PureTcpOptions& o) {
    o.Prefix = "$02";
    o.Suffix = "3";
  });
  PinOf(*d, kOut, kTX).Text = "X";
  // No peers: nothing to send to, CN low; a peer that comes later gets nothing of it.
  Pulse(*d, kSND);
  EXPECT_FALSE(High(*d, kCN));
  std::vector<TPeerSocket> peers = Peers(*d, 3);
  Step(*d);
  EXPECT_TRUE(High(*d, kCN));
  EXPECT_EQ(peers[0].Receive(), "");
  Pulse(*d, kSND);
  for (TPeerSocket& p : peers) EXPECT_EQ(p.ReceiveBytes(3), std::string("\x02X\x03"));
}

TEST_F(PureTcp, PeerThatClosedIsDroppedAndTheOthersGetEveryFrame) {
  auto d = Server();
  PinOf(*d, kOut, kTX).Text = "frame";
  std::vector<TPeerSocket> peers = Peers(*d, 3);
  peers[1].Close();
  std::string first, third;
  int sent = 0;
  EXPECT_TRUE(RunUntil([&] { return d->Server()->Listener.ConnectedPeers() == 2; },
                       [&] {
                         Pulse(*d, kSND);
                         ++sent;
                         first += peers[0].ReceiveBytes(5 * sent - first.size());
                         third += peers[2].ReceiveBytes(5 * sent - third.size());
                       }))
      << "the closed peer was not dropped";
  EXPECT_EQ(first.size(), 5u * sent);
  EXPECT_EQ(third.size(), 5u * sent);
}

TEST_F(PureTcp, PeerThatReadsNothingIsDroppedWhileTenMegabytesGoOut) {
  auto d = Server();
  const std::string data(4096, 'd');
  PinOf(*d, kOut, kTX).Text = data;
  std::vector<TPeerSocket> peers = Peers(*d, 3);
  const std::size_t frames = 10 * 1024 * 1024 / data.size();
  std::size_t got0 = 0, got2 = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    Pulse(*d, kSND);
    got0 += peers[0].ReceiveBytes(data.size()).size();
    got2 += peers[2].ReceiveBytes(data.size()).size();
    if (got0 != (i + 1) * data.size() || got2 != got0) {
      ADD_FAILURE() << "a reading peer missed frame " << i;
      break;
    }
  }
  EXPECT_EQ(d->Server()->Listener.ConnectedPeers(), 2u);
}

TEST_F(PureTcp, PeerBeyondTheLimitIsClosedAtOnce) {
  auto d = Server();
  std::vector<TPeerSocket> peers = Peers(*d, static_cast<int>(TNetServer::MaxPeers));
  TPeerSocket extra;
  ASSERT_TRUE(extra.Connect(PortOf(*d)));
  EXPECT_TRUE(extra.SeesClose());
  EXPECT_EQ(d->Server()->Listener.ConnectedPeers(), TNetServer::MaxPeers);
}

TEST_F(PureTcp, ClientSendsFramesAndReceivesThemOnItsReceiveClock) {
  TPeerListener listener;
  auto d = Device(0, listener.Port());
  d->Options.Suffix = "13";
  d->SimStart();
  TPeerSocket peer = listener.Accept();
  Step(*d);
  ASSERT_TRUE(High(*d, kCN));
  PinOf(*d, kOut, kTX).Text = "Grüße";
  Pulse(*d, kSND);
  EXPECT_EQ(peer.ReceiveBytes(6), "Gr\xFC\xDF" "e\r");
  // The step never waits for the peer: BSY stays high until a frame is there.
  Pulse(*d, kREC);
  EXPECT_TRUE(High(*d, kBSY));
  Step(*d);
  EXPECT_TRUE(High(*d, kBSY));
  peer.Send("HI\rNEXT\r");
  EXPECT_TRUE(RunUntil([&] { return !High(*d, kBSY); }, [&] { Step(*d); }));
  EXPECT_EQ(Received(*d), "HI");
  // A frame that is there already comes in the step of the edge.
  Pulse(*d, kREC);
  EXPECT_FALSE(High(*d, kBSY));
  EXPECT_EQ(Received(*d), "NEXT");
  d->SimStop();
  EXPECT_TRUE(peer.SeesClose());
}

TEST_F(PureTcp, ReadTimeOutZeroWithASilentPeerEndsTheStep) {
  TPeerListener listener;
  TNetAVRTCP board;
  board.Options.Port = listener.Port();
  board.Options.TimeOut = 0;
  board.SimStart();
  TPeerSocket peer = listener.Accept();
  ASSERT_TRUE(board.Client()->Connection.Connected());
  board.MachEsJetzt();
  // The analog group asked, found no answer at once, and closed the connection.
  EXPECT_EQ(peer.ReceiveBytes(10), "GETADC 1\r\n");
  EXPECT_FALSE(board.Client()->Connection.Connected());
  board.SimStop();
}

}  // namespace
