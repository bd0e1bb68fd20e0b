// A pipe put under a name in turns with a regular file while something loads what the name
// holds: for tests that a stored name reaches a library only as bytes read through the opener.
// A look at the name before an open by name leaves a moment in which the pipe comes; the open
// then waits for a writer, and the program with it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

// Runs `load` while `pipe` is watched for a reader; true when one opened it. Whatever opens
// the pipe meanwhile is let go at once by a writer that comes and leaves.
inline bool PipeOpenedWhile(const std::filesystem::path& pipe, const std::function<void()>& load) {
  std::atomic<bool> done{false}, opened{false};
  std::thread writer([&] {
    while (!done) {
      // Succeeds only while a reader has the pipe open or waits for a writer.
      if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        opened = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  load();
  // A reader that comes late is still seen.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  done = true;
  writer.join();
  return opened;
}

struct TPipeSwaps {
  long Chances = 0;     // loads during which the name went from the file to the pipe and back
  bool Opened = false;  // something opened the pipe to read
};

// `file` (a regular file, left in place) and a pipe take turns under `name`, in `name`'s folder,
// while `load` runs again and again, until `chances` loads met both or `mostLoads` were made.
// A reader that opened the pipe is let go at once by a writer that comes and leaves.
inline TPipeSwaps SwapAPipeUnder(const std::filesystem::path& name, const std::filesystem::path& file,
                                 const std::function<void()>& load, long chances, long mostLoads) {
  const std::filesystem::path dir = name.parent_path();
  const std::filesystem::path pipe = dir / ".swapped.pipe", next = dir / ".swapped.next";
  TPipeSwaps result;
  if (::mkfifo(pipe.c_str(), 0600) != 0) return result;
  std::atomic<bool> done{false}, opened{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    for (long n = 0; !done; ++n) {
      // Another link to the same file or pipe, renamed over the name: never a moment without it.
      ::unlink(next.c_str());
      if (::link((n % 2 ? file : pipe).c_str(), next.c_str()) == 0 && ::rename(next.c_str(), name.c_str()) == 0)
        swaps.fetch_add(1);
      // Succeeds only while a reader has the pipe open or waits for a writer.
      if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        opened = true;
        ::close(fd);
      }
    }
  });
  for (long n = 0; n < mostLoads && result.Chances < chances; ++n) {
    const long before = swaps.load();
    load();
    if (swaps.load() - before >= 2) ++result.Chances;
  }
  done = true;
  swapper.join();
  ::unlink(next.c_str());
  ::unlink(pipe.c_str());
  result.Opened = opened;
  return result;
}
