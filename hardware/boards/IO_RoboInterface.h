// The fischertechnik ROBO Interface through its transfer area: once the device
// is open, the library exchanges a block of memory with the interface from a
// thread of its own, and the ports read their inputs from it and write their
// outputs into it every cycle, with no further library call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/DLL_Fischertechnik_RoboInterface.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/framework/IO_Framework.h"

// Byte offsets into the transfer area (16-bit values little-endian).
namespace roboarea {
inline constexpr std::size_t Inputs = 0;      // E1..E32, a byte per module
inline constexpr std::size_t IrControl = 14;  // bits 0..4
inline constexpr std::size_t Analog = 0x10;   // sixteen 16-bit values
inline constexpr std::size_t Timers = 0x30;   // six 16-bit counters
inline constexpr std::size_t Outputs = 64;    // O1..O32, a byte per module
inline constexpr std::size_t Pwm = 80;        // 32 values 0..7
inline constexpr std::size_t Size = 112;      // what the driver touches
}  // namespace roboarea

// A port on the transfer area; the area is set only between a successful start and the stop.
class TRoboInterfacePort : public TIOPort {
 public:
  std::uint8_t* Area = nullptr;

 protected:
  std::uint8_t Byte(std::size_t offset) const;
  std::uint16_t Word(std::size_t offset) const;
  void SetByte(std::size_t offset, std::uint8_t value) const;
};

class TRoboInterfaceDINPort : public TRoboInterfacePort {
 public:
  TRoboInterfaceDINPort(int module, const std::string& name);
  void MachEsJetzt() override;

 private:
  int module_;
};
class TRoboInterfaceDINPort1 : public TRoboInterfaceDINPort {
 public:
  TRoboInterfaceDINPort1() : TRoboInterfaceDINPort(0, "E1..E8") {}
};
class TRoboInterfaceDINPort2 : public TRoboInterfaceDINPort {
 public:
  TRoboInterfaceDINPort2() : TRoboInterfaceDINPort(1, "ROBO Ext.1: E9..E16") {}
};
class TRoboInterfaceDINPort3 : public TRoboInterfaceDINPort {
 public:
  TRoboInterfaceDINPort3() : TRoboInterfaceDINPort(2, "ROBO Ext.2: E17..E24") {}
};
class TRoboInterfaceDINPort4 : public TRoboInterfaceDINPort {
 public:
  TRoboInterfaceDINPort4() : TRoboInterfaceDINPort(3, "ROBO Ext.3: E25..E32") {}
};

class TRoboInterfaceDOUTPort : public TRoboInterfacePort {
 public:
  TRoboInterfaceDOUTPort(int module, const std::string& name);
  void MachEsJetzt() override;

 private:
  int module_;
};
class TRoboInterfaceDOUTPort1 : public TRoboInterfaceDOUTPort {
 public:
  TRoboInterfaceDOUTPort1() : TRoboInterfaceDOUTPort(0, "O1..O8 (M1-M4)") {}
};
class TRoboInterfaceDOUTPort2 : public TRoboInterfaceDOUTPort {
 public:
  TRoboInterfaceDOUTPort2() : TRoboInterfaceDOUTPort(1, "ROBO Ext.1: O9..O16 (M5-M8)") {}
};
class TRoboInterfaceDOUTPort3 : public TRoboInterfaceDOUTPort {
 public:
  TRoboInterfaceDOUTPort3() : TRoboInterfaceDOUTPort(2, "ROBO Ext.2: O17..O24 (M9-M12)") {}
};
class TRoboInterfaceDOUTPort4 : public TRoboInterfaceDOUTPort {
 public:
  TRoboInterfaceDOUTPort4() : TRoboInterfaceDOUTPort(3, "ROBO Ext.3: O25..O32 (M13-M16)") {}
};

class TRoboInterfaceAINPort : public TRoboInterfacePort {
 public:
  TRoboInterfaceAINPort();
  void MachEsJetzt() override;
};

class TRoboInterfaceRFPort : public TRoboInterfacePort {
 public:
  TRoboInterfaceRFPort();
  void MachEsJetzt() override;
};

class TRoboInterfacePWMPort1 : public TRoboInterfacePort {
 public:
  TRoboInterfacePWMPort1();
  void MachEsJetzt() override;
};

class TRoboInterfaceTimerPort : public TRoboInterfacePort {
 public:
  TRoboInterfaceTimerPort();
  void MachEsJetzt() override;
};

class TRoboInterface : public TDeviceNumberDriver {
 public:
  TRoboInterface();

  void MachEsJetzt() override;
  void SimStart() override;
  void SimStop() override;
  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "ROBO Interface-"; }
  std::string BiboName() const override { return "fischertechnik\rROBO Interface"; }
  std::string Beschriftung() const override { return "ROBO Interface (93293)"; }

  bool Opened() const { return opened_; }

 private:
  ftlib::Handle handle_ = nullptr;
  bool opened_ = false;
  std::uint8_t* area_ = nullptr;
  TDeviceChoice devices_;
};
