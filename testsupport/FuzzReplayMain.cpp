// The main of a fuzz target in the normal build: runs the target once on the
// empty input and once on every file named or found in the folders named, as
// the fuzzing engine's first pass does, so every build compiles each harness
// and replays its seeds and kept reproducers without the engine.
// Usage: fuzz_<name> <seed folder> [<folder or file>...]; the seed folder must
// hold inputs (a target without seeds replays nothing), the others may be
// missing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// The files of a folder in name order (so a failure repeats in the same
// order), or the file itself.
std::vector<fs::path> InputsOf(const fs::path& where) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (fs::is_directory(where, ec)) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(where, ec))
      if (e.is_regular_file(ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
  } else if (fs::is_regular_file(where, ec)) {
    files.push_back(where);
  }
  return files;
}

// One input in a heap block of exactly its size, as the engine hands it over:
// a read past the end is caught by the sanitizers, and the empty input has a
// pointer of its own too.
void RunBytes(const std::vector<char>& bytes) {
  const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

bool Run(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Named before it runs: a crash leaves the input that caused it as the last line.
  std::fprintf(stderr, "replay: %s (%zu bytes)\n", file.c_str(), bytes.size());
  std::fflush(stderr);
  RunBytes(bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <seed folder> [<folder or file>...]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::vector<fs::path> found = InputsOf(argv[i]);
    if (i == 1 && found.empty()) {
      std::fprintf(stderr, "replay: no seed inputs in %s\n", argv[i]);
      return 1;
    }
    inputs.insert(inputs.end(), found.begin(), found.end());
  }
  RunBytes({});
  bool ok = true;
  for (const fs::path& file : inputs) ok = Run(file) && ok;
  std::printf("replay: %zu inputs and the empty one\n", inputs.size());
  return ok ? 0 : 1;
}
