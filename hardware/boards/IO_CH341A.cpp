/*
 * Turns pin values into calls of the CH341A library and the answers back into pin values.
 * MachEsJetzt watches the clock pin and runs Execute when it falls; Execute checks the parameters
 * against kParamsUsed, fills text_ and buffer_, makes the call that Function selects and leaves by
 * setting the error pin. The function number ties together the name list, the parameter table, the
 * switch and the stored record, so these four must change together. SimStart binds the library and
 * opens the device before any step can work, and SimStop closes it.
 */
#include "hardware/boards/IO_CH341A.h"

#include <algorithm>
#include <cstdio>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_CH341A.h"
#include "platform/ObjectStream.h"

namespace {

constexpr const char* kCaption = "CH341A";

// The numeric parameters each function hands the library, one bit per pin from wa on.
constexpr std::uint8_t kParamsUsed[TCH341A::FunctionCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0,
                                                              7, 3, 3, 3, 7, 7, 7, 1, 1, 3, 3};

}  // namespace

// The place in this list is the number held in Function: it picks the case in Execute and the
// entry in kParamsUsed, and it is what the record stores. A name put in the middle would give
// saved records another function, so new ones belong at the end, with FunctionCount raised.
const std::vector<std::string>& CH341FunctionNames() {
  static const std::vector<std::string> names{
      "MemWriteAddr0", "MemWriteAddr1", "MemReadAddr0", "MemReadAddr1", "EPPWriteData", "EPPWriteAddr",
      "EPPReadData",   "EPPReadAddr",   "EPPSetAddr",   "GetStatus",    "GetInput",     "SetOutput",
      "Set_D5_D0",     "StreamI2C",     "ReadI2C",      "WriteI2C",     "ReadEEPROM",   "WriteEEPROM",
      "SetStream",     "BitStreamSPI",  "StreamSPI4",   "StreamSPI3"};
  return names;
}

// The table follows the order of the pin enum, because Pin() finds a pin by its place. The six
// before RA, from WA to CLOCK, become inputs and the other six outputs.
TCH341APort::TCH341APort() {
  Name = Translate("Parameter");
  const char* names[PinTotal][2] = {{"wa", "wa"},       {"wb", "wb"},    {"wc", "wc"},    {"wd", "wd"},
                                    {"$w1", "$w"},      {"Clock", "|CLK"}, {"ra", "ra"},  {"rb", "rb"},
                                    {"rc", "rc"},       {"rd", "rd"},    {"$r1", "$r"},   {"Error", "ERR"}};
  for (int i = 0; i < PinTotal; ++i) AddPin(names[i][0], names[i][1], 0, 5.0L, false).Direction = i < RA ? 1 : 0;
}

TCH341A::TCH341A() {
  Name = "CH341A";
  Ports.push_back(std::make_unique<TCH341APort>());
  RebuildPinList();
  text_.reserve(BufferSize);
  LoadCH341Library();
}

std::optional<std::int64_t> TCH341A::Integer(int i) const {
  // Negative values keep their 32-bit pattern, as the library's unsigned words take them.
  return DeviceInteger(Pin(i).GetValue(), INT32_MIN, UINT32_MAX);
}

// A value without an integer counts as 0 here, but Execute has by then refused the call if the
// function uses that parameter. A pin at -1 becomes 0xFFFFFFFF.
std::uint32_t TCH341A::Param(int i) const { return static_cast<std::uint32_t>(Integer(i).value_or(0)); }

std::uint32_t TCH341A::Length(int i, std::size_t limit) {
  // A cut is reported, not refused: 5000 with a limit of 1001 becomes 1001 and -3 becomes 0. The
  // call is still made, and limited_ raises the error pin after it.
  const std::int64_t asked = Integer(i).value_or(0);
  const std::int64_t kept = std::clamp<std::int64_t>(asked, 0, static_cast<std::int64_t>(limit));
  if (kept != asked) limited_ = true;
  return static_cast<std::uint32_t>(kept);
}

// The memory and EPP reads give the library a pointer to their length, so the count may come back
// changed. It is held to the buffer's 1001 bytes before the copy.
void TCH341A::SetRead(std::uint32_t length) {
  // A text pin holds bytes: zeros stay.
  const std::size_t n = std::min<std::size_t>(length, buffer_.size());
  Pin(TCH341APort::R_TEXT).Text.assign(reinterpret_cast<const char*>(buffer_.data()), n);
}

void TCH341A::SetStatus(std::uint32_t status) {
  // The lowest byte goes to ra: 0x12345678 gives ra 120, rb 86, rc 52 and rd 18, and the text
  // 12345678.
  for (int k = 0; k < 4; ++k) Pin(TCH341APort::RA + k).SetValue(static_cast<Extended>((status >> (8 * k)) & 0xFF));
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(status));
  Pin(TCH341APort::R_TEXT).Text.assign(hex, 8);
}

void TCH341A::MachEsJetzt() {
  if (!Running || !ch341::Binding().Loaded()) return;
  const bool clock = Pin(TCH341APort::CLOCK).GetLogic();
  // A steady level ends here, so one fall makes one call however often the step runs. The rise is
  // noted too, or the next fall would not be seen.
  if (clock == clock_) return;
  clock_ = clock;
  if (!clock) Execute();
}

void TCH341A::Execute() {
  using namespace ch341;
  const Index index = BaseAddress;
  // Cleared for each call so that bytes of an earlier read neither show up in a result nor go out
  // in the SPI cases.
  buffer_.fill(0);
  limited_ = false;
  // A parameter without an integer rejects the call: nothing reaches the device.
  const std::uint8_t used = Function >= 0 && Function < FunctionCount ? kParamsUsed[Function] : 0;
  // Bit k stands for pin WA + k: the 7 of WriteI2C checks wa, wb and wc, the 0 of GetStatus checks
  // none. After a refusal the result pins keep their earlier values.
  for (int k = 0; k < 3; ++k) {
    if ((used >> k & 1) && !Integer(TCH341APort::WA + k)) {
      Pin(TCH341APort::ERROR).SetValue(5.0L);
      return;
    }
  }
  // The text to write, zero-terminated; a length never reaches past it.
  text_.assign(Pin(TCH341APort::W_TEXT).Text);
  void* text = text_.data();
  void* buffer = buffer_.data();
  Ulong length = 0;
  Ulong status = 0;
  Bool ok = 0;
  switch (Function) {
    case 0: case 1: case 4: case 5: {
      // The limit is the text's own length: with three characters on the pin and wa at 10, the
      // library is given 3 and the error pin goes high.
      length = Length(TCH341APort::WA, text_.size());
      const auto& call = Function == 0 ? MemWriteAddr0 : Function == 1 ? MemWriteAddr1
                       : Function == 4 ? EppWriteData : EppWriteAddr;
      ok = call.Call(0, index, text, &length);
      break;
    }
    case 2: case 3: case 6: case 7: {
      length = Length(TCH341APort::WA, buffer_.size());
      const auto& call = Function == 2 ? MemReadAddr0 : Function == 3 ? MemReadAddr1
                       : Function == 6 ? EppReadData : EppReadAddr;
      ok = call.Call(0, index, buffer, &length);
      SetRead(length);
      break;
    }
    case 8:
      ok = EppSetAddr.Call(0, index, static_cast<std::uint8_t>(Param(TCH341APort::WA)));
      break;
    case 9: case 10:
      ok = (Function == 9 ? GetStatus : GetInput).Call(0, index, &status);
      SetStatus(status);
      break;
    case 11:
      ok = SetOutput.Call(0, index, Param(TCH341APort::WA), Param(TCH341APort::WB), Param(TCH341APort::WC));
      break;
    case 12:
      ok = Set_D5_D0.Call(0, index, Param(TCH341APort::WA), Param(TCH341APort::WB));
      break;
    case 13: {
      // Two separate limits apply, the text for writing and the buffer for reading; a cut in
      // either one sets the same flag.
      const Ulong written = Length(TCH341APort::WA, text_.size());
      length = Length(TCH341APort::WB, buffer_.size());
      ok = StreamI2C.Call(0, index, written, text, length, buffer);
      SetRead(length);
      break;
    }
    case 14: {
      std::uint8_t byte = 0;
      ok = ReadI2C.Call(0, index, static_cast<std::uint8_t>(Param(TCH341APort::WA)),
                        static_cast<std::uint8_t>(Param(TCH341APort::WB)), &byte);
      Pin(TCH341APort::RA).SetValue(byte);
      Pin(TCH341APort::R_TEXT).Text.assign(1, static_cast<char>(byte));
      break;
    }
    case 15:
      ok = WriteI2C.Call(0, index, static_cast<std::uint8_t>(Param(TCH341APort::WA)),
                         static_cast<std::uint8_t>(Param(TCH341APort::WB)),
                         static_cast<std::uint8_t>(Param(TCH341APort::WC)));
      break;
    case 16:
      length = Length(TCH341APort::WC, buffer_.size());
      ok = ReadEEPROM.Call(0, index, static_cast<std::int32_t>(Param(TCH341APort::WA)), Param(TCH341APort::WB), length,
                           buffer_.data());
      SetRead(length);
      break;
    case 17:
      length = Length(TCH341APort::WC, text_.size());
      ok = WriteEEPROM.Call(0, index, static_cast<std::int32_t>(Param(TCH341APort::WA)), Param(TCH341APort::WB), length,
                            reinterpret_cast<std::uint8_t*>(text_.data()));
      break;
    case 18:
      ok = SetStream.Call(0, index, Param(TCH341APort::WA));
      break;
    case 19:
      length = Length(TCH341APort::WA, buffer_.size());
      // The buffer serves both directions here. With wa at 4 and the text AB it holds 0x41, 0x42,
      // 0, 0 before the call, and a longer text is cut at wa.
      std::copy_n(text_.begin(), std::min<std::size_t>(length, text_.size()), buffer_.begin());
      ok = BitStreamSPI.Call(0, index, length, buffer);
      SetRead(length);
      break;
    case 20: case 21:
      // The buffer goes out zero-filled; what the device sent comes back in it.
      length = Length(TCH341APort::WB, buffer_.size());
      ok = (Function == 20 ? StreamSPI4 : StreamSPI3).Call(0, index, Param(TCH341APort::WA), length, buffer);
      SetRead(length);
      break;
    default:
      break;
  }
  // High for a failed call, for a cut length and, since ok stays 0, for a Function outside the
  // list.
  Pin(TCH341APort::ERROR).SetValue(!ok || limited_ ? 5.0L : 0.0L);
}

void TCH341A::getKonfigData() {
  TIOInterface::getKonfigData();
  Bind(ch341::Binding(), kCaption);
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  // The row edits an int copy, which setKonfigData clamps and stores as the 16-bit BaseAddress.
  // The copy is loaded only when a dialog exists, so setKonfigData relies on this step having run.
  deviceCopy_ = BaseAddress;
  sheet.AddSpin(Translate("Gerät"), deviceCopy_, 0, 255, 60);
  sheet.AddCombo(Translate("Funktion"), Function, CH341FunctionNames(), 250);
}

void TCH341A::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(std::clamp(deviceCopy_, 0, 255));
  Function = std::clamp(Function, 0, FunctionCount - 1);
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

int TCH341A::ExecuteKonfigDialog() {
  Bind(ch341::Binding(), kCaption);
  return TIOInterface::ExecuteKonfigDialog();
}

void TCH341A::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(Function);
}

void TCH341A::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // A record with another pin count than the port's gets the port's own pins back.
  if (Ports[0]->Pins.size() != TCH341APort::PinTotal) {
    // Pin() indexes without a check, so all twelve pins must exist before the next step uses them.
    Ports[0] = std::make_unique<TCH341APort>();
    RebuildPinList();
  }
  BaseAddress = std::min<std::uint16_t>(BaseAddress, 255);
  UpdatePorts();
  Function = std::clamp(r.ReadInteger(), 0, FunctionCount - 1);
}

void TCH341A::SimStart() {
  if (!Bind(ch341::Binding(), kCaption)) return;
  ch341::OpenDevice.Call(nullptr, BaseAddress);
  // Starting from the present level keeps an old one from looking like an edge: high at the last
  // stop and low now would otherwise run Execute in the first step.
  clock_ = Pin(TCH341APort::CLOCK).GetLogic();
  TIOInterface::SimStart();
}

void TCH341A::SimStop() {
  if (!ch341::Binding().Loaded()) return;
  // The reverse of SimStart: the base class stops first and the device is closed last.
  TIOInterface::SimStop();
  ch341::CloseDevice.Call(BaseAddress);
}
