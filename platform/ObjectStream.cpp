/*
 * Moves typed and raw values between memory and a TStream through a buffer on each side. In the
 * writer all output ends in Write, which collects bytes until the buffer is full. The reader
 * fetches a buffer ahead, so its stream usually stands past the logical position until FlushBuffer
 * seeks back. Typed reads note the position before the type byte and pass it to Fail, so an error
 * names the start of the value. Lengths and counts are checked against BytesLeft before they are
 * used.
 */
#include "platform/ObjectStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/Cp1252.h"
#include "platform/Numeric.h"
#include "platform/ReadReasons.h"

namespace {

// Shifts the value instead of copying its memory, so the byte order is the same on every host:
// 0x1234 gives 34 12. Callers cast signed values to unsigned first.
template <class U>
void PutLE(std::uint8_t* out, U value) {
  for (std::size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <class U>
U GetLE(const std::uint8_t* in) {
  U value = 0;
  // The index is tested before it is decremented, because an unsigned one can never fall below 0.
  // Starting at the last byte puts the first one lowest.
  for (std::size_t i = sizeof(U); i-- > 0;) value = static_cast<U>((value << 8) | in[i]);
  return value;
}

// Names for error messages, grouped by what a caller would have asked for; a type byte outside
// these groups is reported by its number.
std::string TypeName(TValueType t) {
  switch (t) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
      return "Integer";
    case vaFalse:
    case vaTrue:
      return "Boolean";
    case vaString:
    case vaLString:
    case vaUTF8String:
      return "String";
    case vaExtended:
      return "Float";
    default:
      return readreason::Text(readreason::kValueType, {std::to_string(static_cast<int>(t))}).Str();
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TWriter::TWriter(TStream& stream, std::size_t bufSize) : stream_(stream), buf_(std::max<std::size_t>(bufSize, 16)) {}

TWriter::~TWriter() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

void TWriter::FlushBuffer() {
  const std::size_t n = bufPos_;
  // After a failed write the buffered bytes are gone, so a later flush, such as the destructor's,
  // does not send them again.
  bufPos_ = 0;  // never written twice, even when this write fails
  stream_.WriteBuffer(buf_.data(), static_cast<std::int64_t>(n));
}

std::int64_t TWriter::Position() const { return stream_.Position() + static_cast<std::int64_t>(bufPos_); }

void TWriter::Write(const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Compares with the free space instead of adding to bufPos_, which a huge count could overflow.
  // With 1990 of 2000 bytes used, a block of 20 flushes first and is then buffered, while one of
  // 5000 goes straight to the stream.
  if (count > buf_.size() - bufPos_) {
    FlushBuffer();
    // The flush above has already sent the earlier bytes, so bypassing the buffer keeps the call
    // order.
    if (count > buf_.size()) {
      stream_.WriteBuffer(p, static_cast<std::int64_t>(count));
      return;
    }
  }
  std::memcpy(buf_.data() + bufPos_, p, count);
  bufPos_ += count;
}

void TWriter::WriteValue(TValueType type) { WriteRawUInt8(type); }

// Takes 2, 3 or 5 bytes: 127 is 02 7F, 128 is 03 80 00 and 40000 is 04 40 9C 00 00.
void TWriter::WriteInteger(std::int32_t value) {
  if (value >= -128 && value <= 127) {
    const std::uint8_t b[2] = {vaInt8, static_cast<std::uint8_t>(value)};
    Write(b, 2);
  } else if (value >= -32768 && value <= 32767) {
    std::uint8_t b[3] = {vaInt16};
    PutLE(b + 1, static_cast<std::uint16_t>(value));
    Write(b, 3);
  } else {
    std::uint8_t b[5] = {vaInt32};
    PutLE(b + 1, static_cast<std::uint32_t>(value));
    Write(b, 5);
  }
}

void TWriter::WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }

void TWriter::WriteString(std::string_view utf8) {
  // The reader takes the length as a signed 32-bit number, so a longer text would come back as a
  // negative length.
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw EWriteError("Stream write error: text too long");
  // The content decides before the size does. ReadString takes bytes above 127 under types 6 and
  // 12 as Windows-1252, so even a short text with an accent must go out as type 20.
  const bool ascii = IsAscii(utf8);
  if (ascii && utf8.size() <= 255) {
    const std::uint8_t b[2] = {vaString, static_cast<std::uint8_t>(utf8.size())};
    Write(b, 2);
  } else {
    std::uint8_t b[5] = {static_cast<std::uint8_t>(ascii ? vaLString : vaUTF8String)};
    PutLE(b + 1, static_cast<std::uint32_t>(utf8.size()));
    Write(b, 5);
  }
  Write(utf8.data(), utf8.size());
}

void TWriter::WriteFloat(Extended value) {
  WriteValue(vaExtended);
  WriteRawExtended(value);
}

void TWriter::WriteRawUInt8(std::uint8_t value) { Write(&value, 1); }

void TWriter::WriteRawInt16(std::int16_t value) { WriteRawUInt16(static_cast<std::uint16_t>(value)); }

void TWriter::WriteRawUInt16(std::uint16_t value) {
  std::uint8_t b[2];
  PutLE(b, value);
  Write(b, 2);
}

void TWriter::WriteRawInt32(std::int32_t value) { WriteRawUInt32(static_cast<std::uint32_t>(value)); }

void TWriter::WriteRawUInt32(std::uint32_t value) {
  std::uint8_t b[4];
  PutLE(b, value);
  Write(b, 4);
}

void TWriter::WriteRawInt64(std::int64_t value) {
  std::uint8_t b[8];
  PutLE(b, static_cast<std::uint64_t>(value));
  Write(b, 8);
}

void TWriter::WriteRawSingle(float value) { WriteRawUInt32(std::bit_cast<std::uint32_t>(value)); }

void TWriter::WriteRawDouble(double value) { WriteRawInt64(std::bit_cast<std::int64_t>(value)); }

void TWriter::WriteRawExtended(Extended value) {
  const auto b = ExtendedToBytes(value);
  Write(b.data(), b.size());
}

void TWriter::WriteRawReal48(Extended value) {
  const auto b = Real48ToBytes(value);
  Write(b.data(), b.size());
}

void TWriter::WriteShortString(std::string_view utf8, int declaredLength) {
  declaredLength = std::clamp(declaredLength, 0, 255);
  // Converting before the cut makes the declared length count Windows-1252 bytes, one per
  // character, so no UTF-8 sequence is split.
  std::string bytes = Utf8ToCp1252(utf8);
  if (bytes.size() > static_cast<std::size_t>(declaredLength)) bytes.resize(static_cast<std::size_t>(declaredLength));
  // The length byte must be written before the resize below pads the text. "abc" with declared
  // length 5 gives 03 61 62 63 00 00, and the block is always one byte longer than the declared
  // length.
  WriteRawUInt8(static_cast<std::uint8_t>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(declaredLength), '\0');
  Write(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------

TReader::TReader(TStream& stream, std::size_t bufSize) : stream_(stream), buf_(std::max<std::size_t>(bufSize, 16)) {}

TReader::~TReader() {
  try {
    FlushBuffer();
  } catch (...) {
  }
}

// With 2000 bytes fetched and 300 consumed, this seeks back 1700. The cached size is dropped too,
// since whoever uses the stream next may change it.
void TReader::FlushBuffer() {
  const std::size_t ahead = bufEnd_ - bufPos_;
  bufPos_ = bufEnd_ = 0;
  size_ = -1;
  if (ahead) stream_.Seek(-static_cast<std::int64_t>(ahead), soFromCurrent);
}

std::int64_t TReader::Position() const {
  return stream_.Position() - static_cast<std::int64_t>(bufEnd_ - bufPos_);
}

void TReader::SetPosition(std::int64_t pos) {
  // Without this the next read would still be served from bytes buffered at the old place.
  FlushBuffer();
  stream_.SetPosition(pos);
}

std::int64_t TReader::BytesLeft() const {
  // Only a file's size is cached; other streams are asked at each call. The result stays at 0 when
  // the position lies past the end.
  if (!stream_.IsFileStream()) return std::max<std::int64_t>(0, stream_.Size() - Position());
  if (size_ < 0) size_ = stream_.Size();
  return std::max<std::int64_t>(0, size_ - Position());
}

void TReader::Fail(const readreason::TReason& what, std::int64_t at) const {
  throw EReadError(readreason::AtPosition(at, what));
}

// Overwrites the buffer, so it may be called only when everything in it has been consumed. A read
// of nothing or a negative result leaves bufEnd_ at 0, which the callers take as the end of the
// stream.
void TReader::Fill() {
  const std::int64_t n = stream_.Read(buf_.data(), static_cast<std::int64_t>(buf_.size()));
  bufPos_ = 0;
  bufEnd_ = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
}

// Loops because a request can span several fills: 10 bytes with 4 buffered are copied as 4, then
// the rest after a Fill. If the stream ends early, the bytes before the end have already been
// copied and consumed. A count of 0 succeeds even at the end.
void TReader::Read(void* data, std::size_t count) {
  auto* p = static_cast<std::uint8_t*>(data);
  while (count > 0) {
    if (bufPos_ == bufEnd_) {
      Fill();
      if (bufEnd_ == 0) Fail(readreason::Text(readreason::kEndOfStream), Position());
    }
    const std::size_t n = std::min(count, bufEnd_ - bufPos_);
    std::memcpy(p, buf_.data() + bufPos_, n);
    bufPos_ += n;
    p += n;
    count -= n;
  }
}

std::uint8_t TReader::ReadByte() {
  // Type bytes and short integers are most of a record: no copy loop for them.
  if (bufPos_ < bufEnd_) return buf_[bufPos_++];
  std::uint8_t b;
  Read(&b, 1);
  return b;
}

// The byte is not checked here; an unknown number reaches the error branch of the typed read that
// called.
TValueType TReader::ReadValue() { return static_cast<TValueType>(ReadByte()); }

// Position() does not change even when this fills the buffer, because the stream and the unread
// bytes advance by the same amount.
TValueType TReader::NextValue() {
  if (bufPos_ == bufEnd_) {
    Fill();
    if (bufEnd_ == 0) Fail(readreason::Text(readreason::kEndOfStream), Position());
  }
  return static_cast<TValueType>(buf_[bufPos_]);
}

// The caller has already consumed the type byte; at is where it stood, and expected names what was
// asked for, as ReadFloat comes here as well.
std::int32_t TReader::ReadIntegerOf(TValueType type, std::int64_t at, const char* expected) {
  switch (type) {
    case vaInt8:
      // The signed cast extends the sign: FF is -1, not 255.
      return static_cast<std::int8_t>(ReadByte());
    case vaInt16:
      return ReadRawInt16();
    case vaInt32:
      return ReadRawInt32();
    default: Fail(readreason::Text(readreason::kExpectedType, {expected, TypeName(type)}), at);
  }
}

std::int32_t TReader::ReadInteger() {
  const std::int64_t at = Position();
  return ReadIntegerOf(ReadValue(), at, "Integer");
}

bool TReader::ReadBoolean() {
  const std::int64_t at = Position();
  const TValueType type = ReadValue();
  if (type == vaTrue) return true;
  if (type == vaFalse) return false;
  Fail(readreason::Text(readreason::kExpectedType, {"Boolean", TypeName(type)}), at);
}

Extended TReader::ReadFloat() {
  const std::int64_t at = Position();
  const TValueType type = ReadValue();
  if (type == vaExtended) return ReadRawExtended();
  return ReadIntegerOf(type, at, "Float");
}

std::string TReader::ReadBytes(std::int32_t length, std::int64_t at) {
  // Both checks come before the string is allocated, so a damaged length cannot request a huge
  // block.
  if (length < 0) Fail(readreason::Text(readreason::kNegativeTextLength, {std::to_string(length)}), at);
  if (length > BytesLeft())
    Fail(readreason::Text(readreason::kTextBeyondStream, {std::to_string(length), std::to_string(BytesLeft())}), at);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  Read(bytes.data(), bytes.size());
  return bytes;
}

std::string TReader::ReadString() {
  const std::int64_t at = Position();
  const TValueType type = ReadValue();
  switch (type) {
    case vaString:
    case vaLString: {
      // A length byte is unsigned, 0 to 255, so only the 4-byte form can come out negative.
      std::string s = ReadBytes(type == vaString ? ReadByte() : ReadRawInt32(), at);
      return IsAscii(s) ? s : Cp1252ToUtf8(s);
    }
    case vaUTF8String:
      return ValidUtf8(ReadBytes(ReadRawInt32(), at));
    default: Fail(readreason::Text(readreason::kExpectedType, {"String", TypeName(type)}), at);
  }
}

std::int32_t TReader::ReadCount() {
  const std::int64_t at = Position();
  const std::int32_t count = ReadInteger();
  if (count < 0) Fail(readreason::Text(readreason::kNegativeCount, {std::to_string(count)}), at);
  // Counts at least one byte per element: 5000 elements with 300 bytes left fail here, before a
  // caller sizes anything by the count.
  if (count > BytesLeft())
    Fail(readreason::Text(readreason::kCountBeyondStream, {std::to_string(count), std::to_string(BytesLeft())}), at);
  return count;
}

std::uint8_t TReader::ReadRawUInt8() { return ReadByte(); }

std::int16_t TReader::ReadRawInt16() { return static_cast<std::int16_t>(ReadRawUInt16()); }

std::uint16_t TReader::ReadRawUInt16() {
  std::uint8_t b[2];
  Read(b, 2);
  return GetLE<std::uint16_t>(b);
}

std::int32_t TReader::ReadRawInt32() { return static_cast<std::int32_t>(ReadRawUInt32()); }

std::uint32_t TReader::ReadRawUInt32() {
  std::uint8_t b[4];
  Read(b, 4);
  return GetLE<std::uint32_t>(b);
}

std::int64_t TReader::ReadRawInt64() {
  std::uint8_t b[8];
  Read(b, 8);
  return static_cast<std::int64_t>(GetLE<std::uint64_t>(b));
}

float TReader::ReadRawSingle() { return std::bit_cast<float>(ReadRawUInt32()); }

double TReader::ReadRawDouble() { return std::bit_cast<double>(ReadRawInt64()); }

Extended TReader::ReadRawExtended() {
  std::uint8_t b[10];
  Read(b, 10);
  return ExtendedFromBytes(b);
}

Extended TReader::ReadRawReal48() {
  std::uint8_t b[6];
  Read(b, 6);
  return Real48FromBytes(b);
}

std::string TReader::ReadShortString(int declaredLength) {
  // Also keeps the read below within the 255-byte array.
  declaredLength = std::clamp(declaredLength, 0, 255);
  const std::uint8_t length = ReadByte();
  std::uint8_t bytes[255];
  // Reads the full declared size whatever the length byte says, so the next field starts in the
  // right place. Declared 5 with stored length 3 consumes 6 bytes and returns 3 characters.
  Read(bytes, static_cast<std::size_t>(declaredLength));
  const std::size_t used = std::min<std::size_t>(length, static_cast<std::size_t>(declaredLength));
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes), used));
}
