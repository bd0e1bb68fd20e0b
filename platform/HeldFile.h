// A file handed to a library that opens it again on a thread of its own (the media
// player, the sound effect): the library gets the name of a descriptor the opener
// judged, which leads to that very file whatever its stored name leads to meanwhile.
#pragma once

#include <string>

namespace files {

// The judged file, open for as long as a library may read it.
class THeldFile {
 public:
  THeldFile() = default;
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;
  ~THeldFile() { Close(); }
  // Holds `fd` from now on and closes the one held before.
  void Take(int fd);
  void Close();

 private:
  int fd_ = -1;
};

// "/proc/self/fd/N", the name under which a library opens `fd` itself, or empty without
// /proc. It is ASCII whatever letters the file's own name holds, even bytes that are no
// UTF-8, and reaches the file judged even when its name was given to another file since.
std::string OwnDescriptorName(int fd);

}  // namespace files
