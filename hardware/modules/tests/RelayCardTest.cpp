// The maker's USB relay card on a pseudo-terminal with the real clock: one byte
// per switched relay (relay number, plus 128 for on), one relay looked at per
// step, each step waiting its 10 ms while the circuit runs on.
#include "testsupport/hardware/SerialFixtures.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "SerialPeer.h"
#include "hardware/modules/IO_MakerUSB.h"
#include "platform/Clock.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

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

TEST_F(NelmorRelayCard, OnASheetItsEightRelayInputsSwitchTheRelays) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  RegisterModuleDrivers(ClassRegistry());
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TNelmorRelais");
  std::vector<std::string> inputs;
  for (int j = 0; j < hw->InputCount; ++j) inputs.push_back(hw->Inputs[static_cast<std::size_t>(j)]->Name);
  EXPECT_EQ(inputs, (std::vector<std::string>{"RL1", "RL2", "RL3", "RL4", "RL5", "RL6", "RL7", "RL8"}));
  // Every input from a source of its own, as open inputs are high; only RL3 is on.
  for (int j = 0; j < hw->InputCount; ++j) {
    auto* source = Place<TTestSource>(sheet, 300, 100 + 150 * j);
    source->Value = inputs[static_cast<std::size_t>(j)] == "RL3" ? 5.0L : 0.0L;
    Connect(sheet, End(*source->Outputs[0]), End(*hw->Inputs[static_cast<std::size_t>(j)]), 600 + 40 * j);
  }
  TRelayPeer peer(pty.Master());
  sheet.StartSimulation();
  // A whole round of the eight relays, and one more.
  for (int step = 0; step < 16; ++step) sheet.SimulationStep();
  PollUntil([&] { return !peer.Got().empty(); }, 2000);
  sheet.StopSimulation();
  EXPECT_EQ(peer.Got(), (std::vector<std::uint8_t>{131}));
}

}  // namespace
