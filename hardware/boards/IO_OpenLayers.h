// Data Translation boards through the Open Layers library: each component opens
// one subsystem element (A/D, D/A, digital in or out, counter/timer) of one
// board in single-value data flow, configured at start from what the board
// reports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/IO_Framework.h"

class IPropertySink;

namespace oldaapi {

using U32 = std::uint32_t;
using Code = std::int32_t;
// Called once per board: its name, its driver's name and the caller's record.
using EnumCallback = std::int32_t (*)(const char* name, const char* driver, void* record);

TVendorBinding& Binding();

extern const TVendorEntry<Code(EnumCallback, void*)> EnumBoards;
extern const TVendorEntry<Code(const char*, U32*)> Initialize;
extern const TVendorEntry<Code(U32)> Terminate;
extern const TVendorEntry<Code(U32, U32, U32, U32*)> GetDASS;
extern const TVendorEntry<Code(U32)> ReleaseDASS;
extern const TVendorEntry<Code(U32, std::int32_t*, U32, double)> GetSingleValue;
extern const TVendorEntry<Code(U32, std::int32_t, U32, double)> PutSingleValue;
extern const TVendorEntry<Code(U32, U32)> SetDataFlow;
extern const TVendorEntry<Code(U32)> Config;
extern const TVendorEntry<Code(U32, double, double)> SetRange;
extern const TVendorEntry<Code(U32, double*, double*)> GetRange;
extern const TVendorEntry<Code(U32, U32, double, double)> SetChannelRange;
extern const TVendorEntry<Code(U32, U32, double*, double*)> GetChannelRange;
extern const TVendorEntry<Code(U32, U32)> SetChannelType;
extern const TVendorEntry<Code(U32, U32*)> GetChannelType;
extern const TVendorEntry<Code(U32, U32*)> GetEncoding;
extern const TVendorEntry<Code(U32, U32*)> GetResolution;
extern const TVendorEntry<Code(U32, U32)> SetCTMode;
extern const TVendorEntry<Code(U32, U32)> SetClockSource;
extern const TVendorEntry<Code(U32, U32)> SetGateType;
extern const TVendorEntry<Code(U32, U32)> SetCascadeMode;
extern const TVendorEntry<Code(U32, U32)> SetPulseType;
extern const TVendorEntry<Code(U32, U32)> SetMeasureStartEdge;
extern const TVendorEntry<Code(U32, U32)> SetMeasureStopEdge;
extern const TVendorEntry<Code(U32, double)> SetClockFrequency;
extern const TVendorEntry<Code(U32, double)> SetPulseWidth;
extern const TVendorEntry<Code(U32, U32*)> ReadEvents;
extern const TVendorEntry<Code(U32)> Start;
extern const TVendorEntry<Code(U32)> Stop;

constexpr U32 SingleValueFlow = 801;
constexpr U32 StraightBinary = 200;
constexpr U32 SingleEnded = 100;
constexpr U32 Differential = 101;

// 2^bits - 1, kept to 32 bits whatever the board reports.
U32 RawMaximum(U32 bits);
// A two's-complement reading or count moved to or from straight binary.
U32 FlipSign(U32 raw, U32 bits);

// The counter/timer rows: their captions, texts and the code of the first text.
struct TCounterList {
  const char* Caption;
  std::vector<std::string> Texts;
  U32 FirstCode;
};
constexpr int CounterListCount = 7;
const std::array<TCounterList, CounterListCount>& CounterLists();

// "Kein" and the boards the library reports, rebuilt at every call.
const std::vector<std::string>& RebuildBoardList();
const std::vector<std::string>& BoardList();

}  // namespace oldaapi

bool LoadOpenLayersLibrary();

// An analog pin's range and gain; texts that are not numbers give 0..5 with gain 1.
bool OpenLayerPinDialog(TPin& pin);

// Pins are made from the template by count.
class TOpenLayerPort : public TIOPort {
 public:
  TPin Template;
  // Stored next to each pin: the value last written to the board.
  std::vector<Extended> LastSent;
  void SetPinCount(int n);
};

class TOpenLayer_AD_Port : public TOpenLayerPort {
 public:
  TOpenLayer_AD_Port();
};
class TOpenLayer_DA_Port : public TOpenLayerPort {
 public:
  TOpenLayer_DA_Port();
};
class TOpenLayer_DOUT_Port : public TOpenLayerPort {
 public:
  TOpenLayer_DOUT_Port();
};
class TOpenLayer_DIN_Port : public TOpenLayerPort {
 public:
  TOpenLayer_DIN_Port();
};
class TOpenLayer_CT_Port : public TOpenLayerPort {
 public:
  TOpenLayer_CT_Port();
};

class TOpenLayerDevice : public TIOInterface {
 public:
  TOpenLayerDevice();

  oldaapi::U32 DeviceHandle = 0;
  oldaapi::U32 SubsystemHandle = 0;
  std::string BoardName;
  int Element = 0;
  std::array<std::int32_t, 3> Reserved{};

  TOpenLayerPort& Port() const { return static_cast<TOpenLayerPort&>(*Ports[0]); }

  void setKonfigData() override;
  void getKonfigData() override;
  int ExecuteKonfigDialog() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "DTOL-"; }
  std::string BiboName() const override { return "Data Translation\rOpen Layers"; }
  std::string Beschriftung() const override { return "DT"; }
  std::vector<std::string> BaseClassNames() const override { return {"TOpenLayerDevice", "TIOInterface", "TIOPort"}; }
  virtual void ConfigureSubsystem() {}

 protected:
  void ReplacePort(std::unique_ptr<TOpenLayerPort> port);
  // The kind's rows of the dialog.
  virtual void AddKindRows(IPropertySink&) {}
  // Opens the kind's subsystem type in single-value flow.
  void OpenSubsystem(oldaapi::U32 type, bool singleValue);
  // A 1 ms wait on the port; false when the run ended meanwhile.
  bool Wait();
  bool Idle() const { return SubsystemHandle == 0 || Ports[0]->InDelay; }
  int channelCopy_ = 0;
  int elementCopy_ = 0;

 private:
  int boardCopy_ = 0;
};

// A/D and D/A share the range configuration.
class TOpenLayerAnalog : public TOpenLayerDevice {
 public:
  oldaapi::U32 Encoding = oldaapi::StraightBinary;
  oldaapi::U32 Resolution = 12;

 protected:
  void ConfigureAnalog(oldaapi::U32 type, bool input);
  void AddKindRows(IPropertySink& sheet) override;
  virtual void AddModeRow(IPropertySink&) {}
};

class TOpenLayer_AD : public TOpenLayerAnalog {
 public:
  TOpenLayer_AD();
  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void ConfigureSubsystem() override;
  bool DifferentialMode() const;
  std::string Praefix() const override { return "DTAD-"; }
  std::string BiboName() const override { return "Open Layers\rAnalog IN"; }
  std::string Beschriftung() const override { return "A/D"; }

 protected:
  void AddModeRow(IPropertySink& sheet) override;

 private:
  int modeCopy_ = 0;
};

class TOpenLayer_DA : public TOpenLayerAnalog {
 public:
  TOpenLayer_DA();
  void MachEsJetzt() override;
  void getKonfigData() override;
  void ConfigureSubsystem() override;
  std::string Praefix() const override { return "DTDA-"; }
  std::string BiboName() const override { return "Open Layers\rAnalog OUT"; }
  std::string Beschriftung() const override { return "D/A"; }
};

class TOpenLayerDigital : public TOpenLayerDevice {
 public:
  int PortIndex = 0;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;

 protected:
  void AddKindRows(IPropertySink& sheet) override;
  int portCopy_ = 0;
};

class TOpenLayer_DOUT : public TOpenLayerDigital {
 public:
  TOpenLayer_DOUT();
  std::uint16_t Word = 0;
  std::uint16_t LastWord = 0;
  void MachEsJetzt() override;
  void getKonfigData() override;
  void ConfigureSubsystem() override;
  std::string Praefix() const override { return "DTDO-"; }
  std::string BiboName() const override { return "Open Layers\rDigital OUT"; }
  std::string Beschriftung() const override { return "DOUT"; }
};

class TOpenLayer_DIN : public TOpenLayerDigital {
 public:
  TOpenLayer_DIN();
  void MachEsJetzt() override;
  void getKonfigData() override;
  void ConfigureSubsystem() override;
  std::string Praefix() const override { return "DTDI-"; }
  std::string BiboName() const override { return "Open Layers\rDigital IN"; }
  std::string Beschriftung() const override { return "DIN"; }
};

class TOpenLayer_CT : public TOpenLayerDevice {
 public:
  TOpenLayer_CT();
  // Mode, clock source, gate type, cascade, pulse type, start edge, stop edge.
  std::array<int, oldaapi::CounterListCount> Lists{};
  void MachEsJetzt() override;
  void getKonfigData() override;
  void ConfigureSubsystem() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStop() override;
  std::string Praefix() const override { return "DTCT-"; }
  std::string BiboName() const override { return "Open Layers\rCounter/Timer"; }
  std::string Beschriftung() const override { return "CNT"; }

 protected:
  void AddKindRows(IPropertySink& sheet) override;

 private:
  std::array<int, oldaapi::CounterListCount> listCopy_{};
};
