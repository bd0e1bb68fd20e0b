// The typed writer and reader of the object stream: every value carries a type
// byte in front, and records may mix in untagged raw blocks of fixed width.
// Both go through the same buffer, so bytes always come out in call order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Streams.h"
#include "platform/Types.h"

// Type bytes as the desktop library numbers them; only the ones a writer
// produces are accepted by the typed reads.
enum TValueType : std::uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21,
};

constexpr std::size_t kObjectStreamBufSize = 2000;

class TWriter {
 public:
  explicit TWriter(TStream& stream, std::size_t bufSize = kObjectStreamBufSize);
  // Flushes what is still buffered. A write error cannot leave a destructor:
  // call FlushBuffer first wherever a failed save has to be reported.
  ~TWriter();
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  TStream& Stream() { return stream_; }
  // Hands the buffered bytes to the stream; anyone writing to the stream directly
  // must call this first.
  void FlushBuffer();
  // The logical position: the stream's position plus what is still buffered.
  std::int64_t Position() const;

  // Smallest of type 2 (int8), 3 (int16 LE) and 4 (int32 LE).
  void WriteInteger(std::int32_t value);
  void WriteBoolean(bool value);
  // Pure ASCII: type 6 with a length byte up to 255 bytes, type 12 with a 4-byte
  // length beyond; any other character: type 20, 4-byte length, the UTF-8 bytes.
  void WriteString(std::string_view utf8);
  // Type 5 and the 10-byte extended value.
  void WriteFloat(Extended value);
  void WriteValue(TValueType type);

  // Untagged raw blocks, little-endian.
  void Write(const void* data, std::size_t count);
  void WriteRawUInt8(std::uint8_t value);
  void WriteRawInt16(std::int16_t value);
  void WriteRawUInt16(std::uint16_t value);
  void WriteRawInt32(std::int32_t value);
  void WriteRawUInt32(std::uint32_t value);
  void WriteRawInt64(std::int64_t value);
  void WriteRawSingle(float value);
  void WriteRawDouble(double value);
  void WriteRawExtended(Extended value);
  // See Real48ToBytes for values the 6-byte format cannot hold.
  void WriteRawReal48(Extended value);
  // ShortString[declaredLength]: length byte and the full declared size in
  // Windows-1252, cut to the declared length, padded with zero bytes.
  void WriteShortString(std::string_view utf8, int declaredLength);

 private:
  TStream& stream_;
  std::vector<std::uint8_t> buf_;
  std::size_t bufPos_ = 0;
};

// Every typed read accepts each form TWriter produces. A wrong type byte, an
// early end, a length beyond the bytes left or a negative count raises
// EReadError naming the position; nothing is allocated from a length that
// the stream cannot hold.
class TReader {
 public:
  explicit TReader(TStream& stream, std::size_t bufSize = kObjectStreamBufSize);
  // Gives back the bytes read ahead (see FlushBuffer).
  ~TReader();
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;

  TStream& Stream() { return stream_; }
  // Drops the read-ahead and puts the stream at the logical read position;
  // anyone reading the stream directly must call this first.
  void FlushBuffer();
  std::int64_t Position() const;
  void SetPosition(std::int64_t pos);
  std::int64_t BytesLeft() const;

  TValueType ReadValue();
  // The next type byte without consuming it.
  TValueType NextValue();

  std::int32_t ReadInteger();
  bool ReadBoolean();
  // Types 6 and 12 holding bytes above 127 are Windows-1252 text; type 20 is
  // UTF-8, where malformed sequences become '?'.
  std::string ReadString();
  // Also takes the integer types.
  Extended ReadFloat();
  // An Integer that counts the elements following it: negative, or more than
  // the bytes left could hold, is a read error.
  std::int32_t ReadCount();

  // Untagged raw blocks, little-endian.
  void Read(void* data, std::size_t count);
  std::uint8_t ReadRawUInt8();
  std::int16_t ReadRawInt16();
  std::uint16_t ReadRawUInt16();
  std::int32_t ReadRawInt32();
  std::uint32_t ReadRawUInt32();
  std::int64_t ReadRawInt64();
  float ReadRawSingle();
  double ReadRawDouble();
  Extended ReadRawExtended();
  Extended ReadRawReal48();
  // A stored length above the declared one is cut to the declared length.
  std::string ReadShortString(int declaredLength);

 private:
  [[noreturn]] void Fail(const readreason::TReason& what, std::int64_t at) const;
  void Fill();
  std::uint8_t ReadByte();
  std::string ReadBytes(std::int32_t length, std::int64_t at);
  std::int32_t ReadIntegerOf(TValueType type, std::int64_t at, const char* expected);

  TStream& stream_;
  std::vector<std::uint8_t> buf_;
  std::size_t bufPos_ = 0;
  std::size_t bufEnd_ = 0;
  // A file's size, asked once until the stream is handed back (FlushBuffer).
  mutable std::int64_t size_ = -1;
};
