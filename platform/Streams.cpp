/*
 * Moves bytes between callers, memory and files through one stream interface. The base class
 * builds exact-count transfers and stream-to-stream copying on the virtual Read, Write and Seek,
 * turning a short transfer into an exception. The memory stream keeps its bytes in a vector with a
 * position beside it, and loads a file by opening a file stream and copying from that. The file
 * stream works on a descriptor and keeps its own copy of the offset, so each operation that moves
 * the descriptor must update that copy as well.
 */
#include "platform/Streams.h"

#include "platform/Files.h"
#include "platform/ReadReasons.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

// Finds the size by seeking to the end and back, for streams without a cheaper way; both streams
// here override it.
std::int64_t TStream::Size() {
  const std::int64_t pos = Seek(0, soFromCurrent);
  const std::int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count < 0) throw EReadError(readreason::Text(readreason::kStream, {readreason::kNegativeByteCount}));
  // A short read throws after the bytes it did get were consumed: the position is not put back,
  // and the buffer may be partly filled.
  if (count != 0 && Read(buffer, count) != count)
    throw EReadError(readreason::Text(readreason::kStream, {readreason::kEndOfStream}));
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count < 0) throw EWriteError("Stream write error: negative byte count");
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Only a count of 0 rewinds the source; any other count copies from where the source stands. An
  // empty source then leaves the count at 0, so nothing is written and 0 is returned.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const std::int64_t total = count;
  // One buffer of at most 0xF000 (61440) bytes serves the whole copy: 150000 bytes go as 61440,
  // 61440 and 27120.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::int64_t>(count, 0xF000)));
  while (count > 0) {
    const std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    count -= n;
  }
  return total;
}

// ---------------------------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = Size();
  // Seek may leave the position beyond the end; without this test the difference below would be
  // negative.
  if (count <= 0 || pos_ >= size) return 0;
  const std::int64_t n = std::min(count, size - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::int64_t end = pos_ + count;
  // Writing past the end grows the data, and resize zero-fills any gap: with 4 bytes held and the
  // position at 10, writing 2 bytes gives a size of 12 with bytes 4 to 9 zero.
  if (end > Size()) data_.resize(static_cast<std::size_t>(end));
  std::memcpy(data_.data() + pos_, buffer, static_cast<std::size_t>(count));
  pos_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == soFromCurrent) base = pos_;
  if (origin == soFromEnd) base = Size();
  // No upper limit is checked: a target past the end is accepted and the data grows only when
  // something is written there.
  const std::int64_t target = base + offset;
  if (target < 0) throw EStreamError("Stream seek error: position before the beginning");
  pos_ = target;
  return pos_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) throw EStreamError("Stream error: negative size");
  data_.resize(static_cast<std::size_t>(size));
  pos_ = std::min(pos_, size);
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const std::int64_t size = source.Size();
  // Read into a separate vector first, so a source that fails midway leaves this stream's contents
  // and position unchanged.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  source.ReadBuffer(data.data(), size);
  data_ = std::move(data);
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const {
  target.WriteBuffer(data_.data(), static_cast<std::int64_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::filesystem::path& path) {
  TFileStream file(path, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::filesystem::path& path) const {
  try {
    files::AtomicWriteFile(path, std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
  } catch (const files::EFileError& e) {
    // Converted so that a failed save reaches callers as a stream error, like the other write
    // failures here.
    throw EWriteError(e.what());
  }
}

// ---------------------------------------------------------------------------

TFileStream::TFileStream(const std::filesystem::path& path, unsigned mode) : path_(path) {
  int flags;
  // fmCreate has to be compared whole and first: its low two bits are 0, so the masked tests below
  // would take it for read-only.
  if (mode == fmCreate)
    flags = O_RDWR | O_CREAT | O_TRUNC;
  else if ((mode & 3) == fmOpenWrite)
    flags = O_WRONLY;
  else if ((mode & 3) == fmOpenReadWrite)
    flags = O_RDWR;
  else
    flags = O_RDONLY;
  // Only a regular file: a pipe named as a project would hold the program until a writer
  // came, and neither a pipe nor a device nor a folder is a file of the program.
  std::string reason;
  fd_ = files::OpenRegularFile(path, flags, reason);
  if (fd_ < 0) {
    if (mode == fmCreate) throw EFCreateError("Cannot create file " + Quoted(path) + ". " + reason);
    throw EFOpenError("Cannot open file " + Quoted(path) + ". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd_, p + done, static_cast<std::size_t>(count - done));
    // A signal that interrupts the call is no failure, so the read is repeated. End of file and
    // real errors both end the loop with a short count, which ReadBuffer reports as an exception.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  pos_ += done;
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  // Advanced by what was really written, so after a partial write the position still matches the
  // descriptor's offset.
  pos_ += done;
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soFromBeginning ? SEEK_SET : origin == soFromCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError("Stream seek error in " + Quoted(path_) + ". " + files::ErrnoText(errno));
  pos_ = r;
  return r;
}

std::int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw EStreamError("Stream error in " + Quoted(path_) + ". " + files::ErrnoText(errno));
  return st.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw EStreamError("Cannot set the size of " + Quoted(path_) + ". " + files::ErrnoText(errno));
  // ftruncate leaves the offset alone, so a position beyond the new end is pulled back: at 100,
  // shrinking to 40 moves it to 40.
  if (Position() > size) Seek(size, soFromBeginning);
}
