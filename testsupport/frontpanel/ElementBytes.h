// Object-stream bytes for the tests of panel elements and of components bound to
// them: typed values spelled out byte by byte, an element's record as its class
// writes it and the class's own tail after the record head, and a component's
// record followed by the flag and block of its element.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Bauteil.h"
#include "core/FP_Element.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/platform/FieldLength.h"

inline std::string StreamBytes(TMemoryStream& m) {
  return std::string(reinterpret_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
}

template <class F>
std::string Written(F&& write) {
  TMemoryStream m;
  {
    TWriter w(m);
    write(m, w);
  }
  return StreamBytes(m);
}

template <class F>
void ReadBytes(const std::string& bytes, F&& read) {
  TMemoryStream m;
  m.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  m.Seek(0, soFromBeginning);
  TReader r(m);
  read(m, r);
}

// The record an element's class writes: the record head (PanelElementBlock), then its own fields.
inline std::string ElementRecord(TFP_Element& e) {
  return Written([&](TStream& s, TWriter& w) { e.WriteToStream(s, w); });
}
// The record head alone, as every element writes it before its own fields.
inline std::string ElementHead(TFP_Element& e) {
  return Written([&](TStream& s, TWriter& w) { e.TFP_Element::WriteToStream(s, w); });
}
// Only what the class writes after the record head, to compare with a class's stored tail.
inline std::string ElementTail(TFP_Element& e) { return ElementRecord(e).substr(ElementHead(e).size()); }
// A component's record as its class writes it, without the flag of its element.
inline std::string ComponentRecordOf(TBauteil& c) {
  return Written([&](TStream& s, TWriter& w) { c.WriteToStream(s, w); });
}

// The object stream's typed values, spelled out byte by byte.
struct TElementBytes {
  std::string s;
  TElementBytes& Int(std::int32_t v) {
    if (v >= -128 && v <= 127) return Raw({0x02, static_cast<std::uint8_t>(v)});
    if (v >= -32768 && v <= 32767) return Raw({0x03}).I16(static_cast<std::int16_t>(v));
    Raw({0x04});
    for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  TElementBytes& Bool(bool b) { return Raw({static_cast<std::uint8_t>(b ? 0x09 : 0x08)}); }
  // ASCII only: a one-byte length.
  TElementBytes& Str(const std::string& t) {
    Raw({0x06, FieldLength(t, 255)});
    s += t;
    return *this;
  }
  TElementBytes& I16(std::int16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  TElementBytes& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  TElementBytes& Raw(std::initializer_list<std::uint8_t> bytes) {
    for (auto b : bytes) s += static_cast<char>(b);
    return *this;
  }
  TElementBytes& Raw(const std::string& bytes) {
    s += bytes;
    return *this;
  }
  TElementBytes& Raw(const std::vector<std::uint8_t>& bytes) {
    s.append(bytes.begin(), bytes.end());
    return *this;
  }
  // A short string field of `capacity` characters: length byte, text, zeros.
  TElementBytes& Short(const std::string& t, int capacity) {
    s += static_cast<char>(FieldLength(t, static_cast<std::size_t>(capacity)));
    s += t;
    s.append(static_cast<std::size_t>(capacity) - t.size(), '\0');
    return *this;
  }
  // What follows a component's record: "element follows", its place on the design and its record.
  TElementBytes& ElementPart(int left, int top, const std::string& record) {
    return Bool(true).Int(left).Int(top).Raw(record);
  }
  TElementBytes& NoElementPart() { return Bool(false); }
  // An object of the stream: its class name and record (the element part goes after it).
  TElementBytes& Object(const std::string& className, const std::string& record) { return Str(className).Raw(record); }
};
