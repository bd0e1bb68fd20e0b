// Real threads and real time: the FREQ, HALVEK and SENDRA modules played by a
// peer on a pseudo-terminal, read by circuits on headless sheets; a peer
// pulled and plugged back in is read again once the lost answer is given up.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "core/Globals.h"
#include "core/Platine.h"
#include "hardware/modules/IO_Orvik.h"
#include "hardware/modules/IO_Sendra.h"
#include "hardware/modules/Modules.h"
#include "platform/Application.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"
#include "testsupport/hardware/SerialFixtures.h"

namespace {

using TAnswerOf = std::function<TByteVec(const TByteVec& request, int value)>;

// Plays a module on the pty's other end: cuts what arrives into requests of
// its size and answers each from the request and the module's current value.
// Pulled, it takes what arrives and answers nothing.
class TModulePlayer {
 public:
  TModulePlayer(TPty& pty, std::size_t requestSize, TAnswerOf answer)
      : pty_(pty), size_(requestSize), answer_(std::move(answer)), thread_([this] { Run(); }) {}
  ~TModulePlayer() {
    stop_ = true;
    thread_.join();
  }
  std::atomic<bool> Plugged{true};
  std::atomic<int> Value{0};

 private:
  void Run() {
    TByteVec pending;
    while (!stop_) {
      pollfd p{pty_.Master(), POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      std::uint8_t b[256];
      const ssize_t n = read(pty_.Master(), b, sizeof b);
      if (n <= 0) continue;
      if (!Plugged) {
        pending.clear();
        continue;
      }
      pending.insert(pending.end(), b, b + n);
      while (pending.size() >= size_) {
        const TByteVec request(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size_));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size_));
        pty_.Send(answer_(request, Value));
      }
    }
  }
  TPty& pty_;
  std::size_t size_;
  TAnswerOf answer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The FREQ module: a period of 1 / value seconds measured, the counter at
// 1000 plus the request's CP1, port B echoing the DOUT bits.
TByteVec FreqModule(const TByteVec& request, int value) {
  TByteVec a(TNelmorFreq::AnswerSize, 0);
  const std::uint32_t t1 = 72000u / static_cast<std::uint32_t>(std::max(value, 1)), t2 = t1 + 10;
  const std::uint32_t count = 1000u + request[1];
  for (int k = 0; k < 4; ++k) {
    a[static_cast<std::size_t>(4 + k)] = static_cast<std::uint8_t>(t1 >> (8 * k));
    a[static_cast<std::size_t>(8 + k)] = static_cast<std::uint8_t>(t2 >> (8 * k));
    a[static_cast<std::size_t>(12 + k)] = static_cast<std::uint8_t>(count >> (8 * k));
  }
  a[16] = static_cast<std::uint8_t>(request[0] >> 3);
  return a;
}

// The HALVEK module: ADC0 raw = value, high byte first.
TByteVec HalvekModule(const TByteVec&, int value) {
  TByteVec a(TNelmor_Multi::AnswerSize, 0);
  a[3] = static_cast<std::uint8_t>(value >> 8);
  a[4] = static_cast<std::uint8_t>(value);
  return a;
}

// The SENDRA module: a line per frame; the value request gets channel B0's value.
TByteVec SendraModule(const TByteVec& request, int value) {
  std::string line = "OK\r\n";
  if (request[0] == 'B') {
    line.clear();
    for (int i = 0; i < 16; ++i) line += "B0;" + std::to_string(i == 0 ? value : 0) + ";";
    line.resize(200, ' ');
    line += "\r\n";
  }
  return {line.begin(), line.end()};
}

class OrvikPeer : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    globals::LanguageIndex = 0;
    InstallModuleClasses();
    RegisterModuleDrivers(ClassRegistry());
  }
};

TEST_F(OrvikPeer, ModulesOnPseudoTerminalsFeedSheetsAndResumeAfterBeingPulled) {
  struct Row {
    const char* Driver;
    std::size_t RequestSize;
    TAnswerOf Module;
    const char* Output;
    int First, Second;
    Extended FirstValue, SecondValue;
  };
  const Row rows[] = {
      {"TNelmorFreq", 10, FreqModule, "F", 4, 8, 4.0L, 8.0L},
      {"TNelmor_Multi", 7, HalvekModule, "ADC0", 1023, 0, 5.0L, 0.0L},
      {"TNelmor_SENDRA", kSendraFrameSize, SendraModule, "B0", 17, 42, 17.0L, 42.0L},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Driver);
    TPty pty;
    ASSERT_TRUE(pty.Ok());
    MapCom(5, pty.SlavePath);
    TModulePlayer module(pty, r.RequestSize, r.Module);
    module.Value = r.First;
    TPlatine sheet;
    auto host = MakeHost(r.Driver);
    auto& driver = static_cast<TSerialInterface&>(*host->Driver);
    driver.SetComPort(5);
    if (auto* multi = dynamic_cast<TNelmor_Multi*>(&driver)) multi->Vref = 5000;
    host->X = 1200;
    host->Y = 500;
    host->LayoutPins();
    TBTHardware* hw = sheet.Add(std::move(host));
    int out = -1;
    for (int j = 0; j < hw->OutputCount; ++j)
      if (out < 0 && hw->Outputs[static_cast<std::size_t>(j)]->Name == r.Output) out = j;
    ASSERT_GE(out, 0);
    auto* probe = Place<TTestProbe>(sheet, 2400, 300);
    Connect(sheet, End(*hw->Outputs[static_cast<std::size_t>(out)]), End(*probe->Inputs[0]), 1900);

    sheet.StartSimulation();
    const auto shows = [&](Extended v, int ms) {
      return PollUntil([&] {
        sheet.SimulationStep();
        return std::fabs(static_cast<double>(probe->Value - v)) < 1e-9;
      }, ms);
    };
    EXPECT_TRUE(shows(r.FirstValue, 10000)) << "shows " << static_cast<double>(probe->Value);
    module.Plugged = false;
    // Steps while the module is away: the request sent meanwhile is lost.
    const std::uint64_t pulled = InterfaceMilliseconds();
    PollUntil([&] {
      sheet.SimulationStep();
      return InterfaceMilliseconds() - pulled > 300;
    }, 1000);
    module.Value = r.Second;
    module.Plugged = true;
    const std::uint64_t plugged = InterfaceMilliseconds();
    EXPECT_TRUE(shows(r.SecondValue, 10000)) << "shows " << static_cast<double>(probe->Value);
    EXPECT_LT(InterfaceMilliseconds() - plugged, 2500u) << "read again within the give-up time";
    sheet.StopSimulation();
  }
}

}  // namespace
