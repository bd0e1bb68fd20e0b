// Something that is no regular file where a component's data file belongs: a pipe that
// someone reads, a folder, or a link to a terminal standing for a serial port. Whatever
// reached the pipe or the terminal can be taken out; the name is gone again with this.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class TNoFileAtName {
 public:
  enum TKind { Pipe, Folder, Terminal };
  static constexpr TKind kKinds[] = {Pipe, Folder, Terminal};

  TNoFileAtName(TKind kind, std::filesystem::path path) : kind_(kind), path_(std::move(path)) {
    switch (kind) {
      case Pipe:
        // The read end held, so that an open for writing would succeed.
        if (::mkfifo(path_.c_str(), 0600) == 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        made_ = fd_ >= 0;
        break;
      case Folder: made_ = std::filesystem::create_directory(path_); break;
      case Terminal:
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        made_ =
            fd_ >= 0 && ::grantpt(fd_) == 0 && ::unlockpt(fd_) == 0 && ::symlink(::ptsname(fd_), path_.c_str()) == 0;
        break;
    }
  }
  ~TNoFileAtName() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  TNoFileAtName(const TNoFileAtName&) = delete;
  TNoFileAtName& operator=(const TNoFileAtName&) = delete;

  bool Made() const { return made_; }
  const char* What() const {
    static const char* const kWhat[] = {"a pipe", "a folder", "a terminal"};
    return kWhat[kind_];
  }
  // What was written into the pipe or the terminal since the last call.
  std::string Arrived() {
    std::string bytes;
    char buffer[256];
    ssize_t n;
    while (fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  TKind kind_;
  std::filesystem::path path_;
  int fd_ = -1;
  bool made_ = false;
};
