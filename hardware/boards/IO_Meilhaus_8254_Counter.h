// One 8254 counter of a Meilhaus ME-1400, ME-4600 or ME-8100 board through
// the counter calls of the family's board library: a start value loaded on a
// falling edge of the load input, the count read back every cycle.
#pragma once

#include <cstdint>
#include <string>

#include "hardware/framework/IO_Framework.h"

class TME8254Port : public TIOPort {
 public:
  int Family = 0;
  int Counter = 0;
  int Mode = 0;
  // The library's mode argument: the mode itself, on the ME-4600 0x00050101 + mode.
  std::int32_t ModeCode() const;
  bool Bound() const;
};

class TME8254LadeRegister : public TME8254Port {
 public:
  enum : int { START, LOAD };
  TME8254LadeRegister();
  void MachEsJetzt() override;

 private:
  // Not reset by a start: a load input low at the first start does not load.
  bool lastLevel_ = false;
};

class TME8254CounterRegister : public TME8254Port {
 public:
  TME8254CounterRegister();
  void MachEsJetzt() override;
};

class TME8254 : public TIOInterface {
 public:
  static constexpr int Counters = 30, Modes = 6, Sources = 4;
  TME8254();

  int Family = 0;
  int Counter = 0;
  int Mode = 0;
  int ClockSource = 0;

  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void UpdatePorts() override;
  std::string Praefix() const override { return "8254-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "8254"; }

 private:
  int board_ = 0;
};
