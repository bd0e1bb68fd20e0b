// The TCP layer on loopback: reads with a time-out keep what came so far,
// lines have a longest length, a refused connect and a taken port are errors,
// a shutdown ends a read in progress, and a stopped server frees its port.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/Net.h"

namespace {

class NetLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetNetBackend(&RealNetBackend());
    server_.OnPeer = [this](TNetPeer& peer) {
      // An echo of everything but the letter 'x', which closes the peer.
      std::uint8_t buf[256];
      while (!peer.Terminating()) {
        const std::size_t n = peer.Connection.ReadSome(buf, sizeof buf, -1);
        const std::string bytes(reinterpret_cast<const char*>(buf), n);
        if (bytes.find('x') != std::string::npos) return;
        peer.Connection.Send(bytes);
      }
    };
    server_.SetActive(true);
    client_ = std::make_unique<TNetConnection>("127.0.0.1", server_.BoundPort(), 5000);
    client_->Connect(5000);
  }
  void TearDown() override {
    client_.reset();
    server_.SetActive(false);
    SetNetBackend(previous_);
  }

  TNetServer server_{0};
  std::unique_ptr<TNetConnection> client_;

 private:
  INetBackend* previous_ = nullptr;
};

TEST_F(NetLayer, ReadsKeepWhatCameUntilTheyCanBeServedWhole) {
  client_->Send("ab");
  std::uint8_t four[4];
  // Two bytes are there, four are asked for: a time-out that keeps the two.
  EXPECT_TRUE([&] {
    for (;;) {
      try {
        client_->ReadBytes(four, 4, 0);
      } catch (const ENetTimeout&) {
        if (client_->InputCount() == 2) return true;
        continue;
      }
      return false;
    }
  }());
  client_->Send("cd\r\nline two\n");
  client_->ReadBytes(four, 4, 5000);
  EXPECT_EQ(std::string(four, four + 4), "abcd");
  EXPECT_EQ(client_->ReadLn('\n', 256, 5000), "\r");
  EXPECT_EQ(client_->ReadLn('\n', 8, 5000), "line two");
}

TEST_F(NetLayer, ALineBeyondItsLongestLengthIsAnError) {
  client_->Send(std::string(300, 'L') + "\n");
  EXPECT_THROW(client_->ReadLn('\n', 256, 5000), ENetError);
  EXPECT_TRUE(client_->Connected());
}

TEST_F(NetLayer, APeerThatLeavesClosesTheConnection) {
  client_->Send("x");
  std::uint8_t b;
  EXPECT_THROW(client_->ReadBytes(&b, 1, 5000), ENetError);
  EXPECT_FALSE(client_->Connected());
}

TEST_F(NetLayer, ShutdownEndsAReadInProgress) {
  std::uint8_t b;
  auto reader = std::async(std::launch::async, [&] {
    try {
      client_->ReadBytes(&b, 1, -1);
    } catch (const ENetError&) {
      return true;
    }
    return false;
  });
  client_->Shutdown();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(reader.get());
}

TEST_F(NetLayer, RefusedConnectsAndTakenPortsAreErrors) {
  const std::uint16_t port = server_.BoundPort();
  TNetServer second(port);
  EXPECT_THROW(second.SetActive(true), ENetError);
  server_.SetActive(false);
  TNetConnection refused("127.0.0.1", port, 1000);
  EXPECT_THROW(refused.Connect(5000), ENetError);
  EXPECT_FALSE(refused.Connected());
  // Stopped, the port can be listened on again at once.
  EXPECT_NO_THROW(second.SetActive(true));
  second.SetActive(false);
}

// A host text is a counted text of the project: one holding a NUL names no host, and
// its part before the NUL is not looked up instead.
TEST_F(NetLayer, AHostTextWithANulNamesNoHost) {
  using namespace std::string_literals;
  for (const std::string& host : {"127.0.0.1\0.example.org"s, "localhost\0"s}) {
    SCOPED_TRACE(::testing::PrintToString(host));
    TNetConnection c(host, server_.BoundPort(), 1000);
    EXPECT_THROW(c.Connect(5000), ENetError);
    EXPECT_FALSE(c.Connected());
  }
}

}  // namespace
