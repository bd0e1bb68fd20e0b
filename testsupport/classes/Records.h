// Component records as bytes for tests: a component's own record, the fields its
// class appends to the component record, a component record built field by field,
// and hostile variants of a class's fields in the shapes its writer gave them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TIOBauteil;

using TBytes = std::vector<std::uint8_t>;

// The version of the object stream the program writes.
constexpr std::uint8_t kRecordVersion = 44;

TBytes RecordOf(TIOBauteil& c);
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
// 0, -1 and the limits; the other Boolean; Floats NaN, infinite, huge, tiny and
// negative; Strings empty, long, huge, non-ASCII and full of separators; raw blocks
// all zero, all one bits and filled with the Integer limits), then cut short before
// each field and inside the last byte.
std::vector<THostileTail> HostileTails(const TBytes& fields);
