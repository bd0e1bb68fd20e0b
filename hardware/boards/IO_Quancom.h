// Quancom cards through their vendor library: the fixed USB relay/opto module
// and the generic kinds, each calling one library function on a card chosen by
// the library's card id and device number. A card handle of 0 means "not open"
// and silences every step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/boards/DeviceSettings.h"
#include "hardware/boards/IO_FunctionPort.h"
#include "hardware/boards/QuancomExports.h"
#include "hardware/boards/VendorLibrary.h"
#include "hardware/framework/IO_Framework.h"

namespace qlib {

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::QAPIExtOpenCard)> OpenCard;
extern const TVendorEntry<decltype(::QAPIExtCloseCard)> CloseCard;
extern const TVendorEntry<decltype(::QAPIExtWriteDO1)> WriteDO1;
extern const TVendorEntry<decltype(::QAPIExtWriteDO8)> WriteDO8;
extern const TVendorEntry<decltype(::QAPIExtWriteDO16)> WriteDO16;
extern const TVendorEntry<decltype(::QAPIExtWriteDO32)> WriteDO32;
extern const TVendorEntry<decltype(::QAPIExtWriteDO64)> WriteDO64;
extern const TVendorEntry<decltype(::QAPIExtReadDI1)> ReadDI1;
extern const TVendorEntry<decltype(::QAPIExtReadDI8)> ReadDI8;
extern const TVendorEntry<decltype(::QAPIExtReadDI16)> ReadDI16;
extern const TVendorEntry<decltype(::QAPIExtReadDI32)> ReadDI32;
extern const TVendorEntry<decltype(::QAPIExtReadDI64)> ReadDI64;
extern const TVendorEntry<decltype(::QAPIExtWriteDA)> WriteDA;
extern const TVendorEntry<decltype(::QAPIExtLatchDA)> LatchDA;
extern const TVendorEntry<decltype(::QAPIExtReadAD)> ReadAD;

// "0 = PAR8DA" .. "255 = RESERVED": the index is the card id.
const std::vector<std::string>& CardTypeList();
// "Device #0" .. "Device #15".
const std::vector<std::string>& DeviceList();

}  // namespace qlib

// The loader: true once the library is bound.
bool LoadQLIB32Library();

// ---- The USB relay / opto module ----

class TQuancom_USBREL8_DOutPort : public TDOutPort {
 public:
  TQuancom_USBREL8_DOutPort();
  // Pins and caption of the module type: relays (0, 1) or opto inputs (2, 3).
  void ApplyType(int type);
  void MachEsJetzt() override;
  // Switches relays that are on off before the card closes.
  void Reset() override;

  qlib::Handle Handle = 0;
  int Type = 0;
  std::uint16_t Last = 0;
};

class TQuancom_USBREL8 : public TDeviceNumberDriver {
 public:
  static constexpr int TypeCount = 4;
  TQuancom_USBREL8();

  void SetModuleType(int type);
  int ModuleType() const { return type_; }
  // The library's card id of a module type.
  static int CardId(int type);

  void getKonfigData() override;
  void setKonfigData() override;
  int ExecuteKonfigDialog() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  void SimStart() override;
  void SimStop() override;
  std::string Praefix() const override { return "QCOM"; }
  std::string BiboName() const override { return "Quancom"; }
  std::string Beschriftung() const override { return "Quancom"; }

  qlib::Handle Handle = 0;

 private:
  TQuancom_USBREL8_DOutPort& Port() const { return static_cast<TQuancom_USBREL8_DOutPort&>(*Ports[0]); }
  int type_ = 0;
  int cardCopy_ = 0;
  int typeCopy_ = 0;
};

// ---- The generic kinds ----

class TQuancomPort : public TFunctionPort<qlib::Handle> {
 public:
  int Mode = 0;
};

class TQuancom_DINPort : public TQuancomPort {
 public:
  TQuancom_DINPort();
  void ApplyFunction(int function) override;
  void MachEsJetzt() override;
};

class TQuancom_DOUTPort : public TQuancomPort {
 public:
  TQuancom_DOUTPort();
  void ApplyFunction(int function) override;
  void MachEsJetzt() override;
  std::uint64_t Last = 0;
};

class TQuancom_DAPort : public TQuancomPort {
 public:
  TQuancom_DAPort();
  void MachEsJetzt() override;
  std::int32_t Last = 0;
};

class TQuancom_ADPort : public TQuancomPort {
 public:
  TQuancom_ADPort();
  void MachEsJetzt() override;
};

class TQuancomInterface : public TFunctionDriver<qlib::Handle> {
 public:
  TQuancomInterface();

  int CardId = 0;
  int DeviceNumber = 0;

  // The kind's function; out-of-range indices fall back to the kind's first.
  void SetFunction(int function) override;
  int Function() const { return QPort().Function; }

  void getKonfigData() override;
  void setKonfigData() override;
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string Praefix() const override { return "QLIB"; }
  std::string Beschriftung() const override { return "QLIB"; }
  std::vector<std::string> BaseClassNames() const override { return {"TQuancomInterface", "TIOInterface", "TIOPort"}; }

 protected:
  TQuancomPort& QPort() const { return static_cast<TQuancomPort&>(*Ports[0]); }
  qlib::Handle Open() override;
  void Close(qlib::Handle handle) override;
  int& DeviceNumberRef() override { return DeviceNumber; }
};

class TQuancom_ReadDI : public TQuancomInterface {
 public:
  TQuancom_ReadDI();
  std::string BiboName() const override { return "QLIB\rRead DI"; }
};

class TQuancom_WriteDO : public TQuancomInterface {
 public:
  TQuancom_WriteDO();
  void SimStart() override;
  std::string BiboName() const override { return "QLIB\rWrite DO"; }
};

class TQuancom_WriteDA : public TQuancomInterface {
 public:
  TQuancom_WriteDA();
  void SimStart() override;
  std::string BiboName() const override { return "QLIB\rWrite DA"; }
};

class TQuancom_ReadAD : public TQuancomInterface {
 public:
  TQuancom_ReadAD();
  std::string BiboName() const override { return "QLIB\rRead AD"; }
};
