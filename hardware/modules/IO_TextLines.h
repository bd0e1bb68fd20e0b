// Serial devices that send their values as text lines: the IBP (polled, its
// fields split at "/", a watchdog that restarts the port), the user's own
// device (lines of fields split at "\" with the line settings chosen in the
// dialog), and the Trumeter and PCE meters on the COM multimeter driver.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "hardware/meters/IO_DMM.h"
#include "hardware/modules/IO_SerialModule.h"

class TPropRow;
class TTimer;

namespace textlines {
// The longest text kept without a line end; more is dropped.
constexpr std::size_t MaxLine = 4096;
// Fields of a line split at sep, trimmed, into the port's pins; pins without a field get 0.
void SetFields(TIOPort& port, std::string_view line, char sep);
}  // namespace textlines

class TIBPAInPort : public TSerialPort {
 public:
  static constexpr int MaxChannels = 40;
  static constexpr int RestartTicks = 5;
  TIBPAInPort();
  ~TIBPAInPort() override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  // 1..40 pins; the remaining pins keep their settings.
  void SetChannelCount(int n);
  // One tick of the 1000 ms timer.
  void TimerTick();
  TTimer& Timer() const { return *timer_; }
  int Watchdog = 0;
  bool Awaiting = false;
  serialmod::TRxText<textlines::MaxLine> Line;

 private:
  std::unique_ptr<TTimer> timer_;
};

class TIBP : public TSerialInterface {
 public:
  TIBP();
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "IBP-"; }
  std::string BiboName() const override { return "IBP"; }
  std::string Beschriftung() const override { return "IBP"; }
  void SetupComm() override;
  TIBPAInPort& ChannelPort() const { return static_cast<TIBPAInPort&>(*Ports[0]); }

 private:
  int dlgChannels_ = 2;
};

class TUserInterfacePort : public TSerialPort {
 public:
  static constexpr int MaxChannels = 100;
  TUserInterfacePort();
  void SimStart() override;
  void MachEsJetzt() override;
  // All pins made anew: n of them, 1..100.
  void RebuildChannels(int n);
  serialmod::TRxText<textlines::MaxLine> Line;

 private:
  std::array<std::uint8_t, 256> chunk_{};
};

class TUserInterface : public TSerialInterface {
 public:
  TUserInterface();
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "UI-"; }
  std::string BiboName() const override { return "User Interface"; }
  std::string Beschriftung() const override { return "COM"; }
  void SetupComm() override;
  TUserInterfacePort& ChannelPort() const { return static_cast<TUserInterfacePort&>(*Ports[0]); }
  // Item indexes of the shared serial lists.
  int BaudIndex = 6;
  int DataIndex = 4;
  int ParityIndex = 0;
  int StopIndex = 0;

 private:
  void ClampSettings();
  std::array<int, 4> dlg_{};
  int dlgChannels_ = 1;
};

class TTrumeter : public TDMMInterface {
 public:
  TTrumeter();
  std::vector<std::string> BaseClassNames() const override {
    return {"TTrumeter", "TDMMInterface", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
  int ModelType(const std::string&) const override { return 25; }
  void ListModels(std::vector<std::string>& list) const override;
  std::string Praefix() const override { return "DPM"; }
  std::string BiboName() const override { return "Trumeter\rpanel meter"; }
  std::string Beschriftung() const override { return "DPM"; }
};

class TPCEInterface : public TDMMStringInterface {
 public:
  TPCEInterface();
  std::vector<std::string> BaseClassNames() const override {
    return {"TPCEInterface", "TDMMStringInterface", "TDMMInterface", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
  int ModelType(const std::string&) const override { return 34; }
  void ListModels(std::vector<std::string>& list) const override;
  std::string Praefix() const override { return "PCE"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "PCE"; }
};
