// Component records as bytes for tests: a component's own record, the fields its
// class appends to the component record, a component record built field by field,
// and hostile variants of a class's fields in the shapes its writer gave them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Streams.h"

class TIOBauteil;

using TBytes = std::vector<std::uint8_t>;

// The version of the object stream the program writes.
constexpr std::uint8_t kRecordVersion = 44;

TBytes RecordOf(TIOBauteil& c);
// Empty when the records are the same, else where they part: the offset and up
// to 24 bytes of each from there, in hex.
std::string RecordDifference(const TBytes& now, const TBytes& before);
// The class's own fields: its record after the component record.
TBytes OwnFieldsOf(TIOBauteil& c);
// A component record at (1200, 500) with the given pin counts (every other pin
// inverted, caption "Stored" from version 40), then `tail`.
TBytes ComponentRecord(int inputs, int outputs, const TBytes& tail, std::uint8_t version = kRecordVersion);
TBytes IntegerField(std::int32_t value);
void ReadInto(TIOBauteil& c, const TBytes& bytes, std::uint8_t version = kRecordVersion);

// One field of a class's record as the typed writer laid it out. Bytes that start
// no typed value of the writer's (or one that would run past the end) belong to raw
// blocks; a raw block whose bytes happen to read as a typed value is taken as one,
// and its hostile variants are hostile input all the same.
struct TFieldShape {
  enum class TKind { Integer, Boolean, Float, String, Raw };
  TKind Kind;
  std::size_t Offset;
  std::size_t Size;  // type byte included
};
std::vector<TFieldShape> FieldShapes(const TBytes& fields);

struct THostileTail {
  std::string What;
  TBytes Bytes;
};
// `fields` with one field at a time replaced by extremes of its own shape (Integers
// 0, -1, the limits and 70000; the other Boolean; Floats NaN, infinite, huge, tiny
// and negative; Strings empty, long, huge, non-ASCII, full of separators and one
// whose length claims 2^31-1 bytes; raw blocks
// all zero, all one bits and filled with the Integer limits), then cut short before
// each field and inside the last byte.
std::vector<THostileTail> HostileTails(const TBytes& fields);

// One of HostileTails(fields) described instead of built: the fields before
// `Offset`, then `Middle` (if any), then the fields from `ResumeAt` on. A driver's
// record of thousands of fields has tens of thousands of variants; built, each
// would copy the whole record.
struct THostileSplice {
  std::string What;
  std::size_t Offset = 0;
  const TBytes* Middle = nullptr;
  std::size_t ResumeAt = 0;
};
// Visits the variants HostileTails(fields) returns, in its order. The Middle bytes
// live until `visit` returns.
void ForEachHostileSplice(const TBytes& fields, const std::function<void(const THostileSplice&)>& visit);

// A read-only stream over `head` followed by a splice of `fields`, copying none of
// them; all three must outlive it.
class TSplicedStream : public TStream {
 public:
  TSplicedStream(const TBytes& head, const TBytes& fields, const THostileSplice& splice);
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Position() override { return pos_; }
  std::int64_t Size() override { return size_; }
  void SetSize(std::int64_t size) override;

 private:
  struct TPiece {
    const std::uint8_t* Data;
    std::int64_t Size;
  };
  TPiece pieces_[4];
  std::int64_t size_ = 0;
  std::int64_t pos_ = 0;
};
void ReadInto(TIOBauteil& c, TStream& stream, std::uint8_t version = kRecordVersion);
