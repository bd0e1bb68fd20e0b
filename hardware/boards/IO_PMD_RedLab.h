// The RedLab temperature modules (TEMP/TC, RL5201, RL5203, TEMP/TC-AI) and the
// PMD-31xx analog output module on the Universal Library. Thermocouples and
// voltages are read at most once a second; outputs are written on change.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "hardware/boards/IO_PMD.h"

// Thermocouples, then the cold-junction pins (channels from 128).
class TPMD_Temp_Temp : public TPMD1008Port {
 public:
  TPMD_Temp_Temp() : TPMD_Temp_Temp(8, 2) {}
  void MachEsJetzt() override;
  void SimStart() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return static_cast<std::size_t>(thermo_ + cold_); }
  void ClampPins() override;

 protected:
  TPMD_Temp_Temp(int thermocouples, int coldJunctions);

 private:
  int thermo_, cold_;
  std::uint32_t tick_ = 0;
};

class TPMD_Temp_Temp4 : public TPMD_Temp_Temp {
 public:
  TPMD_Temp_Temp4() : TPMD_Temp_Temp(4, 1) {}
};

// The voltage inputs of the TEMP/TC-AI.
class TPMD_Temp_AIN : public TPMD1008Port {
 public:
  TPMD_Temp_AIN();
  void MachEsJetzt() override;
  void SimStart() override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return 4; }
  void ClampPins() override;

 private:
  std::uint32_t tick_ = 0;
};

// Eight bits with a direction each; an output bit is written when it changed.
class TPMD_Temp_PortA : public TPMDDirectedBits {
 public:
  TPMD_Temp_PortA() : TPMD_Temp_PortA("Digital IO", "IO") {}
  void MachEsJetzt() override;
  void RestorePins() override;

 protected:
  TPMD_Temp_PortA(std::string caption, std::string shortName);

 private:
  std::string caption_, short_;
  std::array<bool, 8> memo_{};
};

class TPMD_DIOPort : public TPMD_Temp_PortA {
 public:
  TPMD_DIOPort();
};

// The TEMP/TC-AI's counter with its reset pin.
class TPMD_Temp_Counter : public TPMD1008Port {
 public:
  TPMD_Temp_Counter();
  void MachEsJetzt() override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return 2; }
  void ClampPins() override;

 private:
  bool memo_ = false;
};

// Sixteen outputs with an output mode each.
class TPMD_UOutPort : public TPMD1008Port {
 public:
  TPMD_UOutPort();
  void MachEsJetzt() override;
  void RestorePins() override;
  std::size_t ExpectedPins() const override { return 16; }
  void ClampPins() override;
  // The output mode's limits and range code (-1: not a mode).
  static void SetLimits(TPin& pin);
  static std::int32_t RangeCode(std::int32_t mode);

 private:
  std::array<Extended, 16> memo_{};
};

class TPMDCounterControlPort : public TPMDControl {};
class TPMDCounterPort : public TPMDCounter {};

class TPMD_Temp : public TPMDModule {
 public:
  TPMD_Temp() : TPMD_Temp("RedLab TEMP / TC") {}
  std::string Praefix() const override { return "RLTEMP-"; }
  void Apply() override;
  void PinDialog(TPin& pin) override;

 protected:
  explicit TPMD_Temp(std::string caption);
  TPMD_Temp_PortA* DigitalPort() const;
};

class TPMD_RL5201 : public TPMD_Temp {
 public:
  TPMD_RL5201() : TPMD_Temp("RedLab RL5201") {}
  std::vector<std::string> BaseClassNames() const override { return {"TPMD_Temp", "TIOInterface", "TIOPort"}; }
};
class TPMD_RL5203 : public TPMD_Temp {
 public:
  TPMD_RL5203() : TPMD_Temp("RedLab RL5203") {}
  std::vector<std::string> BaseClassNames() const override { return {"TPMD_Temp", "TIOInterface", "TIOPort"}; }
};
class TPMD_RLTempAI : public TPMD_Temp {
 public:
  TPMD_RLTempAI();
  std::vector<std::string> BaseClassNames() const override { return {"TPMD_Temp", "TIOInterface", "TIOPort"}; }
};

class TPMD_31xx : public TPMD_Temp {
 public:
  TPMD_31xx();
  std::string Praefix() const override { return "PMD31xx-"; }
  void PinDialog(TPin& pin) override;
  std::vector<std::string> BaseClassNames() const override { return {"TIOInterface", "TIOPort"}; }
};
