// The value link in one process on loopback: server and client devices, the
// test's own socket as a peer that shows the packets byte for byte, an
// independent peer in Python, and the reader stopped in the middle of a read.
#include "testsupport/hardware/NetFixtures.h"
#include "testsupport/platform/ShellWord.h"

#include <cstdio>

#include "TestPaths.h"
#include "platform/Clock.h"

namespace {

enum { kOut = 0, kIn = 1 };

std::string Packet(double value, std::uint8_t kind, std::uint8_t channel) {
  const auto b = ValuePacket{value, kind, channel}.Encode();
  return std::string(b.begin(), b.end());
}

class TcpLink : public NetTest {
 protected:
  // The pauses after a send and after a request pass on the virtual clock.
  TVirtualClockScope clock_{1'000'000};

  std::unique_ptr<TTCP> Device(std::uint8_t mode, std::uint16_t port, std::uint8_t channel, int kind = 0) {
    auto d = std::make_unique<TTCP>();
    d->Mode = mode;
    d->TcpPort = port;
    d->Channel = channel;
    d->SetSignalKind(kind);
    return d;
  }
  // Server devices on one port of the system's choice, listening.
  std::vector<std::unique_ptr<TTCP>> Servers(std::initializer_list<std::uint8_t> channels, int kind = 0) {
    std::vector<std::unique_ptr<TTCP>> list;
    for (std::uint8_t c : channels) {
      list.push_back(Device(1, 0, c, kind));
      list.back()->SimStart();
    }
    netlinks::ActivateServers();
    return list;
  }
  static std::uint16_t PortOf(const TTCP& d) { return d.Server()->Listener.BoundPort(); }
  void Step(std::initializer_list<TTCP*> devices) {
    clock_->AdvanceCycle();
    for (TTCP* d : devices) d->MachEsJetzt();
  }
  static void Send(TTCP& d, long double value) {
    PinOf(d, kOut, 0).SetValue(value);
    PinOf(d, kOut, static_cast<int>(d.Ports[kOut]->Pins.size()) - 1).SetLogic(true);
  }
  static Extended RX(TTCP& d) { return PinOf(d, kIn, 0).GetValue(); }
  static bool CN(TTCP& d) { return d.Ports[kIn]->Pins.back()->GetLogic(); }
  TPeerSocket PeerOf(TTCP& server) {
    TPeerSocket peer;
    EXPECT_TRUE(peer.Connect(PortOf(server)));
    EXPECT_TRUE(RunUntil([&] { return server.Server()->Listener.ConnectedPeers() > 0; }));
    return peer;
  }
};

TEST_F(TcpLink, ServerAndClientExchangeTheirChannelsValues) {
  auto servers = Servers({3});
  TTCP& server = *servers[0];
  auto client = Device(0, PortOf(server), 3);
  client->SimStart();
  Send(server, 3.25L);
  Send(*client, 1.5L);
  EXPECT_TRUE(RunUntil([&] { return RX(*client) == 3.25L && RX(server) == 1.5L; },
                       [&] {
                         Step({&server, client.get()});
                       }))
      << "client RX " << static_cast<double>(RX(*client)) << ", server RX " << static_cast<double>(RX(server));
  EXPECT_TRUE(CN(server));
  EXPECT_TRUE(CN(*client));
  client->SimStop();
  server.SimStop();
}

TEST_F(TcpLink, FirstConnectedCycleSendsTheValueAndARequest) {
  TPeerListener listener;
  auto client = Device(0, listener.Port(), 5);
  Send(*client, 0.0L);
  client->SimStart();
  TPeerSocket peer = listener.Accept();
  Step({client.get()});
  EXPECT_EQ(peer.ReceiveBytes(32), Packet(0.0, 0, 5) + Packet(0.0, 1, 5));
  // Unchanged afterwards: nothing more.
  Step({client.get()});
  EXPECT_EQ(peer.Receive(), "");
  client->SimStop();
}

TEST_F(TcpLink, RequestsAreAnsweredEvenWithUnchangedValues) {
  auto servers = Servers({5, 6, 9});
  Send(*servers[0], 7.0L);
  Send(*servers[1], 8.0L);
  Send(*servers[2], 9.0L);
  TPeerSocket peer = PeerOf(*servers[0]);
  Step({servers[0].get(), servers[1].get(), servers[2].get()});
  peer.ReceiveBytes(48);
  // Two requests in one segment, and one for a channel nobody serves.
  peer.Send(Packet(0, 1, 5) + Packet(0, 1, 6) + Packet(0, 1, 200));
  std::string got;
  EXPECT_TRUE(RunUntil([&] { return got.size() >= 32; },
                       [&] {
                         Step({servers[0].get(), servers[1].get(), servers[2].get()});
                         got += peer.Receive(0);
                       }));
  // The reader thread may take the second request while a cycle is between the
  // two channels' devices, so the answers may come in either order.
  const std::string a = Packet(7.0, 0, 5), b = Packet(8.0, 0, 6);
  EXPECT_TRUE(got == a + b || got == b + a) << testing::PrintToString(got);
  // The request nobody answers holds back no change of another channel.
  Send(*servers[2], 9.5L);
  Step({servers[2].get()});
  EXPECT_EQ(peer.ReceiveBytes(16), Packet(9.5, 0, 9));
}

TEST_F(TcpLink, EnableLowSendsNothing) {
  auto servers = Servers({1});
  TTCP& server = *servers[0];
  TPeerSocket peer = PeerOf(server);
  PinOf(server, kOut, 0).SetValue(2.0L);
  for (int i = 0; i < 5; ++i) Step({&server});
  EXPECT_EQ(peer.Receive(), "");
  PinOf(server, kOut, 1).SetLogic(true);
  Step({&server});
  EXPECT_EQ(peer.ReceiveBytes(16), Packet(2.0, 0, 1));
}

TEST_F(TcpLink, DigitalWordsGoOutPlusATenthAndComeInRounded) {
  auto servers = Servers({1}, 1);
  TTCP& server = *servers[0];
  ASSERT_EQ(server.Ports[kOut]->Pins.size(), 17u);
  TPeerSocket peer = PeerOf(server);
  PinOf(server, kOut, 16).SetLogic(true);
  Step({&server});
  EXPECT_EQ(peer.ReceiveBytes(16), Packet(0.1, 0, 1));
  peer.Send(Packet(3.6, 0, 1));
  EXPECT_TRUE(RunUntil([&] { return server.Ports[kIn]->GetPortWord() != 0; }, [&] { Step({&server}); }));
  EXPECT_EQ(server.Ports[kIn]->GetPortWord(), 1u << 2);
}

TEST_F(TcpLink, ClientsOfOneHostAndPortShareOneConnection) {
  auto servers = Servers({1, 2});
  Send(*servers[0], 1.0L);
  Send(*servers[1], 2.0L);
  auto first = Device(0, PortOf(*servers[0]), 1);
  auto second = Device(0, PortOf(*servers[0]), 2);
  // Enabled, each asks for its channel's value when it connects.
  Send(*first, 0.0L);
  Send(*second, 0.0L);
  first->SimStart();
  second->SimStart();
  EXPECT_EQ(netlinks::Clients()->Count(), 1u);
  EXPECT_EQ(first->Client(), second->Client());
  EXPECT_TRUE(RunUntil([&] { return RX(*first) == 1.0L && RX(*second) == 2.0L; },
                       [&] {
                         Step({servers[0].get(), servers[1].get(), first.get(), second.get()});
                       }));
  EXPECT_EQ(servers[0]->Server()->Listener.ConnectedPeers(), 1u);
  first->SimStop();
  second->SimStop();
}

TEST_F(TcpLink, StopReaderEndsAReadOnASilentConnection) {
  TPeerListener listener;
  auto client = Device(0, listener.Port(), 0);
  client->SimStart();
  TPeerSocket peer = listener.Accept();
  ASSERT_TRUE(client->Client()->Reader->Started());
  netlinks::Clients()->StopReader(*client->Client());
  EXPECT_EQ(client->Client()->Reader, nullptr);
  client->SimStop();
}

TEST_F(TcpLink, AfterAStopTheRegistriesAreEmptyAndThePortIsFree) {
  auto servers = Servers({1});
  const std::uint16_t port = PortOf(*servers[0]);
  auto client = Device(0, port, 1);
  client->SimStart();
  client->SimStop();
  servers[0]->SimStop();
  netlinks::DeactivateAndClear();
  EXPECT_EQ(netlinks::Servers()->Count() + netlinks::Clients()->Count() + netlinks::PureServers()->Count() +
                netlinks::PureClients()->Count(),
            0u);
  TPeerSocket probe;
  EXPECT_FALSE(probe.Connect(port));
}

// A peer written from the packet layout alone, in another language.
TEST_F(TcpLink, AnIndependentPeerExchangesValuesWithTheClients) {
  const std::string command = "python3 " + ShellWord(KORVIX_TEST_DATA_DIR "/value_peer.py");
  FILE* script = ::popen(command.c_str(), "r");
  ASSERT_NE(script, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, script), nullptr) << "the script did not start";
  const auto port = static_cast<std::uint16_t>(std::stoi(line));
  auto seven = Device(0, port, 7);
  auto six = Device(0, port, 6);
  Send(*seven, 1.25L);
  seven->SimStart();
  six->SimStart();
  EXPECT_TRUE(RunUntil([&] { return RX(*seven) == 2.5L; }, [&] { Step({seven.get(), six.get()}); }));
  EXPECT_EQ(RX(*six), 0.0L);
  // The disconnect ends the script; then what it decoded of the program's packets.
  seven->SimStop();
  six->SimStop();
  std::string seen;
  while (std::fgets(line, sizeof line, script)) seen += line;
  EXPECT_EQ(::pclose(script), 0);
  EXPECT_NE(seen.find("value 7 1.25\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("request 7\n"), std::string::npos) << seen;
}

}  // namespace
