/*
 * Keeps a descriptor open while a library reopens the file through its /proc name, which stops
 * working once that descriptor is closed.
 */
#include "platform/HeldFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace files {

void THeldFile::Take(int fd) {
  Close();
  fd_ = fd;
}

void THeldFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string OwnDescriptorName(int fd) {
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  struct stat through {};
  struct stat held {};
  if (::stat(name.c_str(), &through) != 0 || ::fstat(fd, &held) != 0) return {};
  // Device and inode together identify one file.
  if (through.st_dev != held.st_dev || through.st_ino != held.st_ino) return {};
  return name;
}

}  // namespace files
