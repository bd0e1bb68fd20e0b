// What the panel tests share: hand-made typed-value bytes, a fixture that
// registers the panel classes on fresh globals, and a design holding elements.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/Globals.h"
#include "frontpanel/FP_Designer.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

// The object stream's typed values, spelled out byte by byte.
struct TBytes {
  std::string s;
  TBytes& Int(std::int32_t v) {
    if (v >= -128 && v <= 127) return Raw({0x02, static_cast<std::uint8_t>(v)});
    if (v >= -32768 && v <= 32767) return Raw({0x03}).I16(static_cast<std::int16_t>(v));
    Raw({0x04});
    for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  TBytes& Bool(bool b) { return Raw({static_cast<std::uint8_t>(b ? 0x09 : 0x08)}); }
  // ASCII only: a one-byte length.
  TBytes& Str(const std::string& t) {
    Raw({0x06, static_cast<std::uint8_t>(t.size())});
    s += t;
    return *this;
  }
  TBytes& I16(std::int16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  TBytes& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  TBytes& Raw(std::initializer_list<std::uint8_t> bytes) {
    for (auto b : bytes) s += static_cast<char>(b);
    return *this;
  }
  // A short string field of `capacity` characters: length byte, text, zeros.
  TBytes& Short(const std::string& t, int capacity) {
    s += static_cast<char>(t.size());
    s += t;
    s.append(static_cast<std::size_t>(capacity) - t.size(), '\0');
    return *this;
  }
};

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

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel::RegisterPanelClasses();
    panel::ElementCascade = {0, 0};
    panel::GridSize = 16;
    panel::GridVisible = false;
    panel::RootPanelName.clear();
    globals::FrontPanelColor = 14215660;
    globals::SimulationRunning = false;
    globals::ProjectModified = false;
  }
  void TearDown() override {
    panel::RootPanelName.clear();
    globals::UndoSnapshotHook = nullptr;
  }
};
