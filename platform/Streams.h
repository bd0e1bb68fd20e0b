// Byte streams with the desktop library's interface: memory and file streams
// under one base, so records are written and read the same way to both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ReadReasons.h"

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Says why by a reason of the list the message table translates.
class EReadError : public EStreamError {
 public:
  explicit EReadError(const readreason::TReason& reason) : EStreamError(reason.Str()) {}
  explicit EReadError(readreason::TPattern reason) : EReadError(readreason::Text(reason)) {}
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

enum TSeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;

  // Return the number of bytes moved, which is less than count at the end.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Returns the new position; a position before 0 is refused with EStreamError.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  virtual std::int64_t Position() { return Seek(0, soFromCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, soFromBeginning); }
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size) = 0;

  // Some records hold more when written to a file than to the copy buffer.
  virtual bool IsFileStream() const { return false; }

  // Move exactly count bytes or throw (EReadError / EWriteError).
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // count 0 copies the whole source from its beginning. Returns the bytes copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

class TMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Position() override { return pos_; }
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;

  std::uint8_t* Memory() { return data_.data(); }
  const std::uint8_t* Memory() const { return data_.data(); }
  void Clear();

  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target) const;
  void LoadFromFile(const std::filesystem::path& path);
  // Written to a temporary file beside the target and renamed over it, so a
  // failed save leaves the previous file as it was.
  void SaveToFile(const std::filesystem::path& path) const;

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;
};

// Open modes; the sharing flags of the desktop library have no meaning here.
enum : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
 public:
  // fmCreate creates or truncates the file for reading and writing. A file that
  // cannot be opened raises EFOpenError (EFCreateError for fmCreate) naming it.
  TFileStream(const std::filesystem::path& path, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  // Kept here: the readers ask for it at every value, and a system call each time is slow.
  std::int64_t Position() override { return pos_; }
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;
  bool IsFileStream() const override { return true; }

  const std::filesystem::path& FileName() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::int64_t pos_ = 0;
};
