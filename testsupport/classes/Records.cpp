#include "testsupport/classes/Records.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "core/Bauteil.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

namespace {

TBytes Bytes(TMemoryStream& m) { return {m.Memory(), m.Memory() + m.Size()}; }

template <class Fn>
TBytes Written(Fn&& write) {
  // The inner scope ends the writer's life before the bytes are copied, so output it hands over
  // only on destruction is still included.
  TMemoryStream m;
  {
    TWriter w(m);
    write(w);
  }
  return Bytes(m);
}

std::uint32_t LittleEndian32(const TBytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

using TKind = TFieldShape::TKind;

// The kind and the size after the type byte of a typed value starting at `at`;
// false when none of the writer's types starts there.
bool TypedValueAt(const TBytes& f, std::size_t at, TKind& kind, std::size_t& size) {
  // Bytes left after the type byte. The caller must pass `at` below f.size(), or this unsigned
  // subtraction wraps.
  const std::size_t left = f.size() - at - 1;
  switch (f[at]) {
    case vaInt8: kind = TKind::Integer, size = 1; return true;
    case vaInt16: kind = TKind::Integer, size = 2; return true;
    case vaInt32: kind = TKind::Integer, size = 4; return true;
    case vaFalse:
    case vaTrue: kind = TKind::Boolean, size = 0; return true;
    case vaExtended: kind = TKind::Float, size = 10; return true;
    case vaString:
      if (left < 1) return false;
      // The size counts the length byte and the characters but not the type byte: a length byte of
      // 5 gives 6. It is what the record claims; FieldShapes checks it against the bytes that are
      // there.
      kind = TKind::String, size = 1 + std::size_t{f[at + 1]};
      return true;
    case vaLString:
    case vaUTF8String:
      if (left < 4) return false;
      kind = TKind::String, size = 4 + std::size_t{LittleEndian32(f, at + 1)};
      return true;
    default: return false;
  }
}

const char* KindName(TKind kind) {
  switch (kind) {
    case TKind::Integer: return "Integer";
    case TKind::Boolean: return "Boolean";
    case TKind::Float: return "Float";
    case TKind::String: return "String";
    case TKind::Raw: return "raw block";
  }
  return "";
}

// The pattern restarts from its first byte and is cut off at the end: six bytes of FF FF FF 7F
// give FF FF FF 7F FF FF. It must not be empty, since its size is the divisor.
TBytes Repeated(std::size_t size, std::initializer_list<std::uint8_t> pattern) {
  TBytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = pattern.begin()[i % pattern.size()];
  return out;
}

// The hostile stand-ins for one field, with what each is.
std::vector<std::pair<std::string, TBytes>> HostileValues(const TFieldShape& shape, const TBytes& fields) {
  std::vector<std::pair<std::string, TBytes>> out;
  switch (shape.Kind) {
    case TKind::Integer:
      // 70000 passes every check for a positive number and lies beyond a 16-bit one.
      for (std::int32_t v : {0, -1, INT_MIN, INT_MAX, 70000}) out.emplace_back(std::to_string(v), IntegerField(v));
      break;
    case TKind::Boolean: {
      const bool stored = fields[shape.Offset] == vaTrue;
      out.emplace_back(stored ? "false" : "true", Written([&](TWriter& w) { w.WriteBoolean(!stored); }));
      break;
    }
    case TKind::Float: {
      using L = std::numeric_limits<long double>;
      const std::pair<const char*, long double> values[] = {
          {"NaN", L::quiet_NaN()}, {"+inf", L::infinity()},    {"-inf", -L::infinity()}, {"max", L::max()},
          {"lowest", L::lowest()}, {"denormal", L::denorm_min()}, {"-1", -1.0L}};
      // Captured by initialiser: clang 14 (the fuzz builds' compiler) cannot capture a binding.
      for (const auto& [name, v] : values) out.emplace_back(name, Written([v = v](TWriter& w) { w.WriteFloat(v); }));
      break;
    }
    case TKind::String: {
      const std::pair<const char*, std::string> values[] = {
          {"empty", ""},
          {"300 characters", std::string(300, 'W')},
          {"64 KiB", std::string(65536, 'M')},
          {"non-ASCII", "\xc3\x84\xe2\x82\xac\xc3\xbf\xf0\x9f\x94\x8c"},
          {"separators", "]\r\n[x]=\"%s%n\";\t\\"}};
      for (const auto& [name, v] : values) out.emplace_back(name, Written([&v = v](TWriter& w) { w.WriteString(v); }));
      // A long text whose length says 2^31-1 bytes follow, and none do.
      out.emplace_back("length 2^31-1", TBytes{vaLString, 0xFF, 0xFF, 0xFF, 0x7F});
      break;
    }
    case TKind::Raw:
      out.emplace_back("zero bytes", TBytes(shape.Size, 0x00));
      out.emplace_back("one bits", TBytes(shape.Size, 0xFF));
      out.emplace_back("INT_MAX words", Repeated(shape.Size, {0xFF, 0xFF, 0xFF, 0x7F}));
      out.emplace_back("INT_MIN words", Repeated(shape.Size, {0x00, 0x00, 0x00, 0x80}));
      break;
  }
  return out;
}

}  // namespace

// Empty when both records are equal. If one is the start of the other, the difference lies at the
// shorter one's end and its hex part is empty: 01 02 against 01 02 03 gives "at byte 2 of 3: for
// 03 ". At most 24 bytes of each record are shown.
std::string RecordDifference(const TBytes& now, const TBytes& before) {
  std::size_t at = 0;
  while (at < now.size() && at < before.size() && now[at] == before[at]) ++at;
  if (at == now.size() && at == before.size()) return {};
  const auto hex = [at](const TBytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = at; i < b.size() && i < at + 24; ++i) {
      out += digits[b[i] >> 4];
      out += digits[b[i] & 15];
      out += ' ';
    }
    return out;
  };
  return "at byte " + std::to_string(at) + " of " + std::to_string(before.size()) + ": " + hex(now) + "for " +
         hex(before);
}

TBytes RecordOf(TIOBauteil& c) {
  TMemoryStream m;
  {
    TWriter w(m);
    c.WriteToStream(m, w);
  }
  return Bytes(m);
}

TBytes OwnFieldsOf(TIOBauteil& c) {
  TMemoryStream m;
  {
    TWriter w(m);
    // The qualified call bypasses the override and writes the base part alone. Its length is where
    // the class's own fields begin in the full record, which holds only if the class writes that
    // base part first and with the same length.
    c.TIOBauteil::WriteToStream(m, w);
  }
  const TBytes all = RecordOf(c);
  return TBytes(all.begin() + m.Size(), all.end());
}

// Writes the header by hand so that the pin counts can disagree with the tail, which is appended
// unchanged. The version decides which header parts exist: one boolean per pin from 3 on, a
// further boolean and a string from 40 on. One input and one output give the pin booleans false,
// true.
TBytes ComponentRecord(int inputs, int outputs, const TBytes& tail, std::uint8_t version) {
  TBytes record = Written([&](TWriter& w) {
    w.WriteInteger(0);
    w.WriteInteger(1200);
    w.WriteInteger(500);
    w.WriteInteger(inputs);
    w.WriteInteger(outputs);
    w.WriteBoolean(false);
    if (version >= 3)
      for (int i = 0; i < inputs + outputs; ++i) w.WriteBoolean(i % 2 == 1);
    if (version >= 40) {
      w.WriteBoolean(true);
      w.WriteString("Stored");
    }
  });
  record.insert(record.end(), tail.begin(), tail.end());
  return record;
}

TBytes IntegerField(std::int32_t value) {
  return Written([value](TWriter& w) { w.WriteInteger(value); });
}

void ReadInto(TIOBauteil& c, const TBytes& bytes, std::uint8_t version) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing left the position at the end, so without this the reader would find nothing.
  m.Seek(0, soFromBeginning);
  TReader r(m);
  c.ReadFromStream(m, r, version);
}

// The shapes cover the bytes in order without gaps or overlaps. They go by byte values alone: a
// raw byte that equals a type code, with enough bytes behind it, counts as a typed field.
std::vector<TFieldShape> FieldShapes(const TBytes& fields) {
  std::vector<TFieldShape> shapes;
  std::size_t at = 0;
  while (at < fields.size()) {
    TKind kind;
    std::size_t size = 0;
    // A value that claims more than is left is not taken as typed: a vaInt32 byte with three bytes
    // after it becomes raw, and the scan moves on by one byte.
    if (TypedValueAt(fields, at, kind, size) && size <= fields.size() - at - 1) {
      shapes.push_back({kind, at, 1 + size});
      at += 1 + size;
      continue;
    }
    // Neighbouring raw bytes grow into one block, so raw bytes at 10, 11 and 12 give a single
    // shape of size 3 at offset 10.
    if (!shapes.empty() && shapes.back().Kind == TKind::Raw && shapes.back().Offset + shapes.back().Size == at)
      ++shapes.back().Size;
    else
      shapes.push_back({TKind::Raw, at, 1});
    ++at;
  }
  return shapes;
}

// One splice object is refilled for every visit, and the bytes behind Middle may be overwritten at
// a later field, so a visitor must copy whatever it keeps.
void ForEachHostileSplice(const TBytes& fields, const std::function<void(const THostileSplice&)>& visit) {
  // Integer, Float and String stand-ins are the same for every field of their
  // kind (the 64 KiB string among them), so they are made once.
  std::vector<std::pair<std::string, TBytes>> sameForEvery[5];
  std::vector<std::pair<std::string, TBytes>> ownOfField;
  const std::vector<TFieldShape> shapes = FieldShapes(fields);
  THostileSplice splice;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const TFieldShape& s = shapes[i];
    const std::vector<std::pair<std::string, TBytes>>* values = &ownOfField;
    if (s.Kind == TKind::Integer || s.Kind == TKind::Float || s.Kind == TKind::String) {
      auto& cached = sameForEvery[static_cast<int>(s.Kind)];
      if (cached.empty()) cached = HostileValues(s, fields);
      values = &cached;
    } else {
      ownOfField = HostileValues(s, fields);
    }
    const std::string field = "field " + std::to_string(i) + " (" + KindName(s.Kind) + ")";
    splice.Offset = s.Offset;
    splice.ResumeAt = s.Offset + s.Size;
    for (const auto& [what, bytes] : *values) {
      splice.What = field + " " + what;
      splice.Middle = &bytes;
      visit(splice);
    }
    // With no replacement and the resume point at the end, only the fields before this one remain;
    // for the first field that is nothing at all.
    splice.What = "cut before " + field;
    splice.Middle = nullptr;
    splice.ResumeAt = fields.size();
    visit(splice);
  }
  // Drops just the final byte. For a last field of one byte this would repeat the cut before it,
  // so that case is left out.
  if (!shapes.empty() && shapes.back().Size > 1)
    visit({"cut inside the last field", fields.size() - 1, nullptr, fields.size()});
}

// Every tail is a full copy of the fields with its damage applied, so memory grows with the number
// of cases times the record's size.
std::vector<THostileTail> HostileTails(const TBytes& fields) {
  std::vector<THostileTail> tails;
  ForEachHostileSplice(fields, [&](const THostileSplice& s) {
    TBytes bytes(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(s.Offset));
    if (s.Middle) bytes.insert(bytes.end(), s.Middle->begin(), s.Middle->end());
    bytes.insert(bytes.end(), fields.begin() + static_cast<std::ptrdiff_t>(s.ResumeAt), fields.end());
    tails.push_back({s.What, std::move(bytes)});
  });
  return tails;
}

// The record reads as head, fields up to the splice, replacement, rest of the fields. With a head
// of 20 bytes, 30 bytes of fields, offset 7, a replacement of 5 and resume point 10, the size is
// 20 + 7 + 5 + 20 = 52.
TSplicedStream::TSplicedStream(const TBytes& head, const TBytes& fields, const THostileSplice& splice) {
  const auto n = [](std::size_t size) { return static_cast<std::int64_t>(size); };
  pieces_[0] = {head.data(), n(head.size())};
  pieces_[1] = {fields.data(), n(splice.Offset)};
  pieces_[2] = splice.Middle ? TPiece{splice.Middle->data(), n(splice.Middle->size())} : TPiece{nullptr, 0};
  pieces_[3] = {fields.data() + splice.ResumeAt, n(fields.size() - splice.ResumeAt)};
  for (const TPiece& p : pieces_) size_ += p.Size;
}

// One read may cross several pieces: at position 3 with a head of 4 bytes, a read of 2 takes one
// byte from the head and one from the next piece that has any. At the end it returns fewer bytes
// than asked for, down to 0, and does not throw.
std::int64_t TSplicedStream::Read(void* buffer, std::int64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  std::int64_t start = 0;  // of the piece
  for (const TPiece& p : pieces_) {
    if (done == count) break;
    const std::int64_t from = pos_ - start;
    start += p.Size;
    // Skips pieces that lie before the position, and empty ones too, so the null data of an absent
    // replacement never reaches memcpy.
    if (from >= p.Size) continue;
    const std::int64_t n = std::min(count - done, p.Size - from);
    std::memcpy(out + done, p.Data + from, static_cast<std::size_t>(n));
    done += n;
    pos_ += n;
  }
  return done;
}

std::int64_t TSplicedStream::Write(const void*, std::int64_t) { throw EWriteError("spliced record is read-only"); }

// A position past the end is accepted, and reads from there return 0. One before the start throws
// and leaves the position as it was.
std::int64_t TSplicedStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == soFromBeginning ? 0 : origin == soFromCurrent ? pos_ : size_;
  if (base + offset < 0) throw EStreamError("seek before the start of the record");
  pos_ = base + offset;
  return pos_;
}

void TSplicedStream::SetSize(std::int64_t) { throw EWriteError("spliced record is read-only"); }

// Rewinds first, so the stream may arrive at any position and the same one can be read again.
void ReadInto(TIOBauteil& c, TStream& stream, std::uint8_t version) {
  stream.Seek(0, soFromBeginning);
  TReader r(stream);
  c.ReadFromStream(stream, r, version);
}
