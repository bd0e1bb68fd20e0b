// Data Translation boards through the Open Layers library: each component opens
// one subsystem element (A/D, D/A, digital in or out, counter/timer) of one
// board in single-value data flow, configured at start from what the board
// reports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/OpenLayersExports.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/IO_Framework.h"

class IPropertySink;

namespace oldaapi {

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::olDaEnumBoards)> EnumBoards;
extern const TVendorEntry<decltype(::olDaInitialize)> Initialize;
extern const TVendorEntry<decltype(::olDaTerminate)> Terminate;
extern const TVendorEntry<decltype(::olDaGetDASS)> GetDASS;
extern const TVendorEntry<decltype(::olDaReleaseDASS)> ReleaseDASS;
extern const TVendorEntry<decltype(::olDaGetSingleValue)> GetSingleValue;
extern const TVendorEntry<decltype(::olDaPutSingleValue)> PutSingleValue;
extern const TVendorEntry<decltype(::olDaSetDataFlow)> SetDataFlow;
extern const TVendorEntry<decltype(::olDaConfig)> Config;
extern const TVendorEntry<decltype(::olDaSetRange)> SetRange;
extern const TVendorEntry<decltype(::olDaGetRange)> GetRange;
extern const TVendorEntry<decltype(::olDaSetChannelRange)> SetChannelRange;
extern const TVendorEntry<decltype(::olDaGetChannelRange)> GetChannelRange;
extern const TVendorEntry<decltype(::olDaSetChannelType)> SetChannelType;
extern const TVendorEntry<decltype(::olDaGetChannelType)> GetChannelType;
extern const TVendorEntry<decltype(::olDaGetEncoding)> GetEncoding;
extern const TVendorEntry<decltype(::olDaGetResolution)> GetResolution;
extern const TVendorEntry<decltype(::olDaSetCTMode)> SetCTMode;
extern const TVendorEntry<decltype(::olDaSetClockSource)> SetClockSource;
extern const TVendorEntry<decltype(::olDaSetGateType)> SetGateType;
extern const TVendorEntry<decltype(::olDaSetCascadeMode)> SetCascadeMode;
extern const TVendorEntry<decltype(::olDaSetPulseType)> SetPulseType;
extern const TVendorEntry<decltype(::olDaSetMeasureStartEdge)> SetMeasureStartEdge;
extern const TVendorEntry<decltype(::olDaSetMeasureStopEdge)> SetMeasureStopEdge;
extern const TVendorEntry<decltype(::olDaSetClockFrequency)> SetClockFrequency;
extern const TVendorEntry<decltype(::olDaSetPulseWidth)> SetPulseWidth;
extern const TVendorEntry<decltype(::olDaReadEvents)> ReadEvents;
extern const TVendorEntry<decltype(::olDaStart)> Start;
extern const TVendorEntry<decltype(::olDaStop)> Stop;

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
  // The entry the dialog opened with, the stored board's.
  int boardShown_ = 0;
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
