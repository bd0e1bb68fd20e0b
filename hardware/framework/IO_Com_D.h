// The handshake lines of a COM port as pins: DTR, RTS and the transmit line
// (as break) are driven every cycle, CTS, DSR, RI and DCD read every cycle.
// The driver opens the port's device itself, exclusively, and only while the
// circuit runs; its COM number travels as BaseAddress.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/PropertySink.h"
#include "hardware/framework/IO_Framework.h"
#include "platform/Serial.h"

class TCOM_DOutPort : public TDOutPort {
 public:
  TCOM_DOutPort();
  void MachEsJetzt() override;
  ISerialDevice* Handle = nullptr;
};

class TCOM_DInPort : public TDInPort {
 public:
  TCOM_DInPort();
  void MachEsJetzt() override;
  ISerialDevice* Handle = nullptr;
};

class TCOM_D : public TIOInterface {
 public:
  TCOM_D();
  ~TCOM_D() override;

  std::string Praefix() const override { return "COMD"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "COM"; }
  void Reset() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  void UpdatePorts() override;

  // The open device while the circuit runs; nullptr otherwise.
  ISerialDevice* Handle() const { return handle_.get(); }

 private:
  void GiveHandle();
  std::unique_ptr<ISerialDevice> handle_;
  std::vector<std::string> comNames_;
  TKeptNumber comKept_;
};
