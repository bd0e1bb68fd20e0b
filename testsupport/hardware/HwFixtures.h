// What the framework's tests share: drivers made for the tests, the port
// state put back around every test, and records built byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/Hardware.h"
#include "hardware/framework/IO_Framework.h"
#include "hardware/framework/IO_Modbus.h"
#include "hardware/framework/IO_SNMP.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/framework/IO_Ports.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"
#include "testsupport/platform/FakePortIo.h"
#include "testsupport/platform/FieldLength.h"
#include "testsupport/platform/TestDialogs.h"

// 11 outputs, then 5 inputs; counts its steps and can wait in them.
class TTestDriver : public TIOInterface {
 public:
  TTestDriver() {
    Name = "Test driver";
    auto out = std::make_unique<TDOutPort>();
    for (int n = 8; n < 11; ++n) out->AddPin("Bit " + std::to_string(n), "DO" + std::to_string(n), 0, 5.0L, false);
    out->SetIsInput(false);
    auto in = std::make_unique<TDInPort>();
    in->Pins.resize(5);
    Ports.push_back(std::move(out));
    Ports.push_back(std::move(in));
    RebuildPinList();
  }
  void MachEsJetzt() override {
    if (InDelay) return;
    ++Steps;
    if (StepHook) StepHook(*this);
    TIOInterface::MachEsJetzt();
  }
  void SimStop() override {
    ++Stops;
    TIOInterface::SimStop();
  }
  int Steps = 0;
  int Stops = 0;
  std::function<void(TTestDriver&)> StepHook;
};

// Port state of the whole program back to its start around each test.
class HwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPortAccess();
    ResetFieldBuses();
    InstallHardwareClasses();
    ClassRegistry().RegisterClass<TTestDriver>("TTestDriver");
    RegisterGenericDrivers(ClassRegistry());
  }
  void TearDown() override {
    ResetFieldBuses();
    ResetPortAccess();
  }
  // The program-wide state of the field buses: transaction ids, bus owners, enterprise prefixes.
  static void ResetFieldBuses() {
    TeracomEnterprisePrefixes.clear();
    ModbusTransactionId = 0;
    ModbusTcpBusOwner = nullptr;
    ModbusRtuBusOwner = nullptr;
  }
};

// Pin values a device can be sent no integer for: no device write may come from them.
inline const std::array<Extended, 3> kValuesWithoutInteger = {std::numeric_limits<Extended>::quiet_NaN(),
                                                               std::numeric_limits<Extended>::infinity(),
                                                               -std::numeric_limits<Extended>::infinity()};

// A hardware component holding a new driver of the class, as the palette places it.
inline std::unique_ptr<TBTHardware> MakeHost(const std::string& driverClass) {
  THardwareClasses classes;
  std::unique_ptr<TIOBauteil> c = classes.WrapDriver(ClassRegistry().CreateObject(driverClass));
  return std::unique_ptr<TBTHardware>(static_cast<TBTHardware*>(c.release()));
}

// Typed values as the object stream lays them out.
using TBytes = std::vector<std::uint8_t>;
inline void Append(TBytes& b, const TBytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline TBytes Str(const std::string& s) {
  TBytes b{6, FieldLength(s, 255)};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}
inline TBytes Int(std::int32_t v) {
  if (v >= -128 && v <= 127) return {2, static_cast<std::uint8_t>(v)};
  if (v >= -32768 && v <= 32767) return {3, static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)};
  return {4, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}
inline TBytes Bool(bool v) { return {static_cast<std::uint8_t>(v ? 9 : 8)}; }
inline TBytes Flt(Extended x) {
  TBytes b{5};
  const auto e = ExtendedToBytes(x);
  b.insert(b.end(), e.begin(), e.end());
  return b;
}
inline TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes b;
  for (const TBytes& p : parts) Append(b, p);
  return b;
}

inline TBytes Written(const std::function<void(TStream&, TWriter&)>& write) {
  TMemoryStream s;
  {
    TWriter w(s);
    write(s, w);
    w.FlushBuffer();
  }
  return TBytes(s.Memory(), s.Memory() + s.Size());
}
inline void ReadBytes(const TBytes& bytes, const std::function<void(TStream&, TReader&)>& read) {
  TMemoryStream s;
  s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s.Seek(0, soFromBeginning);
  TReader r(s);
  read(s, r);
}
