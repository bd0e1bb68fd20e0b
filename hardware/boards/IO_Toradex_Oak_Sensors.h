// The Oak family of USB-HID sensor and I/O modules: one vendor id, a product id
// per kind. Every kind is a row of one table (product id, caption, pins, read
// interval and where each value sits in the 32-byte input report); the driver
// and port classes of the kinds are thin names over it. Main thread only: each
// cycle reads at most one queued report and never waits for one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/IO_HidDevice.h"

class TPin;

// What a kind's port does each cycle.
enum class TOakPortKind { None, Sensor, Relais, Volt10, Opto, Dio };

// One value of a sensor kind: raw 16 bits from byte Offset (low byte first), times Multiplier, over Divisor.
struct TOakValue {
  const char* Name;
  const char* ShortName;
  int Offset;
  bool Signed;
  double Multiplier;
  double Divisor;
  bool Digital;
};

struct TOakKind {
  const char* ClassName;
  std::uint16_t ProductId;  // before its reduction to 12 bits
  const char* Caption;      // after "Toradex Oak" and the line break; empty: the base
  const char* PortClass;
  TOakPortKind Port;
  int IntervalMs;  // 0: every cycle
  int ValueCount;
  std::array<TOakValue, 3> Values;
};

constexpr std::uint16_t kOakVendor = 7015;

// The kinds in the order of their product ids; the base (product 0) first.
const std::vector<TOakKind>& OakKinds();
const TOakKind* FindOakKind(const char* className);

// The feature report that sets a module register.
std::array<std::uint8_t, 33> OakFeature(int reg, int value);

class THID_OAK_Port : public THIDPort {
 public:
  explicit THID_OAK_Port(const TOakKind& kind);
  const TOakKind& Kind() const { return kind_; }
  void SimStart() override;
  void MachEsJetzt() override;
  // Sets the pins from one report of n bytes: only the values whose bytes came.
  void TakeReport(const std::uint8_t* report, int n);

 protected:
  const TOakKind& kind_;

 private:
  bool Due();
  void Relays();
  std::uint32_t last_ = 0;
  bool readOnce_ = false;
  std::array<bool, 4> sent_{};
};

class TOAK_FeuchtePort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_PressurePort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_LuxPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_DistancePort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_MotionPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_420mAPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_TiltPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_AccPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_MagRPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_RelaisPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_10VPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };
class TOAK_OptoInPort : public THID_OAK_Port { using THID_OAK_Port::THID_OAK_Port; };

// One of the three eight-bit ports of the digital I/O module; the driver reads
// and writes them together.
class TOAK_DIOPort : public THID_OAK_Port {
 public:
  TOAK_DIOPort(const TOakKind& kind, char letter);
  char Letter() const { return letter_; }
  // Bit i set: pin i is an output / drives open drain.
  std::uint8_t DirectionMask() const;
  std::uint8_t ModeMask() const;
  void MachEsJetzt() override {}

 private:
  char letter_;
};

// The pin dialog of the digital I/O module: direction and output mode; true on OK.
bool OakPinDialog(TPin& pin);

class THID_OAK : public THIDDeviceDriver {
 public:
  // The base: product id 0, "Toradex Oak", no ports.
  THID_OAK();
  explicit THID_OAK(const TOakKind& kind);

  std::vector<std::string> BaseClassNames() const override {
    return {"THID_OAK", "THIDInterface", "TIOInterface", "TIOPort"};
  }
  const TOakKind& Kind() const { return kind_; }
  std::uint16_t ProductId() const { return productId_; }

  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  std::string Praefix() const override { return "OAK"; }
  std::string Beschriftung() const override { return "OAK"; }

 private:
  void SetRegister(int reg, int value);
  void DioCycle();
  const TOakKind& kind_;
  std::uint16_t productId_;
  std::array<std::uint8_t, 3> sentOut_{};
};

// The kinds' driver classes, one per row.
template <int Row>
class TOakKindDriver : public THID_OAK {
 public:
  TOakKindDriver() : THID_OAK(OakKinds()[Row]) {}
};
using TOak_Feuchte = TOakKindDriver<1>;
using TOak_Pressure = TOakKindDriver<2>;
using TOak_Lux = TOakKindDriver<3>;
using TOak_Distance = TOakKindDriver<4>;
using TOak_Motion = TOakKindDriver<5>;
using TOak_420mA = TOakKindDriver<6>;
using TOak_Tilt = TOakKindDriver<7>;
using TOak_Acc = TOakKindDriver<8>;
using TOak_MagR = TOakKindDriver<9>;
using TOak_Relais = TOakKindDriver<10>;
using TOak_10V = TOakKindDriver<11>;
using TOak_OptoIn = TOakKindDriver<12>;
using TOak_DIO = TOakKindDriver<13>;
