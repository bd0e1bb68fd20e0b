// Real threads and real time: the dual supply and the frequency counter played
// by peers on pseudo-terminals, read by circuits on headless sheets. The peers
// log every command they get; checks are outcomes with generous bounds.
#include "InstrumentFixtures.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "core/Platine.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

namespace {

class InstrumentPeer : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    globals::LanguageIndex = 0;
    RegisterMeterDrivers(ClassRegistry());
  }
};

// An instrument on the pty's other end: every command (the text before a
// carriage return, or each byte when commands have no end) is logged and
// answered with what the script returns for it.
class TInstrumentPlayer {
 public:
  using TScript = std::function<std::string(const std::string&)>;
  TInstrumentPlayer(TPty& pty, bool lineCommands, TScript script)
      : pty_(pty), lines_(lineCommands), script_(std::move(script)), thread_([this] { Run(); }) {}
  ~TInstrumentPlayer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  int Count(const std::string& command) {
    const std::vector<std::string> log = Log();
    return static_cast<int>(std::count(log.begin(), log.end(), command));
  }

 private:
  void Run() {
    std::string pending;
    while (!stop_) {
      pollfd p{pty_.Master(), POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char b[256];
      const ssize_t n = read(pty_.Master(), b, sizeof b);
      for (ssize_t k = 0; k < n; ++k) {
        if (lines_ && b[k] != '\r') {
          pending += b[k];
          continue;
        }
        const std::string command = lines_ ? pending : std::string(1, b[k]);
        pending.clear();
        {
          std::lock_guard lock(mutex_);
          log_.push_back(command);
        }
        const std::string answer = script_(command);
        pty_.Send(std::vector<std::uint8_t>(answer.begin(), answer.end()));
      }
    }
  }
  TPty& pty_;
  bool lines_;
  TScript script_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The host of the class on COM 5 (the pty) placed on the sheet.
TBTHardware* PlaceOnPty(TPlatine& sheet, TPty& pty, const std::string& cls) {
  MapCom(5, pty.SlavePath);
  auto host = MakeHost(cls);
  static_cast<TSerialInterface&>(*host->Driver).SetComPort(5);
  host->X = 1200;
  host->Y = 500;
  host->LayoutPins();
  return sheet.Add(std::move(host));
}
TBauteilPin* PinNamed(std::vector<std::unique_ptr<TBauteilPin>>& pins, const std::string& name) {
  for (auto& p : pins)
    if (p->Name == name) return p.get();
  return nullptr;
}
// Steps the running sheet until done holds, for ms at the most.
bool StepUntil(TPlatine& sheet, int ms, const std::function<bool()>& done) {
  return PollUntil(
      [&] {
        sheet.SimulationStep();
        return done();
      },
      ms);
}

TEST_F(InstrumentPeer, DualSupplyOnAPseudoTerminal) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TMotech_LPS305");
  TBauteilPin* v1in = PinNamed(hw->Inputs, "V1+");
  TBauteilPin* v1out = PinNamed(hw->Outputs, "V1+");
  TBauteilPin* oe = PinNamed(hw->Outputs, "OE");
  ASSERT_TRUE(v1in && v1out && oe);
  auto* source = Place<TTestSource>(sheet, 300, 300);
  source->Value = 12.5L;
  Connect(sheet, End(*source->Outputs[0]), End(*v1in), 700);
  auto* volts = Place<TTestProbe>(sheet, 2400, 300);
  Connect(sheet, End(*v1out), End(*volts->Inputs[0]), 1900);
  auto* output = Place<TTestProbe>(sheet, 2400, 900);
  Connect(sheet, End(*oe), End(*output->Inputs[0]), 2000);

  TInstrumentPlayer supply(pty, true, [](const std::string& c) -> std::string {
    if (c == "VOUT1") return "12.50\r\n";
    if (c == "VOUT2") return "0.00\r\n";
    if (c == "STATUS") return "72\r\n";
    return "OK\r\n";
  });
  sheet.StartSimulation();
  EXPECT_TRUE(StepUntil(sheet, 15000, [&] { return volts->Value == 12.5L && output->Value == 5.0L; }))
      << "V1+ " << static_cast<double>(volts->Value) << ", OE " << static_cast<double>(output->Value);
  sheet.StopSimulation();
  supply.Stop();
  const std::vector<std::string> log = supply.Log();
  ASSERT_GE(log.size(), 10u);
  // Every setting at start, as the circuit held it then (open inputs are high).
  const char* const kSettings[] = {"VSET1 ", "VSET2 ", "OUT", "ISET1 ", "ISET2 ", "TRACK", "VDD", "BEEP", "LOWA"};
  for (std::size_t i = 0; i < std::size(kSettings); ++i) EXPECT_EQ(log[i].rfind(kSettings[i], 0), 0u) << log[i];
  EXPECT_EQ(supply.Count("VSET1 12.5"), 1);
  EXPECT_GE(supply.Count("STATUS"), 1);
}

// The keyboard locked by the circuit is released when a run stops, and the release
// reaches the supply: what the port does after it at the stop must not take it back.
// Each stop is one chance for that.
TEST_F(InstrumentPeer, SingleSupplyGetsItsKeyboardBackAtEveryStop) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TVoltcraft_Digi35CPU");
  TBauteilPin* enable = PinNamed(hw->Inputs, "EN");
  ASSERT_TRUE(enable);
  auto* source = Place<TTestSource>(sheet, 300, 300);
  source->Value = 0;
  Connect(sheet, End(*source->Outputs[0]), End(*enable), 700);
  TInstrumentPlayer supply(pty, true, [](const std::string&) { return std::string(); });
  // Settings end in carriage return and line feed: the feed opens the next command.
  const auto said = [&](const std::string& command) {
    int n = 0;
    for (const std::string& c : supply.Log()) n += c == command || c == "\n" + command;
    return n;
  };
  constexpr int kStops = 8;
  int released = 0;
  for (int run = 1; run <= kStops; ++run) {
    sheet.StartSimulation();
    ASSERT_TRUE(StepUntil(sheet, 10000, [&] { return said("L") == run; })) << "run " << run << ": no lock";
    sheet.StopSimulation();
    if (PollUntil([&] { return said("E") == run; }, 2000)) ++released;
    else break;
  }
  supply.Stop();
  EXPECT_EQ(released, kStops) << "releases that reached the supply";
}

TEST_F(InstrumentPeer, FrequencyCounterOnAPseudoTerminal) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TPlatine sheet;
  TBTHardware* hw = PlaceOnPty(sheet, pty, "TVoltcraft_MXG9810A");
  TBauteilPin* frq = PinNamed(hw->Outputs, "FRQ");
  ASSERT_TRUE(frq);
  auto* probe = Place<TTestProbe>(sheet, 2400, 300);
  Connect(sheet, End(*frq), End(*probe->Inputs[0]), 1900);
  TInstrumentPlayer counter(
      pty, false, [](const std::string& c) -> std::string { return c == "D" ? "   12.3456KHzA 01FRQH  \r" : ""; });
  sheet.StartSimulation();
  EXPECT_TRUE(StepUntil(sheet, 10000, [&] { return std::abs(static_cast<double>(probe->Value) - 12345.6) < 1e-6; }))
      << "FRQ reads " << static_cast<double>(probe->Value);
  sheet.StopSimulation();
  counter.Stop();
  for (const std::string& c : counter.Log()) EXPECT_EQ(c, "D");
}

}  // namespace
