// The sound components on the program's Qt Multimedia backends against a real sound
// server that this program starts for itself: PulseAudio with only a null sink and a
// 1 kHz sine source, on a socket in a temporary folder. A program of its own, so that
// its server is the only one the sound system of the process ever talks to.
#include <QCoreApplication>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "components/system/BT_Sound.h"
#include "platform/RegularFile.h"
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

// The program folder's name may hold any bytes but "/": UTF-8 beyond ASCII, and Latin-1
// from an older system, which is no UTF-8 at all.
constexpr const char* kFolderLabels[] = {"ProgramFolder", "Umlauts", "Latin1"};
class SoundInNamedFolder : public SoundServer, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundInNamedFolder, APlayedFileIsHeardOnTheNullSink) {
  const std::filesystem::path folder = Folder() / GetParam();
  std::filesystem::create_directories(folder);
  files::SetProgramDirOverride(folder);
  WriteTone(folder / "ton.wav");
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

INSTANTIATE_TEST_SUITE_P(Folders, SoundInNamedFolder, ::testing::Values("", "Prüfstand ä", "Pr\xFC" "fstand"),
                         [](const auto& info) { return std::string(kFolderLabels[info.index]); });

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

// The part of the next test that runs in a program of its own: sound after sound is
// played from a name that, the moment the player has judged it, another user swaps for
// a pipe without a writer or for a link to a terminal. Watched through inotify, in the
// order the kernel saw it: the swap, then whichever file the sound system opened. A
// round in which the swap came first was a chance for the sound system to open what is
// no sound file; the rounds go on until each kind had enough of them. A pipe it opened
// is given a writer that leaves at once, and a terminal a line, so that it reads on.
// The kernel merges an open that follows another with nothing between them: the tone's
// opens tell only whether one came after the swap, and its first read ends the round.
class SoundOfASwappedName : public TProgramFolderTest {};

struct TRaceTally {
  int Rounds = 0;
  int PipeChances = 0;
  int TerminalChances = 0;
  int PipeOpens = 0;
  int TerminalOpens = 0;
  int Unsettled = 0;
};

std::string TallyLine(const TRaceTally& t) {
  return "race: rounds " + std::to_string(t.Rounds) + ", chances " + std::to_string(t.PipeChances) + " pipe " +
         std::to_string(t.TerminalChances) + " terminal, opened " + std::to_string(t.PipeOpens) + " pipe " +
         std::to_string(t.TerminalOpens) + " terminal, unsettled " + std::to_string(t.Unsettled) + "\n";
}

constexpr int kWantedChances = 200;

TEST_F(SoundOfASwappedName, DISABLED_Race) {
  namespace fs = std::filesystem;
  const char* where = std::getenv("KORVIX_SOUND_RACE");
  ASSERT_NE(where, nullptr);
  const fs::path folder = where;
  const fs::path tone = folder / "tone.wav", pipe = folder / "pipe", name = folder / "ton.wav",
                 next = folder / "next";
  WriteTone(tone);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  const int swaps = inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO);
  const int toneWatched = inotify_add_watch(watch, tone.c_str(), IN_OPEN | IN_ACCESS);
  const int terminalOpened = inotify_add_watch(watch, terminal.c_str(), IN_OPEN);
  ASSERT_GE(swaps, 0);
  ASSERT_GE(toneWatched, 0);
  ASSERT_GE(terminalOpened, 0);
  // What comes in: the name swapped in, the tone or the terminal opened.
  enum class TSeen { Swap, ToneOpened, ToneRead, Terminal };
  const auto read = [&](std::vector<TSeen>& seen) {
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = ::read(watch, buffer, sizeof buffer)) > 0)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->wd == swaps && e->len > 0 && name.filename() == e->name) seen.push_back(TSeen::Swap);
        else if (e->wd == toneWatched) seen.push_back((e->mask & IN_OPEN) ? TSeen::ToneOpened : TSeen::ToneRead);
        else if (e->wd == terminalOpened) seen.push_back(TSeen::Terminal);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
  };
  // Another user's swap: a new entry renamed over the name, as a save does.
  const auto put = [&](const std::function<int()>& make) {
    std::error_code ec;
    fs::remove(next, ec);
    ASSERT_EQ(make(), 0);
    ASSERT_EQ(std::rename(next.c_str(), name.c_str()), 0);
  };
  // The player's own check reads nothing: a read of the tone is the sound system's.
  std::vector<TSeen> seen;
  {
    std::string reason;
    const int fd = files::OpenRegularFile(tone, O_RDONLY, reason);
    ASSERT_GE(fd, 0) << reason;
    ::close(fd);
  }
  read(seen);
  ASSERT_EQ(std::count(seen.begin(), seen.end(), TSeen::ToneRead), 0);

  audio::IAudioPlayer& player = audio::QtAudioPlayer();
  TRaceTally tally;
  while ((tally.PipeChances < kWantedChances || tally.TerminalChances < kWantedChances) && tally.Rounds < 4000) {
    const bool toPipe = tally.Rounds % 2 == 0;
    ++tally.Rounds;
    put([&] { return ::link(tone.c_str(), next.c_str()); });
    seen.clear();
    read(seen);
    seen.clear();
    player.Play(name.string());
    if (toPipe) put([&] { return ::link(pipe.c_str(), next.c_str()); });
    else put([&] { return ::symlink(terminal.c_str(), next.c_str()); });
    // Until the sound system opened one of them; a round that sees none in 5,000 waits of
    // 2 ms (ten seconds at the least, where a round takes milliseconds) is counted and left.
    bool settled = false, swapped = false, chance = false;
    for (int waits = 0; !settled && waits < 5000; ++waits) {
      if (toPipe) {
        // Succeeds only while a reader has the pipe open or waits for a writer.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
          ::close(writer);
          ++tally.PipeOpens;
          settled = chance = true;
        }
      }
      read(seen);
      for (const TSeen s : seen) {
        if (s == TSeen::Swap) swapped = true;
        else if (s == TSeen::ToneOpened && swapped) chance = true;
        else if (s == TSeen::ToneRead) settled = true;
        else if (s == TSeen::Terminal) {
          ++tally.TerminalOpens;
          settled = chance = true;
          (void)!::write(master, "RIFF\n", 5);
        }
      }
      seen.clear();
      QCoreApplication::processEvents();
      pollfd p{watch, POLLIN, 0};
      ::poll(&p, 1, 2);
    }
    if (!settled) ++tally.Unsettled;
    if (chance) ++(toPipe ? tally.PipeChances : tally.TerminalChances);
    if (!settled || tally.PipeOpens + tally.TerminalOpens > 0 || tally.Rounds % 200 == 0)
      std::fputs(TallyLine(tally).c_str(), stdout), std::fflush(stdout);
  }
  std::fputs(TallyLine(tally).c_str(), stdout);
  std::fflush(stdout);
  ::close(watch);
  // A terminal the sound system still reads is hung up, so that it lets the program end.
  ::close(master);
}

// The sound system opens only the file the player judged, never what the name leads to
// once another user swapped it: not a pipe (whose open would wait for a writer, and the
// program never end) and not a terminal (whose open alone acts on the device).
TEST_F(SoundServer, ANameSwappedAfterItWasJudgedOpensNothingElse) {
  const std::filesystem::path folder = Folder() / "Prüfstand ä";
  std::filesystem::create_directory(folder);
  TChildProcess program({std::filesystem::read_symlink("/proc/self/exe").string(),
                         "--gtest_filter=SoundOfASwappedName.DISABLED_Race", "--gtest_also_run_disabled_tests"},
                        {"KORVIX_SOUND_RACE=" + folder.string()});
  ASSERT_TRUE(program.Started());
  std::string printed;
  std::optional<int> status;
  // It takes seconds; the cap is there only for a crowded machine.
  for (int waited = 0; !status && waited < 90'000; waited += 200) {
    printed += program.ReadBytes(100, 1 << 16);
    status = program.WaitForEnd(100);
  }
  printed += program.ReadBytes(100, 1 << 16);
  const std::size_t last = printed.rfind("race: ");
  const std::string tally = last == std::string::npos ? "" : printed.substr(last, printed.find('\n', last) - last);
  ASSERT_TRUE(status.has_value()) << "the program still runs after 90 s; " << tally << "\n" << printed;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << printed;
  EXPECT_NE(printed.find("[  PASSED  ] 1 test"), std::string::npos) << printed;
  ASSERT_FALSE(tally.empty()) << printed;
  // rounds, pipe and terminal chances, pipe and terminal opens, unsettled rounds
  std::vector<int> n;
  for (std::size_t at = 0; at < tally.size();) {
    int value = 0;
    const auto [end, ec] = std::from_chars(tally.data() + at, tally.data() + tally.size(), value);
    if (ec == std::errc()) n.push_back(value);
    at = ec == std::errc() ? static_cast<std::size_t>(end - tally.data()) : at + 1;
  }
  ASSERT_EQ(n.size(), 6u) << tally;
  const int pipeChances = n[1], terminalChances = n[2], pipeOpens = n[3], terminalOpens = n[4], unsettled = n[5];
  EXPECT_EQ(pipeOpens, 0) << tally;
  EXPECT_EQ(terminalOpens, 0) << tally;
  EXPECT_EQ(unsettled, 0) << tally;
  // Without the chances the race proves nothing.
  EXPECT_GE(pipeChances, kWantedChances) << tally;
  EXPECT_GE(terminalChances, kWantedChances) << tally;
  std::printf("%s\n", tally.c_str());
}

}  // namespace
