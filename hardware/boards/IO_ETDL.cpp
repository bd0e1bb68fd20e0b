/*
 * Runs paced requests against networked I/O modules through the vendor library: reading eight
 * inputs, writing eight outputs or reading one analog value. SimStart connects and copies the
 * outcome to the component's port, whose MachEsJetzt then checks connection, lock and request
 * delay before it calls the port's own Request. Readings reach the pins only after a result of 0,
 * so a failed read leaves the old values standing. The address exists as a number for requests and
 * saving, and as text for the dialog.
 */
#include "hardware/boards/IO_ETDL.h"

#include <algorithm>
#include <cstring>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace etdl {

const KORVIX_VENDOR_ENTRY(Connect, ETDLBinding(), ETDL_Connect);
const KORVIX_VENDOR_ENTRY(Disconnect, ETDLBinding(), ETDL_Disconnect);
const KORVIX_VENDOR_ENTRY(ReadDigital, ETDLBinding(), ReadDigital);
const KORVIX_VENDOR_ENTRY(WriteDigital, ETDLBinding(), WriteDigital);
const KORVIX_VENDOR_ENTRY(Status, ETDLBinding(), ETDL_Status);
const KORVIX_VENDOR_ENTRY(ReadAnalog, ETDLBinding(), ReadAnalog);

namespace {

// A second request is turned away rather than queued: MachEsJetzt returns while this is set,
// leaves LastRequest alone and so tries again on its next call.
bool gBusy = false;

// Held for one request: no return or failure path leaves the lock set.
class TRequestLock {
 public:
  TRequestLock() { gBusy = true; }
  ~TRequestLock() { gBusy = false; }
  TRequestLock(const TRequestLock&) = delete;
  TRequestLock& operator=(const TRequestLock&) = delete;
};

// An integer as text: optional sign, decimal digits, nothing else.
bool ParseInt(const std::string& s, std::int64_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // An empty text or a lone sign has no digits and fails. Ten digits at most keep v below 10^10,
  // so the 64-bit sum in the loop cannot overflow.
  if (i >= s.size() || s.size() - i > 10) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = negative ? -v : v;
  return true;
}

}  // namespace

bool RequestBusy() { return gBusy; }
void ResetRequestLock() { gBusy = false; }

std::uint32_t IpFromText(const std::string& text) {
  std::uint32_t ip = 0;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    // The last part takes the whole rest of the text: in "1.2.3.4.5" that is "4.5", which ParseInt
    // refuses, so the result is 0.
    const std::size_t dot = part < 3 ? text.find('.', start) : text.size();
    if (dot == std::string::npos) return 0;
    std::int64_t v = 0;
    if (!ParseInt(text.substr(start, dot - start), v)) return 0;
    ip = ip << 8 | static_cast<std::uint32_t>(v & 0xFF);
    start = dot + 1;
  }
  return ip;
}

std::string IpToText(std::uint32_t ip) {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
         "." + std::to_string(ip & 0xFF);
}

}  // namespace etdl

namespace {

constexpr const char* kETDLCaption = "ETDL";

void AddPins(TIOPort& port, const char* name, const char* shortName, int count) {
  port.AddNumberedPins(name, shortName, 0, count, 0, 5.0L, false);
}

}  // namespace

void TETDLPort::MachEsJetzt() {
  if (!Connected || !Running || etdl::RequestBusy()) return;
  const std::uint32_t now = GetTickCount();
  // Unsigned: a tick count that wrapped still measures the interval.
  if (now - LastRequest < static_cast<std::uint32_t>(RequestDelay)) return;
  // Stamped before the request, so the delay runs from start to start and the sleeps inside
  // Request count towards it.
  LastRequest = now;
  const etdl::TRequestLock lock;
  Request();
}

TETDL_DINPort::TETDL_DINPort() {
  Name = "Read Data";
  AddPins(*this, "DATA IN", "DI", 8);
  SetIsInput(true);
}

void TETDL_DINPort::Request() {
  // The module answers a second read with the present inputs.
  std::uint32_t value = 0;
  etdl::ReadDigital.Call(-1, IpNumber, 0u, static_cast<std::uint32_t>(Module & 0xFF), &value);
  Sleep(2);
  value = 0;
  const etdl::Result result =
      etdl::ReadDigital.Call(-1, IpNumber, 0u, static_cast<std::uint32_t>(Module & 0xFF), &value);
  Sleep(2);
  // The first answer and its result are dropped; if the second read fails, the port word keeps its
  // previous value.
  if (result == 0) SetPortWord(static_cast<std::uint16_t>(value & 0xFF));
}

TETDL_DOUTPort::TETDL_DOUTPort() {
  Name = "Write Data";
  AddPins(*this, "DATA OUT", "DO", 8);
  SetIsInput(false);
}

void TETDL_DOUTPort::SimStart() {
  // The first request of a run always writes.
  Last = static_cast<std::uint8_t>(~GetPortWord());
  TETDLPort::SimStart();
}

void TETDL_DOUTPort::Request() {
  const auto byte = static_cast<std::uint8_t>(GetPortWord() & 0xFF);
  if (byte == Last) return;
  Last = byte;
  for (int i = 0; i < 2; ++i) {
    etdl::WriteDigital.Call(-1, IpNumber, 0u, static_cast<std::uint32_t>(Module & 0xFF), byte);
    Sleep(2);
  }
}

TETDL_AINPort::TETDL_AINPort() {
  Name = "Read Analog";
  AddPins(*this, "Analog IN", "AI", 1);
  SetIsInput(true);
}

void TETDL_AINPort::Request() {
  std::uint8_t record[8] = {};
  const etdl::Result result = etdl::ReadAnalog.Call(-1, IpNumber, 0u, static_cast<std::uint32_t>(Type & 0xFF),
                                                    static_cast<std::uint32_t>(Module & 0xFF),
                                                    static_cast<std::uint32_t>(Channel & 0xFF), record);
  Sleep(10);
  if (result != 0) return;
  float value = 0;
  // The reading is the first four of the eight bytes, taken as a float in the machine's own byte
  // order; memcpy avoids reading the byte array through a float pointer.
  std::memcpy(&value, record, sizeof value);
  Pins[0]->SetValue(value);
}

TETDLInterface::TETDLInterface() { LoadETDLLibrary(); }

std::string TETDLInterface::Beschriftung() const {
  std::string text = BiboName();
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

void TETDLInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  TETDLPort& port = Port();
  // Rebuilt from IpNumber so that the row shows the address in use; setKonfigData parses the
  // edited text back.
  port.IpText = etdl::IpToText(port.IpNumber);
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption("ETDL");
  sheet.AddEdit("IP", port.IpText, 15, 120);
  sheet.AddSpin("Module", port.Module, 0, 255, 120);
  AddKindRows();
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddSpin("Request Delay [ms] ", port.RequestDelay, 0, 5300, 120);
}

void TETDL_ReadAI::AddKindRows() {
  auto& port = static_cast<TETDL_AINPort&>(Port());
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddSpin("Type", port.Type, 0, 255, 120);
  sheet.AddSpin("Channel", port.Channel, 0, 255, 120);
}

void TETDLInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  TETDLPort& port = Port();
  port.IpNumber = etdl::IpFromText(port.IpText);
  port.IpText = etdl::IpToText(port.IpNumber);
  port.Module = std::clamp(port.Module, 0, 255);
  port.RequestDelay = std::clamp(port.RequestDelay, 0, 5300);
}

int TETDLInterface::ExecuteKonfigDialog() {
  Bind(ETDLBinding(), kETDLCaption);
  return TIOInterface::ExecuteKonfigDialog();
}

void TETDLInterface::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  // readFromStream must take these three values in the same order, after the base class's part.
  w.WriteString(etdl::IpToText(Port().IpNumber));
  w.WriteInteger(Port().Module);
  w.WriteInteger(Port().RequestDelay);
}

void TETDLInterface::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  TETDLPort& port = Port();
  port.IpNumber = etdl::IpFromText(r.ReadString());
  port.IpText = etdl::IpToText(port.IpNumber);
  port.Module = std::clamp(r.ReadInteger(), 0, 255);
  port.RequestDelay = std::clamp(r.ReadInteger(), 0, 5300);
}

void TETDL_ReadAI::readFromStream(TStream& stream, TReader& r) {
  TETDLInterface::readFromStream(stream, r);
  // Not part of the record.
  auto& port = static_cast<TETDL_AINPort&>(Port());
  port.Type = 0;
  port.Channel = 0;
}

void TETDLInterface::SimStart() {
  TETDLPort& port = Port();
  if (!Connected && Bind(ETDLBinding(), kETDLCaption)) {
    // Connect is tried only when Status returns 0; any other status counts as connected already.
    // The wait that follows applies to a failed attempt too.
    Connected = etdl::Status.Call(0) != 0 || etdl::Connect.Call(-1, port.IpNumber) == 0;
    Sleep(static_cast<std::uint32_t>(port.RequestDelay));
  }
  port.Connected = Connected;
  port.LastRequest = GetTickCount();
  // A lock left from an earlier run never blocks this one.
  etdl::ResetRequestLock();
  TIOInterface::SimStart();
}

void TETDLInterface::SimStop() {
  TIOInterface::SimStop();
  if (!ETDLBinding().Loaded() || !Connected) return;
  // Cleared first, so a repeated stop returns above and does not disconnect twice.
  Connected = false;
  for (auto& p : Ports) {
    Sleep(100);
    // The port's own copy has to go as well, since it is the one MachEsJetzt tests.
    static_cast<TETDLPort&>(*p).Connected = false;
  }
  etdl::Disconnect.Call();
}

TETDL_ReadDI::TETDL_ReadDI() {
  Name = "ETDL - Read Digital Inputs";
  // Port() casts Ports[0] without a check, so a TETDLPort has to be in place there before it is
  // called.
  Ports.push_back(std::make_unique<TETDL_DINPort>());
  RebuildPinList();
}

TETDL_WriteDO::TETDL_WriteDO() {
  Name = "ETDL - Write Digital Outputs";
  Ports.push_back(std::make_unique<TETDL_DOUTPort>());
  RebuildPinList();
}

TETDL_ReadAI::TETDL_ReadAI() {
  Name = "ETDL - Read Analog Inputs";
  // AddKindRows and readFromStream cast this port to TETDL_AINPort, so no other type may take its
  // place.
  Ports.push_back(std::make_unique<TETDL_AINPort>());
  RebuildPinList();
}
