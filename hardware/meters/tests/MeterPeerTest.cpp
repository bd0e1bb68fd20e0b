// Real threads and real time: meters played by a peer on a pseudo-terminal
// with the program's own timers, and the hand-over of readings from the
// completion thread while the main thread reads every pin.
#include "testsupport/hardware/MeterFixtures.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "core/Platine.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/core/TestComponents.h"

namespace {

// Runs the drivers with real threads instead of a hand-moved clock. In three tests a
// pseudo-terminal stands in for the COM port, and its other end answers requests, sends by itself
// or just records what arrives. The fourth pushes readings through a fake line on a second thread
// while the main thread reads the pins, to show that no half-written value or text gets out.
// Waiting is done by polling with generous limits, so a slow machine only takes longer.
class MeterPeer : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    globals::LanguageIndex = 0;
    RegisterMeterDrivers(ClassRegistry());
  }
};

// Plays a meter on the pty's other end: answers every "D" with the line.
class TMeterPlayer {
 public:
  // Members are initialised in the order of their declaration. thread_ is declared last, so Run
  // starts only when the line and the stop flag are ready.
  TMeterPlayer(TPty& pty, std::string line) : pty_(pty), line_(std::move(line)), thread_([this] { Run(); }) {}
  ~TMeterPlayer() { Stop(); }
  void Stop() {
    stop_ = true;
    // The test calls Stop itself and the destructor calls it again; joinable() makes the second
    // call harmless.
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{pty_.Master(), POLLIN, 0};
      // The 5 ms limit lets the loop look at stop_ again while no request comes in.
      if (poll(&p, 1, 5) <= 0) continue;
      char b[64];
      const ssize_t n = read(pty_.Master(), b, sizeof b);
      // A failed read gives -1, and the loop then does nothing.
      for (ssize_t k = 0; k < n; ++k)
        if (b[k] == 'D') pty_.Send(Bytes(line_));
    }
  }
  TPty& pty_;
  std::string line_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(MeterPeer, MeterOnAPseudoTerminalFeedsTheSheetUntilItFallsSilent) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  MapCom(5, pty.SlavePath);
  TPlatine sheet;
  auto host = MakeHost("TDMMInterface");
  static_cast<TDMMInterface&>(*host->Driver).SetComPort(5);
  host->X = 1200;
  host->Y = 500;
  host->LayoutPins();
  // The sheet takes over the host here, so from now on it is reached through hw.
  TBTHardware* hw = sheet.Add(std::move(host));
  int k1 = -1;
  for (int j = 0; j < hw->OutputCount; ++j)
    if (hw->Outputs[static_cast<std::size_t>(j)]->Name == "K1") k1 = j;
  ASSERT_GE(k1, 0);
  auto* probe = Place<TTestProbe>(sheet, 2400, 300);
  Connect(sheet, End(*hw->Outputs[static_cast<std::size_t>(k1)]), End(*probe->Inputs[0]), 1900);
  auto& driver = static_cast<TDMMInterface&>(*hw->Driver);
  // Pins count from 0 and the error pin follows the channels, so the number of channels is its
  // index.
  const auto error = [&] { return driver.GetInputValue(driver.Meter()->KanalAnz()); };

  // Declared after pty and so destroyed before it: the thread has ended by the time the terminal
  // closes.
  TMeterPlayer meter(pty, "DC  4.250   V\r");
  sheet.StartSimulation();
  EXPECT_TRUE(PollUntil([&] {
    // A reading reaches the probe only through a step of the sheet, so every try has to make one.
    sheet.SimulationStep();
    return probe->Value == 4.25L;
  }, 10000)) << "K1 reads " << static_cast<double>(probe->Value);
  EXPECT_EQ(error(), 0.0L);
  // From here on the requests stay unanswered, and the watchdog has to raise the error by itself.
  meter.Stop();
  EXPECT_TRUE(PollUntil([&] {
    sheet.SimulationStep();
    return error() == 5.0L;
  }, 15000)) << "Error stays low";
  sheet.StopSimulation();
}

TEST_F(MeterPeer, BalanceIsAskedTwiceOnOpening) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  MapCom(5, pty.SlavePath);
  TSartoriusInterface scale;
  scale.SetComPort(5);
  scale.SimStart();
  ASSERT_TRUE(scale.Meter()->Comm.Connected());
  EXPECT_FALSE(scale.GetComm().Connected()) << "the meter holds the device";
  const TByteVec request = Bytes("\x1B" "P\r\n");
  TByteVec twice = request;
  twice.insert(twice.end(), request.begin(), request.end());
  // The request is 4 bytes long, so two of them make the 8 bytes waited for.
  EXPECT_EQ(pty.Expect(8), twice);
  scale.SimStop();
}

// Readings whose channels and text tell which one they are: code 86 (mbar), no decimals.
std::string Reading(int i) {
  // Eight digits and the closing zero. Reading(125) gives "M10860000000125" and CR, which is 125
  // mbar on the second channel and 12500 on the first.
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08d", i);
  return std::string("M108600") + digits + "\r";
}

TEST_F(MeterPeer, ReadingsCrossFromTheCompletionThreadWhole) {
  TManualTimers timers;
  TFakeSerialLine& line = FakeCom(3);
  TDMMStringInterface d;
  d.SetType(34);
  d.SetComPort(3);
  d.SimStart();
  TSerialMultimeter& meter = *d.Meter();
  meter.Reception = true;
  constexpr int kReadings = 10'000;
  std::atomic<bool> done{false};
  std::thread completion([&] {
    // The readings count upwards, so the last one is known and can be checked once the thread has
    // ended.
    for (int i = 1; i <= kReadings; ++i) {
      line.Push(Bytes(Reading(i)));
      meter.ReceiveComplete();
    }
    done = true;
  });
  int bad = 0;
  std::set<double> seen;
  for (int n = 0; n < 250'000; ++n) {
    // The two channels are fetched by separate calls and may belong to different readings, so they
    // are not compared with each other. Each is checked alone: mbar must be a whole number up to
    // 10000, the first channel a multiple of 100 up to 1000000.
    const double pascal = static_cast<double>(d.GetInputValue(0));
    const double mbar = static_cast<double>(d.GetInputValue(1));
    const bool whole = mbar == std::floor(mbar) && mbar >= 0 && mbar <= kReadings;
    const bool ofOneReading = pascal == std::floor(pascal / 100) * 100 && pascal <= kReadings * 100.0;
    const std::string text = d.getStringInput(0);
    // ".000 mbar" is 9 characters long, and the first character that is not a digit must be its
    // point: in "10000.000 mbar" that is position 5, or 14 - 9.
    const bool textWhole = text.size() > 9 && text.ends_with(".000 mbar") &&
                           text.find_first_not_of("0123456789") == text.size() - 9;
    if (!whole || !ofOneReading || (text != "Error" && !textWhole && text != "")) ++bad;
    if (n % 1000 == 0) seen.insert(mbar);
    if (d.GetInputValue(2) != 0.0L) ++bad;  // "Error"
  }
  // The final values are certain only after the join, as the reading loop may finish before the
  // other thread does.
  completion.join();
  EXPECT_EQ(bad, 0);
  EXPECT_TRUE(done);
  EXPECT_EQ(d.GetInputValue(1), static_cast<Extended>(kReadings));
  EXPECT_EQ(d.getStringInput(0), "10000.000 mbar");
  d.SimStop();
}

// A meter that sends by itself: one frame every 60 ms (14 bytes take 58 ms at 2400 Bd).
class TSendingMeter {
 public:
  TSendingMeter(TPty& pty, std::string frame) : pty_(pty), frame_(std::move(frame)), thread_([this] { Run(); }) {}
  ~TSendingMeter() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void Switch(std::string frame) {
    std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
  }

 private:
  void Run() {
    while (!stop_) {
      {
        // The inner block frees the lock before the pause; held through the 60 ms, it would keep
        // Switch waiting.
        std::lock_guard lock(mutex_);
        pty_.Send(Bytes(frame_));
      }
      poll(nullptr, 0, 60);
    }
  }
  TPty& pty_;
  std::mutex mutex_;
  std::string frame_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(MeterPeer, VC820SendingOnAPseudoTerminalShowsItsReadingAndItsBlankDigit) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  MapCom(5, pty.SlavePath);
  TDMMInterface d;
  d.SetType(d.ModelType("VC 820"));
  d.SetComPort(5);
  const std::string frame = "\x14\x20\x35\x4D\x5B\x61\x7F\x82\x97\xA0\xB0\xC0\xD4\xE8";
  // Sending begins before the driver opens the line, so its first bytes may come from the middle
  // of a frame.
  TSendingMeter meter(pty, frame);
  d.SimStart();
  // Extended(1.234) widens the double. The literal 1.234L would be a slightly different number
  // wherever Extended holds more digits, and the comparison is exact.
  EXPECT_TRUE(PollUntil([&] { return d.GetInputValue(0) == Extended(1.234); }, 5000))
      << "K1 reads " << static_cast<double>(d.GetInputValue(0));
  EXPECT_EQ(d.GetInputValue(1), 0.0L) << "Error";
  std::string blank = frame;
  // Both bytes keep their upper halves, 2 and 3, and have 0 in the lower ones. The frame keeps its
  // length and order, and only a digit is blanked.
  blank[1] = '\x20';
  blank[2] = '\x30';
  meter.Switch(blank);
  EXPECT_TRUE(PollUntil([&] { return d.GetInputValue(1) == 5.0L; }, 5000)) << "Error stays low";
  d.SimStop();
}

}  // namespace
