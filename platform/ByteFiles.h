// Data files that components read and write a piece at a time: a byte at a
// position, bytes appended, a file emptied, each through a handle held only for
// that one call; temporary files; and a buffered file for steady streams of
// frames. Nothing here allocates once a path is known, so a circuit can use
// them in its cycle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace files {

struct TByteRead {
  bool Opened = false;
  std::int64_t Size = 0;
  int Byte = -1;  // -1: no byte at that position, or not asked for
};
// A name that is no regular file (a folder, a pipe, a serial port) is never opened by the
// three below: it counts as a file that cannot be opened.
//
// Opens `path` for reading, takes its size and, with `read`, the byte at `position`,
// and closes it again.
TByteRead ReadByteAt(const char* path, std::uint64_t position, bool read);
// Appends `bytes` to the file; with `create` a missing file is made first. False when
// the file cannot be opened or not every byte was written.
bool AppendToFile(const char* path, std::string_view bytes, bool create);
// Makes the file empty, creating it when it is missing. False when it cannot be.
bool EmptyFile(const char* path);

// Writes all `size` bytes to the open descriptor, going on after an interrupted or
// partial write; false when the rest cannot be written (errno says why, 0 for a
// descriptor that takes no more).
bool WriteAll(int fd, const char* data, std::size_t size);

// A new empty file in the system's temporary folder (TMPDIR, else /tmp) whose name
// starts with `prefix`; empty when none can be made.
std::string MakeTempFile(std::string_view prefix);
// A new file "<stem>_<n><extension>" in the system's temporary folder, n counting
// from 1 past every name already taken (no file is ever replaced), holding `bytes`;
// empty when none can be made or written.
std::string WriteNewTempFile(std::string_view stem, std::string_view extension, std::string_view bytes);

// One file read or written in order through a buffer of its own; a write is on
// disk once the file is closed (or this object is gone).
class TBufferedFile {
 public:
  TBufferedFile() = default;
  ~TBufferedFile() { Close(); }
  TBufferedFile(const TBufferedFile&) = delete;
  TBufferedFile& operator=(const TBufferedFile&) = delete;

  // False, with nothing open, when the file cannot be opened.
  bool OpenRead(const char* path);
  // The file made anew, empty, for writing.
  bool Create(const char* path);
  bool IsOpen() const { return fd_ >= 0; }
  // False when not everything could be written (the rest is dropped).
  bool Write(const void* data, std::size_t size);
  // The number of bytes read: fewer than asked at the end of the file.
  std::size_t Read(void* data, std::size_t size);
  // Back to the first byte of a file being read.
  void Rewind();
  // Writes out what is buffered and closes; false when that write failed.
  bool Close();

 private:
  bool Flush();

  int fd_ = -1;
  bool writing_ = false;
  std::size_t used_ = 0;  // bytes in the buffer
  std::size_t next_ = 0;  // reading: the next byte of the buffer to hand out
  std::array<char, 4096> buffer_{};
};

}  // namespace files
