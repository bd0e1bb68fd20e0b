// DEDITEC modules through their vendor library: each component calls one
// library function on one module channel, or keeps the module's output
// time-out alive. All started drivers take turns in one program-wide list, so
// that library calls never overlap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/DEDITECExports.h"
#include "hardware/boards/IO_FunctionPort.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/IO_Framework.h"

namespace delib {

TVendorBinding& Binding();

// Each entry takes its signature from the vendor's own declaration, so a changed prototype in
// DEDITECExports.h changes the entry's type with it. The operand of decltype is not evaluated, so
// naming the function here does not make the program link against the library.
extern const TVendorEntry<decltype(::DapiOpenModule)> OpenModule;
extern const TVendorEntry<decltype(::DapiCloseModule)> CloseModule;
extern const TVendorEntry<decltype(::DapiDIGet1)> DIGet1;
extern const TVendorEntry<decltype(::DapiDIGet8)> DIGet8;
extern const TVendorEntry<decltype(::DapiDIGet16)> DIGet16;
extern const TVendorEntry<decltype(::DapiDIGet32)> DIGet32;
extern const TVendorEntry<decltype(::DapiDOReadback32)> DOReadback32;
extern const TVendorEntry<decltype(::DapiDOSet1)> DOSet1;
extern const TVendorEntry<decltype(::DapiDOSet8)> DOSet8;
extern const TVendorEntry<decltype(::DapiDOSet16)> DOSet16;
extern const TVendorEntry<decltype(::DapiDOSet32)> DOSet32;
extern const TVendorEntry<decltype(::DapiADGet)> ADGet;
extern const TVendorEntry<decltype(::DapiADGetVolt)> ADGetVolt;
extern const TVendorEntry<decltype(::DapiADGetmA)> ADGetmA;
extern const TVendorEntry<decltype(::DapiADSetMode)> ADSetMode;
extern const TVendorEntry<decltype(::DapiDASet)> DASet;
extern const TVendorEntry<decltype(::DapiDASetVolt)> DASetVolt;
extern const TVendorEntry<decltype(::DapiDASetmA)> DASetmA;
extern const TVendorEntry<decltype(::DapiDASetMode)> DASetMode;
extern const TVendorEntry<decltype(::DapiSpecialCommand)> SpecialCommand;

struct TRange {
  const char* Text;
  U32 Code;
  double Low, High;
};
// Ranges() returns a bare pointer without a length, so loops over the list need this count: valid
// indexes are 0 to 10.
constexpr int RangeCount = 11;
const TRange* Ranges();
// The mode code of a range index; 0 for an index beyond the list.
U32 ModeCode(int range);
// "0 = Kein" .. "32 = Reserved": the index is the module id.
const std::vector<std::string>& InterfaceList();
std::vector<std::string> RangeTexts();

}  // namespace delib

// The loader: true once the library is bound.
bool LoadDelibLibrary();

// Adds nothing of its own; it is the common type that DPort() casts to, with the handle type fixed
// to the one TDEDITECInterface uses.
class TDEDITECPort : public TFunctionPort<std::uint32_t> {};

class TDEDITEC_DINPort : public TDEDITECPort {
 public:
  TDEDITEC_DINPort();
  void ApplyFunction(int function) override;
  void MachEsJetzt() override;
};

class TDEDITEC_DOUTPort : public TDEDITECPort {
 public:
  TDEDITEC_DOUTPort();
  void ApplyFunction(int function) override;
  void MachEsJetzt() override;
  std::uint32_t Last = 0;
};

class TDEDITEC_DAPort : public TDEDITECPort {
 public:
  TDEDITEC_DAPort();
  void MachEsJetzt() override;
  // Held here but reached through the driver's RangeRef(), so code in the base class can change it
  // without knowing this port type.
  int Range = 0;
  std::int32_t LastInt = 0;
  Extended LastSent = 0;
};

class TDEDITEC_ADPort : public TDEDITECPort {
 public:
  TDEDITEC_ADPort();
  void MachEsJetzt() override;
  int Range = 0;
};

class TDEDITEC_TimeoutPort : public TDEDITECPort {
 public:
  TDEDITEC_TimeoutPort();
  void MachEsJetzt() override;
  int Timeout = 0;
  std::uint32_t LastTick = 0;
  bool LastLevel = false;
};

// Common driver of the five kinds below. A kind supplies its port through Init and answers
// HasRange, RangeRef and IsTimeout, so shared code can treat the range and time-out settings
// without asking for the concrete class.
class TDEDITECInterface : public TFunctionDriver<std::uint32_t> {
 public:
  TDEDITECInterface();
  ~TDEDITECInterface() override;

  int ModuleId = 0;
  int ModuleNumber = 0;

  // The cast is unchecked: Ports[0] must exist and be a TDEDITECPort before this, Function() or
  // the default RangeRef() is called.
  TDEDITECPort& DPort() const { return static_cast<TDEDITECPort&>(*Ports[0]); }
  // The kind's function: 0..255 kept as stored, pins as the function gives them.
  void SetFunction(int function) override;
  // Read from the port each time; the driver keeps no second copy that could differ.
  int Function() const { return DPort().Function; }

  void MachEsJetzt() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "DELIB"; }
  std::string Beschriftung() const override { return "DELIB"; }
  // None of the kinds below overrides this, so all of them report the same list.
  std::vector<std::string> BaseClassNames() const override { return {"TDEDITECInterface", "TIOInterface", "TIOPort"}; }

 protected:
  // The port comes in by value as a unique_ptr, so the caller gives up ownership and must reach
  // the port through DPort() afterwards.
  void Init(std::unique_ptr<TDEDITECPort> port, std::vector<std::string> functions, int function, std::string header);
  std::uint32_t Open() override;
  void Close(std::uint32_t handle) override;
  // Returns a reference, so a device number written through it lands in ModuleNumber.
  int& DeviceNumberRef() override { return ModuleNumber; }
  virtual bool HasRange() const { return false; }
  // Ask HasRange() first: in a kind without a range this refers to the channel, and writing a
  // range index through it would move the component to another channel.
  virtual int& RangeRef() const { return DPort().Channel; }
  virtual bool IsTimeout() const { return false; }

  std::string header_;
  int width_ = 110;
  // The time-out row's value (the row offers 1..30000, a new component holds 0).
  int timeoutCopy_ = 1;
};

// The started drivers in their turn order (program-wide).
const std::vector<TDEDITECInterface*>& DEDITECRoundRobin();
// The list above is const to its readers and holds plain pointers, so it owns no driver: a driver
// must be out of it before it is destroyed.
void ResetDEDITECRoundRobin();

// The one kind here that keeps the inherited SimStart; the other four bring their own.
class TDEDITEC_ReadDI : public TDEDITECInterface {
 public:
  TDEDITEC_ReadDI();
  std::string BiboName() const override { return "DELIB\rDigital In"; }
};

class TDEDITEC_WriteDO : public TDEDITECInterface {
 public:
  TDEDITEC_WriteDO();
  void SimStart() override;
  std::string BiboName() const override { return "DELIB\rDigital Out"; }
};

class TDEDITEC_WriteDA : public TDEDITECInterface {
 public:
  TDEDITEC_WriteDA();
  void SimStart() override;
  std::string BiboName() const override { return "DELIB\rAnalog Out"; }

 protected:
  bool HasRange() const override { return true; }
  // Valid only while this kind's port really is a TDEDITEC_DAPort, since static_cast does not
  // check; a different port type needs a change here too.
  int& RangeRef() const override { return static_cast<TDEDITEC_DAPort&>(DPort()).Range; }
};

class TDEDITEC_ReadAD : public TDEDITECInterface {
 public:
  TDEDITEC_ReadAD();
  void SimStart() override;
  std::string BiboName() const override { return "DELIB\rAnalog In"; }

 protected:
  bool HasRange() const override { return true; }
  // Same condition as in the output kind, with TDEDITEC_ADPort as the required port type.
  int& RangeRef() const override { return static_cast<TDEDITEC_ADPort&>(DPort()).Range; }
};

class TDEDITEC_Timeout : public TDEDITECInterface {
 public:
  TDEDITEC_Timeout();
  void SimStart() override;
  std::string BiboName() const override { return "DELIB\rTimeout"; }
  // Unchecked like DPort(): the port of this kind has to be a TDEDITEC_TimeoutPort.
  TDEDITEC_TimeoutPort& TPort() const { return static_cast<TDEDITEC_TimeoutPort&>(DPort()); }

 protected:
  bool IsTimeout() const override { return true; }
};
