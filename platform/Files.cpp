#include "platform/Files.h"

#include <mutex>
#include <system_error>

namespace files {
namespace {
std::mutex g_dirMutex;
std::filesystem::path g_programDirOverride;
}  // namespace

std::filesystem::path ProgramDir() {
  {
    std::lock_guard lock(g_dirMutex);
    if (!g_programDirOverride.empty()) return g_programDirOverride;
  }
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

void SetProgramDirOverride(const std::filesystem::path& dir) {
  std::lock_guard lock(g_dirMutex);
  g_programDirOverride = dir;
}

}  // namespace files
