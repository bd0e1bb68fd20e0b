/*
 * Moves bytes between memory and files through POSIX descriptors. The one-shot functions open, act
 * and close within a single call and so share no state, while the buffered class keeps its
 * descriptor and one buffer between calls, used for reading or for writing but not both at once.
 * Writing in either style ends in WriteAll, which carries on after a short write. Failures come
 * back as return values.
 */
#include "platform/ByteFiles.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RegularFile.h"

namespace files {

namespace {

// Non-blocking, so that a name that turns out to be a pipe or a device never holds
// the cycle; regular files behave as ever.
int OpenRetrying(const char* path, int flags, mode_t mode = 0644) {
  int fd;
  // O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
  do fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// What names no regular file, a serial port above all, is turned away unopened: the
// components open their names at every clock edge, and each open of a port would raise
// its control lines and reset the board behind it.
int OpenFile(const char* path, int flags) {
  TNoRegularFile why{};
  return OpenRegularFile(path, flags, 0644, why);
}

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t size) {
  // A write that returns 0 sets no errno, so an error left by an earlier call would otherwise be
  // taken for this one's.
  errno = 0;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part: of 10000 bytes with 4096 taken, the next pass offers the
    // remaining 5904.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

TByteRead ReadByteAt(const char* path, std::uint64_t position, bool read) {
  TByteRead result;
  const int fd = OpenFile(path, O_RDONLY);
  if (fd < 0) return result;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    result.Opened = true;
    result.Size = st.st_size;
    unsigned char byte = 0;
    // At or past the end pread returns 0 and Byte stays -1. The unsigned type keeps a stored 0xFF
    // at 255, distinct from that -1.
    if (read && ::pread(fd, &byte, 1, static_cast<off_t>(position)) == 1) result.Byte = byte;
  }
  ::close(fd);
  return result;
}

bool AppendToFile(const char* path, std::string_view bytes, bool create) {
  // With O_APPEND the system places each write at the current end, so no seek is needed.
  const int fd = OpenFile(path, O_WRONLY | O_APPEND | (create ? O_CREAT : 0));
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes.data(), bytes.size());
  // close comes first in the expression so that the descriptor is released even after a failed
  // write.
  return ::close(fd) == 0 && written;
}

bool EmptyFile(const char* path) {
  const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  return ::close(fd) == 0;
}

std::string MakeTempFile(std::string_view prefix) {
  std::string name = (QDir::tempPath() + QLatin1Char('/')).toStdString();
  name.append(prefix);
  name += "XXXXXX";
  // mkstemp replaces the six X in place, so the string must be writable and afterwards holds the
  // real name.
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

std::string WriteNewTempFile(std::string_view stem, std::string_view extension, std::string_view bytes) {
  const std::string folder = (QDir::tempPath() + QLatin1Char('/')).toStdString();
  for (int n = 1; n < 100000; ++n) {
    std::string name = folder;
    name.append(stem);
    name += "_" + std::to_string(n);
    name.append(extension);
    // O_EXCL: a name taken meanwhile by anyone is never opened, let alone truncated.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      // Only a taken name is worth another number; any other error would meet the next name too.
      if (errno == EEXIST) continue;
      return {};
    }
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    const bool ok = ::close(fd) == 0 && written;
    if (ok) return name;
    ::unlink(name.c_str());
    return {};
  }
  return {};
}

bool TBufferedFile::OpenRead(const char* path) {
  Close();
  fd_ = OpenRetrying(path, O_RDONLY);
  writing_ = false;
  return fd_ >= 0;
}

bool TBufferedFile::Create(const char* path) {
  Close();
  fd_ = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  writing_ = true;
  return fd_ >= 0;
}

bool TBufferedFile::Flush() {
  const bool ok = WriteAll(fd_, buffer_.data(), used_);
  // Cleared even after a failed write: a buffer left full would give Write no room, and its loop
  // would never end.
  used_ = 0;
  return ok;
}

bool TBufferedFile::Write(const void* data, std::size_t size) {
  if (fd_ < 0 || !writing_) return false;
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (size > 0) {
    // A full buffer goes out only when more bytes follow. Writing 5000 bytes into an empty one
    // copies 4096, flushes, and leaves 904 waiting. Flush stands before ok so that it still runs
    // after an earlier failure.
    if (used_ == buffer_.size()) ok = Flush() && ok;
    const std::size_t n = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, p, n);
    used_ += n;
    p += n;
    size -= n;
  }
  return ok;
}

std::size_t TBufferedFile::Read(void* data, std::size_t size) {
  if (fd_ < 0 || writing_) return 0;
  char* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    if (next_ == used_) {
      ssize_t n;
      do n = ::read(fd_, buffer_.data(), buffer_.size());
      while (n < 0 && errno == EINTR);
      next_ = 0;
      used_ = n > 0 ? static_cast<std::size_t>(n) : 0;
      // A read error ends the loop just as the end of the file does; what was copied so far is
      // still counted.
      if (used_ == 0) break;
    }
    const std::size_t n = std::min(size - done, used_ - next_);
    std::memcpy(p + done, buffer_.data() + next_, n);
    next_ += n;
    done += n;
  }
  return done;
}

void TBufferedFile::Rewind() {
  if (fd_ < 0) return;
  if (writing_) Flush();
  ::lseek(fd_, 0, SEEK_SET);
  // Without this reset, Read would first hand out bytes buffered from the old position.
  used_ = next_ = 0;
}

bool TBufferedFile::Close() {
  if (fd_ < 0) return true;
  // Buffered bytes must go out while the descriptor is open. A failed flush does not stop the
  // close, and the -1 set below makes a second Close do nothing.
  const bool flushed = !writing_ || Flush();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  used_ = next_ = 0;
  return flushed && closed;
}

}  // namespace files
