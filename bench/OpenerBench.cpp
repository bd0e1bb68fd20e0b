// What the byte-file writer pays for opening its name at every clock edge, against a plain
// open, write and close of the same name in the same run: a creating append of one byte to an
// existing file, in a folder of one's own and in a shared sticky one (where the rule on files
// planted by others is looked up), and to a file reached through a link; a read of one byte.
// The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/Print.h"
#include "platform/ByteFiles.h"

namespace {

namespace fs = std::filesystem;

enum TPlace { kOwnFolder, kStickyFolder, kThroughLink };
const char* const kPlaces[] = {"a folder of one's own", "a shared sticky folder", "a link"};

struct TFolder {
  TFolder() {
    std::string name = (fs::temp_directory_path() / "opener-bench-XXXXXX").string();
    root = ::mkdtemp(name.data()) ? fs::path(name) : fs::path();
    fs::create_directory(root / "geteilt");
    fs::permissions(root / "geteilt", fs::perms(01777));
    for (const fs::path& file : {root / "datei.bin", root / "geteilt" / "datei.bin"})
      ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    fs::create_symlink(root / "datei.bin", root / "verweis");
  }
  ~TFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path Name(int place) const {
    return place == kStickyFolder ? root / "geteilt" / "datei.bin" : place == kThroughLink ? root / "verweis" : root / "datei.bin";
  }
  // Kept small, so that the file's size costs nothing.
  void Empty() const {
    ::truncate((root / "datei.bin").c_str(), 0);
    ::truncate((root / "geteilt" / "datei.bin").c_str(), 0);
  }
  fs::path root;
};

// Nanoseconds a call, by label.
std::map<std::string, double> gNs;

void BM_PlainAppend(benchmark::State& state) {
  const TFolder folder;
  const std::string name = folder.Name(static_cast<int>(state.range(0))).string();
  std::size_t n = 0;
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    benchmark::DoNotOptimize(::write(fd, "A", 1));
    ::close(fd);
    if (++n % 100000 == 0) folder.Empty();
  }
  state.SetLabel(std::string("plain, ") + kPlaces[state.range(0)]);
}
BENCHMARK(BM_PlainAppend)->DenseRange(0, 2);

void BM_ByteFileAppend(benchmark::State& state) {
  const TFolder folder;
  const std::string name = folder.Name(static_cast<int>(state.range(0))).string();
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(files::AppendToFile(name.c_str(), "A", true));
    if (++n % 100000 == 0) folder.Empty();
  }
  state.SetLabel(std::string("byte file, ") + kPlaces[state.range(0)]);
}
BENCHMARK(BM_ByteFileAppend)->DenseRange(0, 2);

void BM_ByteFileRead(benchmark::State& state) {
  const TFolder folder;
  const std::string name = folder.Name(kOwnFolder).string();
  for (auto _ : state) benchmark::DoNotOptimize(files::ReadByteAt(name.c_str(), 0, true));
  state.SetLabel("byte file read");
}
BENCHMARK(BM_ByteFileRead);

class TRatios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) gNs[run.report_label] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRatios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double plain = gNs["plain, a folder of one's own"];
  if (plain <= 0) return 0;
  for (const auto& [key, ns] : gNs)
    PrintFigures("%s: %.0f ns, %.2f times a plain creating append in a folder of one's own\n", key.c_str(), ns,
                 ns / plain);
  return 0;
}
