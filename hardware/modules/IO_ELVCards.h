// One electronics supplier's ISA cards reached through their I/O registers: a
// digital card with 32 outputs and 32 inputs, and two converter cards whose
// inputs and outputs are multiplexed over a few registers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/modules/IO_PortCards.h"

// ---- PIO32 ----

class TPIO32DOutPort : public TDOutPort {
 public:
  TPIO32DOutPort();
  void MachEsJetzt() override;
};
class TPIO32DInPort : public TDInPort {
 public:
  TPIO32DInPort();
  void MachEsJetzt() override;
};

class TPIO32 : public TTVicInterface {
 public:
  TPIO32();
  void setKonfigData() override;
  void getKonfigData() override;
  int RequestPortAccess() override;
  void BuildInfo() override;
  std::string Praefix() const override { return "PIO-"; }
  std::string BiboName() const override { return "ELV-PIO-32"; }
  std::string Beschriftung() const override { return BiboName(); }
  std::vector<std::string> BaseClassNames() const override;
};

// ---- converter cards ----

// What ADA8 and ADA16-2 share: an output and an input port on the base address
// (0x0300 when created), the range base .. base+6, the ports told again at start.
class TELVConverterCard : public TTVicInterface {
 public:
  void SimStart() override;
  int RequestPortAccess() override;
  void getKonfigData() override;

 protected:
  TELVConverterCard(std::string name, std::unique_ptr<TIOPort> outputs, std::unique_ptr<TIOPort> inputs);
};

// ---- ADA8 ----

// The control register of every ADA8 card, as this program last wrote it: the
// card cannot be read back, and all cards in the program share this one copy.
inline std::uint8_t ADA8ControlImage = 0;

class TADA8AOutPort : public TAOutPort {
 public:
  TADA8AOutPort();
  std::uint8_t Channel = 0;
  bool Phase = false;
  void SimStart() override;
  void MachEsJetzt() override;
};
class TADA8AInPort : public TAInPort {
 public:
  TADA8AInPort();
  std::uint8_t Channel = 0;
  void SimStart() override;
  void MachEsJetzt() override;
};

class TADA8 : public TELVConverterCard {
 public:
  TADA8();
  void setKonfigData() override;
  std::string Praefix() const override { return "ADA8-"; }
  std::string BiboName() const override { return "ELV - ADA 8"; }
  std::string Beschriftung() const override { return BiboName(); }
  std::vector<std::string> BaseClassNames() const override;
};

// ---- ADA16-2 ----

class TADA162AOutPort : public TAOutPort {
 public:
  TADA162AOutPort();
  std::uint8_t Channel = 0;
  void SimStart() override;
  void MachEsJetzt() override;
};
class TADA162AInPort : public TAInPort {
 public:
  TADA162AInPort();
  int Resolution = 0;
  std::uint8_t Channel = 0;
  bool Started = false;
  std::uint8_t Status = 0;
  void SimStart() override;
  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  // Index 0 ("16 Bit") .. 7 ("9 Bit"); any other keeps the raw maximum.
  void SetResolution(int index);
};

class TADA162 : public TELVConverterCard {
 public:
  TADA162();
  int ResolutionValue = 0;
  std::vector<std::string> ResolutionItems;
  void setKonfigData() override;
  void getKonfigData() override;
  std::string Praefix() const override { return "ADA16-"; }
  std::string BiboName() const override { return "ELV ADA 16-2"; }
  std::string Beschriftung() const override { return BiboName(); }
  std::vector<std::string> BaseClassNames() const override;
  TADA162AInPort& Inputs() const { return static_cast<TADA162AInPort&>(*Ports[1]); }
};
