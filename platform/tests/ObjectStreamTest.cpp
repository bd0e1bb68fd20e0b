/*
 * Checks the exact bytes TWriter produces for typed and raw values, and that TReader gives the
 * same values back. Most tests write into a memory stream through one helper, load bytes through
 * another and read them with a fresh reader. A shared mixed record is written and read by a
 * matching pair of functions, which the buffer size, truncation and file tests reuse. Raw blocks
 * carry no type byte, so reads must follow the order and widths of the writes. Further tests cover
 * type and length errors, positions while data is still buffered, and write errors that surface on
 * a flush.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/ObjectStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The writer lives in an inner scope, so it is destroyed before the bytes are copied. The
// callbacks need no flush of their own, because whatever the writer still buffers reaches the
// stream at that point.
Bytes Written(const std::function<void(TWriter&)>& write, std::size_t bufSize = kObjectStreamBufSize) {
  TMemoryStream m;
  {
    TWriter w(m, bufSize);
    write(w);
  }
  return Bytes(m.Memory(), m.Memory() + m.Size());
}

// Clearing first lets a test load the same stream twice without a longer earlier content showing
// behind the new one. The rewind matters because a reader starts at the stream's current position.
void Load(TMemoryStream& m, const Bytes& b) {
  m.Clear();
  m.WriteBuffer(b.data(), static_cast<std::int64_t>(b.size()));
  m.SetPosition(0);
}

Bytes Concat(Bytes head, const std::string& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// One row per typed value: what is written, the exact bytes, and the reader getting it back.
struct TypedCase {
  const char* name;
  std::function<void(TWriter&)> write;
  Bytes bytes;
  std::function<void(TReader&)> readBack;
};

// The rows sit on both sides of each change of form. Integers take one byte up to 127, two from
// 128 and four from 32768: 40000 is 0x9C40, stored low byte first as 40 9C 00 00. ASCII text has a
// one-byte length up to 255 and a four-byte length from 256, so 300 gives 2C 01 00 00.
std::vector<TypedCase> TypedCases() {
  auto integer = [](std::int32_t v) -> std::pair<std::function<void(TWriter&)>, std::function<void(TReader&)>> {
    return {[v](TWriter& w) { w.WriteInteger(v); }, [v](TReader& r) { EXPECT_EQ(r.ReadInteger(), v); }};
  };
  // The lambdas capture the text by value, since they are called after this function has returned
  // and its local strings are gone.
  auto text = [](std::string v) -> std::pair<std::function<void(TWriter&)>, std::function<void(TReader&)>> {
    return {[v](TWriter& w) { w.WriteString(v); }, [v](TReader& r) { EXPECT_EQ(r.ReadString(), v); }};
  };
  auto flt = [](Extended v) -> std::pair<std::function<void(TWriter&)>, std::function<void(TReader&)>> {
    return {[v](TWriter& w) { w.WriteFloat(v); }, [v](TReader& r) { EXPECT_EQ(r.ReadFloat(), v); }};
  };
  auto boolean = [](bool v) -> std::pair<std::function<void(TWriter&)>, std::function<void(TReader&)>> {
    return {[v](TWriter& w) { w.WriteBoolean(v); }, [v](TReader& r) { EXPECT_EQ(r.ReadBoolean(), v); }};
  };
  // Writer and reader come from one pair built on a single value, so a row cannot write one value
  // and expect another.
  auto row = [](const char* name, auto wr, Bytes bytes) { return TypedCase{name, wr.first, std::move(bytes), wr.second}; };
  const std::string s255(255, 'x'), s256(256, 'y'), s300(300, 'z');
  return {
      row("Integer 0", integer(0), {0x02, 0x00}),
      row("Integer 127", integer(127), {0x02, 0x7F}),
      row("Integer -128", integer(-128), {0x02, 0x80}),
      row("Integer 128", integer(128), {0x03, 0x80, 0x00}),
      row("Integer -129", integer(-129), {0x03, 0x7F, 0xFF}),
      row("Integer -32768", integer(-32768), {0x03, 0x00, 0x80}),
      row("Integer 32768", integer(32768), {0x04, 0x00, 0x80, 0x00, 0x00}),
      row("Integer 40000", integer(40000), {0x04, 0x40, 0x9C, 0x00, 0x00}),
      row("Integer min", integer(INT32_MIN), {0x04, 0x00, 0x00, 0x00, 0x80}),
      row("Boolean false", boolean(false), {0x08}),
      row("Boolean true", boolean(true), {0x09}),
      row("String TBTAnd", text("TBTAnd"), {0x06, 0x06, 0x54, 0x42, 0x54, 0x41, 0x6E, 0x64}),
      row("String empty", text(""), {0x06, 0x00}),
      row("String 255 ASCII", text(s255), Concat({0x06, 0xFF}, s255)),
      row("String 256 ASCII", text(s256), Concat({0x0C, 0x00, 0x01, 0x00, 0x00}, s256)),
      row("String 300 ASCII", text(s300), Concat({0x0C, 0x2C, 0x01, 0x00, 0x00}, s300)),
      row("String Kanäle", text("Kanäle"), {0x14, 0x07, 0x00, 0x00, 0x00, 'K', 'a', 'n', 0xC3, 0xA4, 'l', 'e'}),
      row("Float 2.5", flt(2.5L), {0x05, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x40}),
      row("Float 0.5", flt(0.5L), {0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}),
      row("Float -1", flt(-1.0L), {0x05, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF}),
  };
}

TEST(ObjectStream, TypedValuesAreByteExactAndReadBack) {
  for (const auto& c : TypedCases()) {
    SCOPED_TRACE(c.name);
    const Bytes b = Written(c.write);
    EXPECT_EQ(b, c.bytes);
    TMemoryStream m;
    Load(m, b);
    TReader r(m);
    c.readBack(r);
    // Catches a reader that returns the right value but leaves bytes behind or takes too many,
    // which would shift the values that follow.
    EXPECT_EQ(r.Position(), m.Size());
  }
}

// Older writers stored non-ASCII texts as single-byte Windows-1252 in types 6 and 12.
TEST(ObjectStream, ReaderAcceptsEveryWriterForm) {
  TMemoryStream m;
  Bytes b = {0x06, 0x06, 'K', 'a', 'n', 0xE4, 'l', 'e',          // Kanäle
             0x0C, 0x03, 0x00, 0x00, 0x00, 0x80, 0xB4, 0x9C,     // € ´ œ
             0x02, 0xFB,                                         // Float from Integer -5
             0x04, 0x40, 0x9C, 0x00, 0x00,                       // Float from Integer 40000
             0x14, 0x03, 0x00, 0x00, 0x00, 'a', 0xFF, 'b'};      // malformed UTF-8
  Load(m, b);
  TReader r(m);
  EXPECT_EQ(r.ReadString(), "Kanäle");
  EXPECT_EQ(r.ReadString(), "€´œ");
  // 0xFB is read as a signed byte, which gives -5; integer forms are widened on a float read.
  EXPECT_EQ(r.ReadFloat(), -5.0L);
  EXPECT_EQ(r.ReadFloat(), 40000.0L);
  // 0xFF cannot occur in UTF-8, so it alone becomes a question mark and its neighbours survive.
  EXPECT_EQ(r.ReadString(), "a?b");
}

TEST(ObjectStream, ReadErrorsAreClear) {
  const struct {
    const char* name;
    Bytes bytes;
    std::function<void(TReader&)> read;
    // Only a part of the message, searched for within the whole text of the exception.
    const char* message;
  } cases[] = {
      {"Integer from String", {0x06, 0x00}, [](TReader& r) { r.ReadInteger(); }, "expected Integer, found String"},
      {"Boolean from Integer", {0x02, 0x01}, [](TReader& r) { r.ReadBoolean(); }, "expected Boolean, found Integer"},
      {"String from Float", {0x05}, [](TReader& r) { r.ReadString(); }, "expected String, found Float"},
      {"Float from Boolean", {0x09}, [](TReader& r) { r.ReadFloat(); }, "expected Float, found Boolean"},
      {"unknown type", {0x63}, [](TReader& r) { r.ReadInteger(); }, "found value type 99"},
      {"empty", {}, [](TReader& r) { r.ReadBoolean(); }, "unexpected end of stream"},
      {"negative length", {0x0C, 0xFF, 0xFF, 0xFF, 0xFF}, [](TReader& r) { r.ReadString(); }, "negative text length"},
      {"huge length", {0x14, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, [](TReader& r) { r.ReadString(); }, "exceeds the 1 bytes left"},
      {"short length byte", {0x06, 0x05, 'a', 'b'}, [](TReader& r) { r.ReadString(); }, "exceeds the 2 bytes left"},
      {"negative count", {0x02, 0xFF}, [](TReader& r) { r.ReadCount(); }, "negative count -1"},
      {"count beyond data", {0x02, 0x05, 0x09}, [](TReader& r) { r.ReadCount(); }, "count 5 exceeds"},
      {"short raw block", {0x00, 0x00, 0x00}, [](TReader& r) { r.ReadRawInt64(); }, "unexpected end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream m;
    Load(m, c.bytes);
    TReader r(m);
    try {
      c.read(r);
      // Does not leave the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Typed values and raw blocks, as a component record mixes them.
void WriteMixed(TWriter& w) {
  w.WriteInteger(3);
  w.WriteString("TBTAnd");
  w.WriteRawInt16(-2);
  w.WriteRawReal48(0.5L);
  w.WriteFloat(2.5L);
  w.WriteRawExtended(-1.0L);
  // Takes 11 bytes whatever the text: the length byte and ten characters, filled up with zeros.
  w.WriteShortString("Kanäle", 10);
  w.WriteBoolean(true);
  w.WriteInteger(40000);
  w.WriteString(std::string(300, 'a'));
  w.WriteRawInt64(-5);
  w.WriteString("Größe");
  w.WriteRawUInt8(7);
  w.WriteRawInt32(0x12345678);
  w.WriteRawDouble(0.25);
  w.WriteRawSingle(1.5f);
  w.WriteBoolean(false);
}

void ReadMixed(TReader& r) {
  EXPECT_EQ(r.ReadCount(), 3);
  EXPECT_EQ(r.ReadString(), "TBTAnd");
  EXPECT_EQ(r.ReadRawInt16(), -2);
  EXPECT_EQ(r.ReadRawReal48(), 0.5L);
  // Looks at the type without consuming it, so the float read after it still finds its type byte.
  EXPECT_EQ(r.NextValue(), vaExtended);
  EXPECT_EQ(r.ReadFloat(), 2.5L);
  EXPECT_EQ(r.ReadRawExtended(), -1.0L);
  EXPECT_EQ(r.ReadShortString(10), "Kanäle");
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadInteger(), 40000);
  EXPECT_EQ(r.ReadString(), std::string(300, 'a'));
  EXPECT_EQ(r.ReadRawInt64(), -5);
  EXPECT_EQ(r.ReadString(), "Größe");
  EXPECT_EQ(r.ReadRawUInt8(), 7);
  EXPECT_EQ(r.ReadRawInt32(), 0x12345678);
  EXPECT_EQ(r.ReadRawDouble(), 0.25);
  EXPECT_EQ(r.ReadRawSingle(), 1.5f);
  // A Boolean is its type byte alone, so reading the type consumes the whole value and ends the
  // record.
  EXPECT_EQ(r.ReadValue(), vaFalse);
}

TEST(ObjectStream, RawBlocksKeepTheirPlaceBetweenTypedValues) {
  const Bytes expected = {
      0x02, 0x03, 0x06, 0x06, 'T', 'B', 'T', 'A', 'n', 'd', 0xFE, 0xFF,  // Integer, String, raw Int16
      0x80, 0, 0, 0, 0, 0,                                              // raw Real48 0.5
      0x05, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x40,                      // Float 2.5
      0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF,                            // raw extended -1
      0x06, 'K', 'a', 'n', 0xE4, 'l', 'e', 0, 0, 0, 0,                  // ShortString[10]
      0x09};
  const Bytes b = Written(WriteMixed);
  // Stops the test before the iterator arithmetic below could run past the end.
  ASSERT_GE(b.size(), expected.size());
  EXPECT_EQ(Bytes(b.begin(), b.begin() + static_cast<long>(expected.size())), expected);
  // A buffer smaller than some blocks gives the same bytes.
  EXPECT_EQ(Written(WriteMixed, 16), b);
  // The record is 399 bytes long, so 2000 holds it whole, while 16 and 23 put the refills at
  // different places inside the values.
  for (std::size_t bufSize : {16u, 23u, 2000u}) {
    SCOPED_TRACE(bufSize);
    TMemoryStream m;
    Load(m, b);
    TReader r(m, bufSize);
    ReadMixed(r);
    EXPECT_EQ(r.BytesLeft(), 0);
  }
}

TEST(ObjectStream, EveryTruncatedPrefixRaisesReadError) {
  const Bytes b = Written(WriteMixed);
  // Stops one byte short of the full record; the longest prefix lacks only the final Boolean.
  for (std::size_t len = 0; len < b.size(); ++len) {
    TMemoryStream m;
    Load(m, Bytes(b.begin(), b.begin() + static_cast<long>(len)));
    TReader r(m, 16);
    // The reads before the cut return their values; the one that crosses it raises.
    bool raised = false;
    try {
      ReadMixed(r);
    } catch (const EReadError&) {
      raised = true;
    }
    EXPECT_TRUE(raised) << "prefix of " << len << " bytes";
  }
}

TEST(ObjectStream, ShortStringsHaveTheirDeclaredSize) {
  const Bytes b = Written([](TWriter& w) {
    w.WriteShortString("ABCDEFGHIJKL", 10);  // cut to 10
    w.WriteShortString("日€", 3);             // no Windows-1252 byte for the first
    w.WriteShortString("", 2);
  });
  // Each field is one byte longer than its declared size. The second one holds two characters of
  // three, hence the length 2 and one zero of filling.
  EXPECT_EQ(b, (Bytes{10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 2, '?', 0x80, 0, 0, 0, 0}));
  TMemoryStream m;
  Load(m, b);
  TReader r(m);
  EXPECT_EQ(r.ReadShortString(10), "ABCDEFGHIJ");
  EXPECT_EQ(r.ReadShortString(3), "?€");
  EXPECT_EQ(r.ReadShortString(2), "");
  // A stored length above the declared one reads only the declared bytes.
  Load(m, {200, 'a', 'b', 'c', 0x09});
  // A new reader, because the first may still hold bytes it fetched from the old content.
  TReader r2(m);
  EXPECT_EQ(r2.ReadShortString(3), "abc");
  // The read took the length byte and three characters, not 200, so the next typed value is still
  // in place.
  EXPECT_TRUE(r2.ReadBoolean());
}

TEST(ObjectStream, ReaderGivesBackWhatItReadAhead) {
  TMemoryStream m;
  Load(m, Written([](TWriter& w) {
    w.WriteInteger(1);
    w.WriteString("two");
    w.WriteInteger(3);
  }));
  {
    TReader r(m);
    EXPECT_EQ(r.ReadInteger(), 1);
    // Integer 1 takes two bytes; the position counts what was consumed, not what was fetched into
    // the buffer.
    EXPECT_EQ(r.Position(), 2);
    EXPECT_EQ(r.NextValue(), vaString);
    EXPECT_EQ(r.Position(), 2);
    r.FlushBuffer();
    EXPECT_EQ(m.Position(), 2);
    EXPECT_EQ(r.ReadString(), "two");
  }
  EXPECT_EQ(m.Position(), 7);  // the destructor put the stream where reading stopped
  TReader r(m);
  EXPECT_EQ(r.ReadInteger(), 3);
  r.SetPosition(0);
  EXPECT_EQ(r.ReadInteger(), 1);
}

TEST(ObjectStream, WriterPositionCountsTheBuffer) {
  TMemoryStream m;
  m.WriteBuffer("hdr", 3);
  TWriter w(m);
  w.WriteInteger(1000);
  // The three bytes of Integer 1000 are still in the buffer, so the stream holds only the header
  // while the writer's position is already 3 + 3 = 6.
  EXPECT_EQ(m.Size(), 3);
  EXPECT_EQ(w.Position(), 6);
  w.FlushBuffer();
  EXPECT_EQ(m.Size(), 6);
  w.WriteBoolean(true);
  EXPECT_EQ(w.Position(), 7);
}

TEST(ObjectStream, FileStreamRoundTrip) {
  const auto path = files::ProgramDir() / "objects.bin";
  {
    TFileStream f(path, fmCreate);
    TWriter w(f);
    WriteMixed(w);
    w.FlushBuffer();
  }
  TFileStream f(path, fmOpenRead);
  EXPECT_TRUE(f.IsFileStream());
  TReader r(f);
  ReadMixed(r);
  EXPECT_EQ(r.BytesLeft(), 0);
}

TEST(ObjectStream, WriteErrorsReachFlushBuffer) {
  const auto path = files::ProgramDir() / "readonly.bin";
  { TFileStream create(path, fmCreate); }
  TFileStream f(path, fmOpenRead);
  TWriter w(f);
  // Raises nothing, as the bytes only go into the buffer; the stream refuses them on the flush.
  w.WriteInteger(1);
  EXPECT_THROW(w.FlushBuffer(), EWriteError);
}

}  // namespace
