// Small devices on a PC printer port: a relay card written through the
// system's printer device, and three cards driven through the port's data,
// status and control registers (an analyser interface with twelve multiplexed
// outputs and inputs, a relay card with opto inputs behind a shift register,
// and a relay card kept alive by a watchdog strobe).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/PropertySink.h"
#include "hardware/framework/IO_Ports.h"

// ---- relay card on the printer device ----

class TRelaiskarteOutPort : public TDOutPort {
 public:
  TRelaiskarteOutPort();
  // -1: nothing written since the start, so the next step writes.
  int LastByte = -1;
  void MachEsJetzt() override;
  void Reset() override;
};

// Its base address is the printer number (0 none, 1..3 "LPT1".."LPT3").
class TRelaiskarte : public TIOInterface {
 public:
  TRelaiskarte();
  std::vector<std::string> LptItems;

  void Reset() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void BuildInfo() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::string Praefix() const override { return "PREL"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;
  std::vector<std::string> BaseClassNames() const override { return {"TRelaiskarte", "TIOInterface", "TIOPort"}; }

 private:
  TKeptNumber lptKept_;
};

// ---- analyser interface ----

class TELVAnalyserDOutPort : public TDOutPort {
 public:
  TELVAnalyserDOutPort();
  void MachEsJetzt() override;
};
class TELVAnalyserDInPort : public TDInPort {
 public:
  TELVAnalyserDInPort();
  void MachEsJetzt() override;
};

// Outputs and inputs share the data lines, so one step serves one side only.
class TELVAnalyser : public TLPTInterface {
 public:
  TELVAnalyser();
  // Set: the outputs are next. Inputs go first and it is kept across runs.
  std::uint8_t Toggle = 0;

  void MachEsJetzt() override;
  void Reset() override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "Analyzer"; }
  std::string BiboName() const override { return "ELV-Analyzer"; }
  std::string Beschriftung() const override { return "ELV-Analyzer"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TELVAnalyser", "TLPTInterface", "TTVicInterface", "TIOInterface", "TIOPort"};
  }
  // Code put on the data lines to sample input n (0..11).
  static std::uint8_t SelectCode(int n);
};

// ---- relay and opto card ----

class TCSI7001DOutPort : public TDOutPort {
 public:
  TCSI7001DOutPort();
  void MachEsJetzt() override;
  void readFromStream(TStream& stream, TReader& reader) override;
};
class TCSI7001DInPort : public TDInPort {
 public:
  TCSI7001DInPort();
  void MachEsJetzt() override;
};

class TCSI7001 : public TLPTInterface {
 public:
  TCSI7001();
  std::string Praefix() const override { return "CSI"; }
  std::string BiboName() const override { return "ELV-CSI-7001"; }
  std::string Beschriftung() const override { return "ELV-CSI-7001"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TCSI7001", "TLPTInterface", "TTVicInterface", "TIOInterface", "TIOPort"};
  }
};

// ---- relay card with watchdog ----

class TWatchdogRelOutPort : public TDOutPort {
 public:
  TWatchdogRelOutPort();
  // Tick of the last refresh; renewed at every start.
  std::uint32_t LastTick = 0;
  void SimStart() override;
  void MachEsJetzt() override;
};
class TWatchdogRelInPort : public TDInPort {
 public:
  TWatchdogRelInPort();
  void MachEsJetzt() override;
};

class TWatchdogRel : public TTVicInterface {
 public:
  TWatchdogRel();
  void setKonfigData() override;
  void getKonfigData() override;
  void SimStart() override;
  int RequestPortAccess() override;
  std::string Praefix() const override { return "Rel-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override;
  std::vector<std::string> BaseClassNames() const override {
    return {"TWatchdogRel", "TTVicInterface", "TIOInterface", "TIOPort"};
  }
};
