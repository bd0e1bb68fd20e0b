// Launch to running, as a user meets it: the staged program korvix40 is started
// with a project and "/RUN", and the time is taken until "Backup.prj" (written
// when a start begins) appears in its program folder. Projects: the small
// example and the shift-register circuit of LfsrBench with 1,024 banks
// (17,410 components), written by a main window as a user would save it.
// Each launch is timed several times; the fastest and the median are printed,
// with the large project's time against the small one's and each against the
// time a user should wait at most. The program runs with the environment given
// (offscreen by default; under xvfb-run with DISPLAY set).
//
// Usage: bench_StartupBench [--launches=N] [--program=<path of korvix40>]
//        bench_StartupBench --write-large=<file>   (only writes the large project, for profiling)
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Main.h"
#include "bench/CircuitProject.h"
#include "bench/LfsrCircuit.h"
#include "bench/Print.h"
#include "components/digital/Digital.h"
#include "core/Globals.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "platform/Files.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace {

namespace fs = std::filesystem;

// The large project goes through a main window of this process, in a folder of its own.
fs::path ScratchFolder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("korvix-startupbench-" + std::to_string(::getpid()));
    fs::create_directories(d / "Settings");
    files::SetProgramDirOverride(d);
    return d;
  }();
  return dir;
}

// Pasted into a window, its wires put in their normal form, saved as a project.
fs::path LargeProject(int banks, std::size_t& components) {
  TForm1::TStartOptions o;
  o.ProgramFileName = (ScratchFolder() / "korvix40").string();
  auto form = std::make_unique<TForm1>(o);
  TLfsrCircuit c(banks, DigitalRegistry());
  components = 0;
  for (TBauteil* b : c.Sheet.Objects)
    if (dynamic_cast<TIOBauteil*>(b)) ++components;
  const fs::path file = ScratchFolder() / ("lfsr" + std::to_string(banks) + ".prj");
  if (!SaveCircuitAsProject(c.Sheet, *form, file)) return {};
  return file;
}

// Seconds from the launch until the backup appears; negative when the program
// ended first or took longer than a minute.
double LaunchToRunning(const fs::path& program, const fs::path& project) {
  const fs::path backup = program.parent_path() / "Backup.prj";
  std::error_code ec;
  fs::remove(backup, ec);
  const auto t0 = std::chrono::steady_clock::now();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The program's own notes on stderr would bury the figures.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execl(program.c_str(), program.c_str(), project.c_str(), "/RUN", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return -1;
  double seconds = -1;
  for (;;) {
    if (fs::exists(backup, ec)) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      break;
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return -1;
    if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(60)) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // The program closes through its normal close on SIGTERM; one that does not is killed.
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 2000; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      fs::remove(backup, ec);
      return seconds;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  fs::remove(backup, ec);
  return seconds;
}

struct TFigure {
  double Fastest = 0;
  double Median = 0;
};

bool Measure(const char* what, const fs::path& program, const fs::path& project, int launches, TFigure& out) {
  std::vector<double> times;
  // One launch first, not counted: it brings the program's files into the page cache.
  if (LaunchToRunning(program, project) < 0) {
    std::printf("%s: the program did not start the project %s\n", what, project.c_str());
    return false;
  }
  for (int i = 0; i < launches; ++i) {
    const double s = LaunchToRunning(program, project);
    if (s < 0) {
      std::printf("%s: the program did not start the project %s\n", what, project.c_str());
      return false;
    }
    times.push_back(s);
  }
  std::sort(times.begin(), times.end());
  out.Fastest = times.front();
  out.Median = times[times.size() / 2];
  PrintFigures("%-28s fastest %6.3f s  median %6.3f s  (%d launches)\n", what, out.Fastest, out.Median, launches);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  int launches = 7;
  fs::path writeLarge;
  fs::path program = KORVIX_PROGRAM_FILE;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--launches=", 11) == 0) launches = std::max(1, std::atoi(argv[i] + 11));
    else if (std::strncmp(argv[i], "--program=", 10) == 0) program = argv[i] + 10;
    else if (std::strncmp(argv[i], "--write-large=", 14) == 0) writeLarge = argv[i] + 14;
  }
  if (!fs::exists(program)) {
    std::printf("no program at %s (build the target korvix40)\n", program.c_str());
    return 1;
  }
  const fs::path small = program.parent_path() / "Beispiele" / "Counter.prj";
  fs::path large;
  std::size_t components = 0;
  {
    QApplication app(argc, argv);
    InstallDigitalClasses();
    large = LargeProject(1024, components);
  }
  if (large.empty()) {
    std::printf("the large project could not be written\n");
    return 1;
  }
  if (!writeLarge.empty()) {
    std::error_code ec;
    fs::copy_file(large, writeLarge, fs::copy_options::overwrite_existing, ec);
    fs::remove_all(ScratchFolder(), ec);
    std::printf("%s: %zu components%s\n", writeLarge.c_str(), components, ec ? " (not written)" : "");
    return ec ? 1 : 0;
  }
  std::printf("platform: %s\n",
              qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "X server" : qgetenv("QT_QPA_PLATFORM").constData());
  TFigure s, l;
  const std::string largeName = std::to_string(components) + " components";
  const bool ok =
      Measure("small example", program, small, launches, s) && Measure(largeName.c_str(), program, large, launches, l);
  std::error_code ec;
  fs::remove_all(ScratchFolder(), ec);
  if (!ok) return 1;
  PrintFigures("large / small (medians): %.2f\n", l.Median / s.Median);
  PrintFigures("small example: median %.2f of 0.25 s;  %s: median %.2f of 0.7 s\n", s.Median / 0.25, largeName.c_str(),
              l.Median / 0.7);
  return 0;
}
