// Serial sensors that send text lines: the HYGROSENS temperature bus, whose
// sensors are bound to pins by the identities written into the pin names, the
// humidity sensor and the weather station (one line reader, three line
// handlers), and the Dostmann thermometer polled once a second by a timer.
#pragma once

#include <memory>
#include <string_view>

#include "hardware/framework/IO_srial.h"
#include "hardware/meters/IO_InstrumentText.h"

class IPeriodicTimer;
class TPropRow;

// The line reader the three HYGROSENS ports share: at most one line per cycle,
// and only in a cycle that read bytes.
class THygrosensLinePort : public TSerialPort {
 public:
  void SimStart() override;
  void MachEsJetzt() override;
  virtual void HandleLine(std::string_view line) = 0;

 private:
  TReceiveText text_{1000};
};

class THT_Temp16AInPort : public THygrosensLinePort {
 public:
  THT_Temp16AInPort();
  // -1: none.
  int CurrentSensor = -1;
  // 1..64; added pins follow the "Sensor n" pattern, removed ones go from the end.
  void SetPinCount(int n);
  void SimStart() override;
  void HandleLine(std::string_view line) override;
};

class THT_FeuchteAInPort : public THT_Temp16AInPort {
 public:
  THT_FeuchteAInPort();
  void HandleLine(std::string_view line) override;
};

class THT_WetterAInPort : public THygrosensLinePort {
 public:
  THT_WetterAInPort();
  void HandleLine(std::string_view line) override;
};

class THT_Temp16 : public TInstrumentInterface {
 public:
  THT_Temp16();
  int DlgChannels = 20;
  TPropRow* ChannelRow = nullptr;
  THT_Temp16AInPort* SensorPort() const;
  void SetupComm() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "Tmp"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "HYGROSENS Temp."; }
  std::vector<std::string> BaseClassNames() const override {
    return {"THT_Temp16", "TSerialInterface", "TIOInterface", "TIOPort"};
  }

 protected:
  void ApplyChannels(int n);
};

class THT_Feuchte : public THT_Temp16 {
 public:
  THT_Feuchte();
  void getKonfigData() override;
  void setKonfigData() override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "HTF"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "HTF"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"THT_Feuchte", "THT_Temp16", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
};

class THT_Wetter : public TInstrumentInterface {
 public:
  THT_Wetter();
  void SetupComm() override;
  std::string Praefix() const override { return "HSW"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return Name; }
  std::vector<std::string> BaseClassNames() const override {
    return {"THT_Wetter", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
};

class TP500InPort : public TSerialPort {
 public:
  TP500InPort();
  ~TP500InPort() override;
  // The poll timer (1000 ms, main thread), made at the first start; off until then.
  void StartPolling();
  void StopPolling();
  bool Polling() const;
  void Poll();
  void ClearText() { text_.Clear(); }
  void MachEsJetzt() override;

 private:
  std::unique_ptr<IPeriodicTimer> timer_;
  // 255 bytes and the line feed.
  TReceiveText text_{256};
};

class TP500 : public TInstrumentInterface {
 public:
  TP500();
  TP500InPort* ProbePort() const;
  void SetupComm() override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "TMP-"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "TMP"; }
  std::vector<std::string> BaseClassNames() const override {
    return {"TP500", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
};
