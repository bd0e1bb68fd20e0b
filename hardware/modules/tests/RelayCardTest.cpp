// The maker's USB relay card on a pseudo-terminal with the real clock: one byte
// per switched relay (relay number, plus 128 for on), one relay looked at per
// step, each step waiting its 10 ms while the circuit runs on.
#include "testsupport/hardware/SerialFixtures.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "hardware/modules/IO_MakerUSB.h"
#include "platform/Clock.h"

namespace {

class NelmorRelayCard : public SerialTest {
 protected:
  TPin& Relay(TNelmorRelais& card, int n) { return *card.Ports[0]->Pins[static_cast<std::size_t>(n - 1)]; }
};

// Reads the other end of the line on its own thread, as the card's firmware would.
class TRelayPeer {
 public:
  explicit TRelayPeer(int fd) : thread_([this, fd] {
    while (!stop_) {
      std::uint8_t b = 0;
      if (read(fd, &b, 1) == 1) {
        const std::lock_guard<std::mutex> lock(mutex_);
        got_.push_back(b);
      } else {
        std::this_thread::yield();
      }
    }
  }) {}
  ~TRelayPeer() {
    stop_ = true;
    thread_.join();
  }
  TRelayPeer(const TRelayPeer&) = delete;
  TRelayPeer& operator=(const TRelayPeer&) = delete;
  std::vector<std::uint8_t> Got() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::uint8_t> got_;
  std::thread thread_;
};

TEST_F(NelmorRelayCard, SwitchingRelayThreeSendsItsOnAndOffBytes) {
  TPty pty;
  TNelmorRelais card;
  StartOnPty(pty, card);
  EXPECT_EQ(card.GetComm().BaudRateValue(), 9600);
  TRelayPeer peer(pty.Master());
  Relay(card, 3).SetLogic(true);
  for (int step = 0; step < 8; ++step) card.MachEsJetzt();
  ASSERT_TRUE(PollUntil([&] { return peer.Got().size() >= 1; }));
  Relay(card, 3).SetLogic(false);
  for (int step = 0; step < 8; ++step) card.MachEsJetzt();
  ASSERT_TRUE(PollUntil([&] { return peer.Got().size() >= 2; }));
  EXPECT_EQ(peer.Got(), (std::vector<std::uint8_t>{131, 3}));
  card.SimStop();
}

TEST_F(NelmorRelayCard, TwoChangesGoOutInTwoSteps) {
  TPty pty;
  TNelmorRelais card;
  StartOnPty(pty, card);
  Relay(card, 1).SetLogic(true);
  Relay(card, 2).SetLogic(true);
  std::vector<std::size_t> counts;
  for (int step = 0; step < 3; ++step) {
    card.MachEsJetzt();
    counts.push_back(pty.Received().size());
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 2}));
  EXPECT_EQ(pty.Received(), (std::vector<std::uint8_t>{129, 130}));
  card.SimStop();
}

TEST_F(NelmorRelayCard, WithoutAPortNothingIsSentAndNothingWaits) {
  TVirtualClockScope clock;
  TNelmorRelais card;
  card.SimStart();
  Relay(card, 1).SetLogic(true);
  card.MachEsJetzt();
  EXPECT_EQ(clock->SleptMs(), 0u);
  EXPECT_EQ(clock->ElapsedNs(), 0);
  card.SimStop();
}

}  // namespace
