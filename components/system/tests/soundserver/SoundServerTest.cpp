// The sound components on the program's Qt Multimedia backends against a real sound
// server that this program starts for itself: PulseAudio with only a null sink and a
// 1 kHz sine source, on a socket in a temporary folder. A program of its own, so that
// its server is the only one the sound system of the process ever talks to.
#include <QCoreApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "components/system/BT_Sound.h"
#include "platform/audio/QtAudio.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/components/SystemFixtures.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/WaitCap.h"

namespace {

constexpr const char* kPulseAudio = "/usr/bin/pulseaudio";

// Started at first use and ended by its process id when the program ends.
class TSoundServer {
 public:
  static TSoundServer& Get() {
    static TSoundServer server;
    return server;
  }

  bool Running() const { return process_ && process_->Started() && std::filesystem::exists(socket_); }
  const std::string& Why() const { return why_; }
  std::vector<std::string> Environment() const {
    return {"PULSE_SERVER=unix:" + address_, "HOME=" + dir_.string(), "XDG_RUNTIME_DIR=" + (dir_ / "run").string()};
  }

 private:
  TSoundServer() {
    if (access(kPulseAudio, X_OK) != 0) {
      why_ = "Debian's pulseaudio is not installed";
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "korvix-pulse-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir_ = pattern;
    std::filesystem::create_directory(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    socket_ = dir_ / "native";
    // A socket's address holds a path of 107 bytes at most, which a deep temporary folder
    // exceeds. The server and its clients reach the folder through this program's
    // descriptor of it, a short path wherever the folder lies, for as long as the program runs.
    folder_ = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return;
    address_ =
        "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(folder_) + "/" + socket_.filename().string();
    process_ = std::make_unique<TChildProcess>(
        std::vector<std::string>{kPulseAudio, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                                 "module-native-protocol-unix socket=" + address_ + " auth-anonymous=1", "-L",
                                 "module-null-sink sink_name=nul", "-L",
                                 "module-sine-source source_name=sine frequency=1000"},
        // Its warnings (run as root, no cookie, no D-Bus) are no news here.
        Environment(), true);
    // The socket is there once the server listens; a server that ends instead (a
    // missing module) is not waited for.
    WaitFor([&] { return std::filesystem::exists(socket_) || !process_->Started() || process_->WaitForEnd(0); });
    if (!Running()) {
      why_ = "the sound server did not start";
      return;
    }
    // The program's own sound system talks to this server only.
    for (const std::string& entry : Environment()) {
      const std::size_t eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
  }
  ~TSoundServer() {
    process_.reset();
    if (folder_ >= 0) ::close(folder_);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path dir_;
  std::filesystem::path socket_;
  int folder_ = -1;
  std::string address_;
  std::unique_ptr<TChildProcess> process_;
  std::string why_;
};

class SoundServer : public TProgramFolderTest {
 protected:
  void SetUp() override {
    TProgramFolderTest::SetUp();
    if (!TSoundServer::Get().Running()) SKIP_FOR_MISSING_PEER() << TSoundServer::Get().Why();
    previousPlayer_ = audio::SetAudioPlayer(&audio::QtAudioPlayer());
    previousCapture_ = audio::SetAudioCapture(&audio::QtAudioCapture());
  }
  void TearDown() override {
    if (!TSoundServer::Get().Running()) return;
    audio::SetAudioPlayer(previousPlayer_);
    audio::SetAudioCapture(previousCapture_);
  }

 private:
  audio::IAudioPlayer* previousPlayer_ = nullptr;
  audio::IAudioCapture* previousCapture_ = nullptr;
};

// One second of a 440 Hz tone, 16-bit mono at 44100 Hz.
void WriteTone(const std::filesystem::path& file) {
  constexpr std::uint32_t kRate = 44100, kFrames = kRate;
  std::ofstream out(file, std::ios::binary);
  const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + kFrames * 2);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(kFrames * 2);
  for (std::uint32_t i = 0; i < kFrames; ++i)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * M_PI * 440 * i / kRate)))));
}

TEST_F(SoundServer, TheAudioInputFollowsTheSineSource) {
  TRecordingDialogs dialogs;
  auto input = CreateAs<TBTAudioTrigger>("TBTAudioTrigger");
  const std::vector<std::string>& names = input->AudioInput().DeviceNames();
  const auto sine = std::find(names.begin(), names.end(), "Sine source at 1000 Hz");
  ASSERT_NE(sine, names.end()) << "devices: " << ::testing::PrintToString(names);
  input->InputEntry = static_cast<int>(sine - names.begin());
  input->PrepareStart();
  ASSERT_TRUE(input->AudioInput().IsOpen()) << (dialogs.Requests.empty() ? "" : dialogs.Last().Text);
  // One second of cycles on the real clock.
  const std::int64_t start = QueryPerformanceCounter();
  Extended high = -1000, low = 1000;
  while (QueryPerformanceCounter() - start < QueryPerformanceFrequency()) {
    input->Calculate();
    high = std::max(high, OutValue(*input, 1));
    low = std::min(low, OutValue(*input, 1));
    usleep(50);
  }
  input->SimStop();
  EXPECT_TRUE(dialogs.Requests.empty());
  // A 1 kHz sine of amplitude 16384: 16384 / 32767 x 100.
  EXPECT_NEAR(static_cast<double>(high), 50.0, 0.5);
  EXPECT_NEAR(static_cast<double>(low), -50.0, 0.5);
}

TEST_F(SoundServer, APlayedFileIsHeardOnTheNullSink) {
  const std::filesystem::path wav = Folder() / "ton.wav";
  WriteTone(wav);
  // Listens to what the null sink plays.
  TChildProcess monitor({"/usr/bin/parec", "-d", "nul.monitor", "--raw", "--format=s16le", "--channels=1",
                         "--rate=44100", "--latency-msec=20"},
                        TSoundServer::Get().Environment(), true);
  ASSERT_TRUE(monitor.Started());
  auto sound = CreateAs<TBTSound>("TBTSound");
  // Named relative to the program folder, where the component finds it: the name holds
  // 255 bytes at most, which a path in a deep temporary folder exceeds.
  sound->FileName.SetText("ton.wav");
  sound->SimStart();
  TFeed feed(*sound);
  feed.Set(0, High()).Step();
  feed.Set(0, Low()).Step();
  int loudest = 0;
  std::string pending;
  const std::int64_t start = QueryPerformanceCounter();
  // At most three seconds for the sound to come through.
  while (loudest < 1000 && QueryPerformanceCounter() - start < 3 * QueryPerformanceFrequency()) {
    QCoreApplication::processEvents();
    pending += monitor.ReadBytes(20, 1 << 16);
    std::size_t i = 0;
    for (; i + 1 < pending.size(); i += 2) {
      const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(pending[i]) |
                                                    static_cast<unsigned char>(pending[i + 1]) << 8);
      loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    pending.erase(0, i);
  }
  EXPECT_GE(loudest, 1000) << "the monitor of the null sink heard only silence";
}

// The part of the next test that runs in a program of its own, on the sound server of
// the program that starts it: a falling edge plays the pipe it names, and the program ends.
class SoundOfAPipe : public TProgramFolderTest {};

TEST_F(SoundOfAPipe, DISABLED_PlayedAndTheProgramEnds) {
  const char* pipe = std::getenv("KORVIX_SOUND_PIPE");
  ASSERT_NE(pipe, nullptr);
  audio::SetAudioPlayer(&audio::QtAudioPlayer());
  auto sound = CreateAs<TBTSound>("TBTSound");
  sound->FileName.SetText(pipe);
  sound->SimStart();
  TFeed feed(*sound);
  feed.Set(0, High()).Step();
  feed.Set(0, Low()).Step();
  // The sound system's own threads get their turn before the end.
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    usleep(10'000);
  }
}

TEST_F(SoundServer, APipeAsTheSoundFileLetsTheProgramEnd) {
  const std::filesystem::path pipe = Folder() / "ton.wav";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  TChildProcess program({std::filesystem::read_symlink("/proc/self/exe").string(),
                         "--gtest_filter=SoundOfAPipe.DISABLED_PlayedAndTheProgramEnds",
                         "--gtest_also_run_disabled_tests"},
                        {"KORVIX_SOUND_PIPE=" + pipe.string()});
  ASSERT_TRUE(program.Started());
  // It ends within a second or two; a minute is only there for a crowded machine.
  const std::optional<int> status = program.WaitForEnd(60'000);
  const std::string printed = program.ReadBytes(1000, 1 << 16);
  ASSERT_TRUE(status.has_value()) << "the program still waits a minute after its test:\n" << printed;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << printed;
  EXPECT_NE(printed.find("[  PASSED  ] 1 test"), std::string::npos) << printed;
}

}  // namespace
