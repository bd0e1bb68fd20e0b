// The LAN I/O board against a fake board on loopback: a thread that answers
// each command line from a table, one group of ports per step.
#include "testsupport/hardware/NetFixtures.h"

#include <map>
#include <mutex>

#include "hardware/framework/IO_NetAVR.h"

namespace {

// Steps the LAN board through its three phases and checks the commands it sends and the pins it
// sets. SetUp starts a thread that accepts one connection, logs each command line and answers it
// from answers_. A test fills that table, runs the phases in the order 0, 1, 2 and reads the log
// with Commands. The table and the log are shared with the thread and guarded by mutex_.
class NetAvr : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    board_.Options.Port = listener_.Port();
    thread_ = std::thread([this] { Serve(); });
    board_.SimStart();
    ASSERT_TRUE(board_.Client() && board_.Client()->Connection.Connected());
  }
  void TearDown() override {
    // Stopping first closes the connection, which ends the thread's receive loop. Joining before
    // that would wait until the poll limit runs out.
    board_.SimStop();
    thread_.join();
    NetTest::TearDown();
  }

  // The answer is sent exactly as given, so it must bring its own line end; leaving it out
  // simulates a broken reply.
  void Answer(const std::string& command, const std::string& answer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    answers_[command] = answer;
  }
  // The command lines the board got since the last call.
  std::vector<std::string> Commands() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(commands_, {});
  }
  // One step per group: analog inputs, digital outputs, digital inputs.
  void Phase(int phase) {
    // Fails if the board is not at the expected group, so a skipped step cannot go unnoticed.
    ASSERT_EQ(board_.Phase, phase);
    board_.MachEsJetzt();
  }

  TNetAVRTCP board_;

 private:
  // Answers each line as the table says (an unknown command: "0"); ends when the program disconnects.
  void Serve() {
    TPeerSocket peer = listener_.Accept();
    std::string pending;
    for (;;) {
      pollfd p{peer.Fd(), POLLIN, 0};
      // The limit ends the thread even if the board falls silent without disconnecting, so the
      // join in TearDown returns.
      if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kNetCap).count())) <= 0) return;
      char buf[4096];
      const ssize_t n = ::recv(peer.Fd(), buf, sizeof buf, 0);
      if (n <= 0) return;
      pending.append(buf, static_cast<std::size_t>(n));
      // One receive can hold several lines or part of one. Complete lines are answered and erased
      // with their two end bytes; a remainder waits for more data.
      for (std::size_t at; (at = pending.find("\r\n")) != std::string::npos; pending.erase(0, at + 2)) {
        const std::string command = pending.substr(0, at);
        std::string answer = "0\r\n";
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          // Logged before the answer goes out, so a step that has read its answer finds the
          // command in the log.
          commands_.push_back(command);
          if (auto it = answers_.find(command); it != answers_.end()) answer = it->second;
        }
        peer.Send(answer);
      }
    }
  }

  TPeerListener listener_;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::vector<std::string> commands_;
};

TEST_F(NetAvr, AnalogInputsScaleTheCodeByVrefAfterADiscardedConversion) {
  Answer("GETADC 1", "100\r\n");
  Answer("GETADC 2", "1023\r\n");
  Answer("GETADC 3", "512\r\n");
  Answer("GETADC 4", "n/a\r\n");
  board_.Analog()->Pins[3]->SetValue(1.0L);
  Phase(0);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"GETADC 1", "GETADC 1", "GETADC 2", "GETADC 3", "GETADC 4"}));
  // Code 1023 stands for the full 5 V, so code 100 gives about 0.489 V. The unreadable fourth
  // answer leaves its pin at 1.
  EXPECT_NEAR(static_cast<double>(board_.Analog()->Pins[0]->GetValue()), 100 * 5.0 / 1023, 1e-12);
  EXPECT_EQ(board_.Analog()->Pins[1]->GetValue(), 5.0L);
  EXPECT_NEAR(static_cast<double>(board_.Analog()->Pins[2]->GetValue()), 2.502, 0.0005);
  EXPECT_EQ(board_.Analog()->Pins[3]->GetValue(), 1.0L);
}

TEST_F(NetAvr, OnlyChangedOutputsAreSent) {
  Phase(0);
  Commands();
  board_.Outputs()->Pins[3]->SetLogic(true);
  Phase(1);
  // Pin index 3 is output 4 on the wire. The other outputs are still low and are not sent.
  EXPECT_EQ(Commands(), std::vector<std::string>{"SETPORT 4.1"});
  Phase(2);
  Commands();
  Phase(0);
  Commands();
  Phase(1);
  // A whole round later the output is unchanged, so phase 1 sends nothing.
  EXPECT_EQ(Commands(), std::vector<std::string>{});
  board_.Outputs()->Pins[3]->SetLogic(false);
  Phase(2);
  Phase(0);
  Commands();
  Phase(1);
  EXPECT_EQ(Commands(), std::vector<std::string>{"SETPORT 4.0"});
}

TEST_F(NetAvr, DigitalInputsTakeTheFirstCharacterOfTheirAnswer) {
  struct TCase {
    const char* What;
    std::string Answer;
    bool Before;
    bool After;
  } cases[] = {
      {"1 sets it", "1\r\n", false, true},
      {"0 clears it", "0\r\n", true, false},
      {"an empty answer leaves it", "\r\n", true, true},
      {"300 bytes without LF are an error and leave it", std::string(300, '0'), true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Answer("GETPORT 1", c.Answer);
    // The starting level is the opposite of the expected one where the answer should change the
    // pin, and high where it should not.
    board_.Inputs()->Pins[0]->SetLogic(c.Before);
    while (board_.Phase != 2) board_.MachEsJetzt();
    Phase(2);
    EXPECT_EQ(board_.Inputs()->Pins[0]->GetLogic(), c.After);
  }
}

}  // namespace
