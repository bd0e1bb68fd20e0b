// The LAN I/O board: eight digital outputs, four digital inputs and four 10-bit
// analog inputs driven by the board's text commands over the raw TCP client
// connection. The three port groups are served in turn, one group per step,
// so a slow board delays the circuit by one group at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "hardware/framework/IO_PureTCP.h"

// A port of the board: the connection its step talks on, set by the driver.
class TNetAVRPort : public TIOPort {
 public:
  TNetConnection* Connection = nullptr;
  // The port's pins anew: count logic pins (0 or 5 V), stem and their number from 0.
  void BuildPins();

 protected:
  TNetAVRPort(std::string name, int count, std::string stem, std::string shortStem, bool input);
  bool Connected() const { return Connection && Connection->Connected(); }
  // One answer line: up to a line feed, a carriage return before it dropped,
  // at most 256 bytes, within the connection's read time-out.
  std::string ReadAnswer();
  // Sends a command line and reads its answer; none while (or once) the
  // connection is closed.
  std::optional<std::string> Ask(const std::string& command);

 private:
  int count_;
  std::string stem_, shortStem_;
  bool input_;
};

class TNetAVRAINPort : public TNetAVRPort {
 public:
  TNetAVRAINPort();
  int Vref = 5000;  // mV
  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
};

class TNetAVRDOUTPort : public TNetAVRPort {
 public:
  TNetAVRDOUTPort();
  // The level last sent for each output.
  std::array<bool, 8> LastLevel{};
  void MachEsJetzt() override;
};

class TNetAVRDINPort : public TNetAVRPort {
 public:
  TNetAVRDINPort();
  void MachEsJetzt() override;
};

class TNetAVRTCP : public TPureTCP {
 public:
  TNetAVRTCP();

  int RequestDelay = 0;  // ms for the three groups
  int Phase = 0;
  std::uint32_t LastPhaseTime = 0;

  std::string Praefix() const override { return "AVRNETIO-"; }
  std::string BiboName() const override { return "Pollin\rAVR-NET-IO"; }
  std::string Beschriftung() const override { return "AVR-NET-IO"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TNetAVRTCP", "TPureTCP", "TIOInterface", "TIOPort"};
  }

  void SimStart() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void MachEsJetzt() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

  TNetAVRAINPort* Analog() const { return dynamic_cast<TNetAVRAINPort*>(Port(0)); }
  TNetAVRDOUTPort* Outputs() const { return dynamic_cast<TNetAVRDOUTPort*>(Port(1)); }
  TNetAVRDINPort* Inputs() const { return dynamic_cast<TNetAVRDINPort*>(Port(2)); }

 protected:
  void ForcePins() override;
};
