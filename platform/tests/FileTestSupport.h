// A fresh folder for each test inside the process's own program folder.
#pragma once

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"

class FileTest : public ::testing::Test {
 protected:
  std::vector<std::string> Listing() const { return dir_.Listing(); }

  TTempDir dir_{files::ProgramDir()};
};

// How often each watch of `inotifyFd` (for IN_OPEN) saw its file opened since the last call;
// opens lost to a full queue count under -1.
inline std::map<int, int> OpensByWatch(int inotifyFd) {
  std::map<int, int> opens;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(inotifyFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return opens;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) ++opens[-1];
      if (event->mask & IN_OPEN) ++opens[event->wd];
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}
