// Fakes of the port I/O layer: ports as a map of values with a log of every
// access, a grant that succeeds or refuses as told and logs its calls, and the
// permission map with a log of its calls. The test main installs one of each;
// a test reaches them through the accessors below and may install others.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/PortIo.h"

struct TPortAccess {
  enum TKind { InByte, InWord, OutByte, OutWord } Kind;
  std::uint16_t Port;
  std::uint16_t Value;
  friend bool operator==(const TPortAccess&, const TPortAccess&) = default;
};

class TFakePortIo : public IPortIo {
 public:
  // Byte values by port; a port never written reads 0. Every port has its cell
  // from the start, so a driver's first write to a port allocates nothing.
  std::vector<std::uint8_t> Ports = std::vector<std::uint8_t>(65536);
  std::vector<TPortAccess> Log;

  std::uint8_t InByte(std::uint16_t port) override {
    const std::uint8_t v = Value(port);
    Log.push_back({TPortAccess::InByte, port, v});
    return v;
  }
  std::uint16_t InWord(std::uint16_t port) override {
    const auto v = static_cast<std::uint16_t>(Value(port) | (Value(static_cast<std::uint16_t>(port + 1)) << 8));
    Log.push_back({TPortAccess::InWord, port, v});
    return v;
  }
  void OutByte(std::uint16_t port, std::uint8_t value) override {
    Ports[port] = value;
    Log.push_back({TPortAccess::OutByte, port, value});
  }
  void OutWord(std::uint16_t port, std::uint16_t value) override {
    Ports[port] = static_cast<std::uint8_t>(value & 0xFF);
    Ports[static_cast<std::uint16_t>(port + 1)] = static_cast<std::uint8_t>(value >> 8);
    Log.push_back({TPortAccess::OutWord, port, value});
  }
  void Clear() {
    std::fill(Ports.begin(), Ports.end(), std::uint8_t{0});
    Log.clear();
  }

 private:
  std::uint8_t Value(std::uint16_t port) const { return Ports[port]; }
};

class TFakePortGrant : public IPortGrant {
 public:
  bool Succeeds = true;
  struct TCall {
    std::uint16_t First, Count;
    friend bool operator==(const TCall&, const TCall&) = default;
  };
  std::vector<TCall> Calls;
  bool Grant(std::uint16_t first, std::uint16_t count) override {
    Calls.push_back({first, count});
    return Succeeds;
  }
};

class TFakePortMap : public TPortMap {
 public:
  struct TCall {
    enum TKind { Set, Get, Activate } Kind;
    std::uint32_t Index;
    std::uint8_t Value;
    friend bool operator==(const TCall&, const TCall&) = default;
  };
  std::vector<TCall> Calls;
  int SetMapByte(std::uint32_t index, std::uint8_t value) override {
    Calls.push_back({TCall::Set, index, value});
    return TPortMap::SetMapByte(index, value);
  }
  int GetMapByte(std::uint32_t index, std::uint8_t& value) override {
    const int r = TPortMap::GetMapByte(index, value);
    Calls.push_back({TCall::Get, index, value});
    return r;
  }
  int ActivateMap() override {
    Calls.push_back({TCall::Activate, 0, 0});
    return TPortMap::ActivateMap();
  }
  void Reset() {
    Map.fill(0xFF);
    Opened = false;
    Calls.clear();
  }
};

// The fakes the test main installed; each test starts with them cleared, the
// grant succeeding and the map closed and all forbidden.
TFakePortIo& TestPortIo();
TFakePortGrant& TestPortGrant();
TFakePortMap& TestPortMap();
