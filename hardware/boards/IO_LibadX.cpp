/*
 * Connects BMC devices to the simulation through LibadX controls that drivers with the same key
 * share. A manager counts the users of each control, and every driver holds its share through a
 * lease taken in SimStart and given back in SimStop. UpdatePorts passes the leased control on to
 * the ports, so it has to follow each change of the lease. The ports then poll inputs and send
 * outputs only when a value differs from the last one sent.
 */
#include "hardware/boards/IO_LibadX.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/AX_Controls.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

// ---- manager ----

TLibadxManager& LibadxManager() {
  static TLibadxManager manager;
  return manager;
}

// The first user of a name creates and opens the control; later users only raise the count. The
// result is null when no control could be created, but the entry is counted all the same, so each
// Acquire needs its Release.
TLIBADX* TLibadxManager::Acquire(const std::string& name) {
  for (auto& d : devices_) {
    if (d->Name != name) continue;
    ++d->Count;
    return d->Control.get();
  }
  auto entry = std::make_unique<TLibadxDevice>();
  entry->Name = name;
  entry->Count = 1;
  entry->Control = TLIBADX::Create();
  if (entry->Control) {
    try {
      entry->Control->Open(name);
    } catch (const activex::TActiveXError&) {
      // The users open it again themselves and find out.
    }
  }
  devices_.push_back(std::move(entry));
  return devices_.back()->Control.get();
}

// The control is closed and dropped only when the last user leaves; with two users the first
// Release just lowers the count to 1. An unknown name is ignored.
void TLibadxManager::Release(const std::string& name) {
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    TLibadxDevice& d = **it;
    if (d.Name != name) continue;
    if (--d.Count > 0) return;
    if (d.Control) {
      try {
        d.Control->Close();
      } catch (const activex::TActiveXError&) {
        // Closing a device that is gone leaves nothing to do.
      }
    }
    // The erase invalidates the loop's iterator, so the function has to return right after it.
    devices_.erase(it);
    return;
  }
}

// Drops the entries whatever their counts, so a pointer obtained from Acquire must not be used
// afterwards. A Release that comes later finds no entry and does nothing.
void TLibadxManager::Clear() { devices_.clear(); }

TLibadxLease::~TLibadxLease() { Release(); }

// An earlier hold is not given up here, so Release has to come between two calls. acquired_ is set
// even for a null control because the manager has counted this user too.
void TLibadxLease::Acquire(const std::string& key) {
  key_ = key;
  control_ = LibadxManager().Acquire(key_);
  acquired_ = true;
}

// The manager ignores whether its own Open worked, so the lease opens the control again to learn
// the result. After a failure the hold remains until Release, with opened_ false.
void TLibadxLease::AcquireAndOpen(const std::string& openText) {
  opened_ = false;
  Acquire(openText);
  if (!control_) return;
  try {
    opened_ = control_->Open(openText);
  } catch (const activex::TActiveXError&) {
    opened_ = false;
  }
}

// Can be called repeatedly: acquired_ makes sure that the count is lowered once per hold, also
// when the destructor follows SimStop.
void TLibadxLease::Release() {
  if (acquired_) LibadxManager().Release(key_);
  acquired_ = false;
  opened_ = false;
  control_ = nullptr;
}

// ---- iM-AD25a ----

TBMC_AD25A_AInPort::TBMC_AD25A_AInPort() {
  Name = "AIN";
  AddNumberedPins("Anal. In", "An", 1, 16, 0, 10, false);
  SetIsInput(true);
}

// Channels count from 1, so pin 0 reads channel 1. Running is tested before each channel, which
// lets a stop end the pass early.
void TBMC_AD25A_AInPort::MachEsJetzt() {
  if (!Control || !countdown_.Due()) return;
  for (std::size_t n = 0; n < Pins.size() && Running; ++n) {
    Pins[n]->SetValue(Control->AnalogIn(static_cast<std::int32_t>(n + 1), Range));
    Delay(25);
  }
}

TBMC_AD25A_Digital1bis4::TBMC_AD25A_Digital1bis4() {
  Name = "DOUT";
  AddNumberedPins("DOUT ", "D", 1, 4, 0, 5.0L, false);
  SetIsInput(false);
}

void TBMC_AD25A_Digital1bis4::MachEsJetzt() {
  if (!Control || !countdown_.Due()) return;
  for (std::size_t k = 0; k < 4 && k < Pins.size() && Running; ++k) {
    const bool logic = Pins[k]->GetLogic();
    if (logic == last_[k]) continue;
    Control->LineOut(1, static_cast<std::int32_t>(k), logic);
    // Recorded after the call, so a LineOut that throws leaves the change pending for the next
    // pass.
    last_[k] = logic;
    Delay(25);
  }
}

// ---- drivers on a shared control ----

void TLibadxDriver::SimStop() {
  TIOInterface::SimStop();
  lease_.Release();
  UpdatePorts();
}

void TLibadxDriver::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", SettingsAddress());
}

void TLibadxDriver::ReadSettings(TIniFile& ini, const std::string& section) {
  SettingsAddress() = ini.ReadString(section, "ADDRESS", addressDefault_);
  UpdatePorts();
}

const std::vector<std::string>& TBMC_AD25A::RangeNames() {
  static const std::vector<std::string> names = {"+/-  5.12 V", "+/- 10.24 V"};
  return names;
}

TBMC_AD25A::TBMC_AD25A() : TLibadxDriver("0.0.0.0") {
  Name = "BMC iM-AD25a";
  GreyInPalette = true;
  Ports.push_back(std::make_unique<TBMC_AD25A_AInPort>());
  Ports.push_back(std::make_unique<TBMC_AD25A_Digital1bis4>());
  NumOutputs = 4;
  UpdatePorts();
  RebuildPinList();
}

// The ports work with copies of the control and the range; a change in the driver reaches them
// only through this call.
void TBMC_AD25A::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports) {
    auto& port = static_cast<TBMC_AD25APort&>(*p);
    port.Control = lease_.Control();
    port.Range = Range;
  }
}

void TBMC_AD25A::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddEdit(Translate("Adresse") + " (IP)", Address, 15, 120);
  sheet.AddCaption(Translate("Spannung"));
  sheet.AddCombo(Translate("Bereich"), Range, RangeNames(), 130);
}

void TBMC_AD25A::setKonfigData() {
  TIOInterface::setKonfigData();
  // The range has two entries, so any other index is brought to 0 or 1 before the ports get it.
  Range = std::clamp(Range, 0, 1);
  UpdatePorts();
  RebuildPinList();
}

void TBMC_AD25A::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteString(Address);
  w.WriteInteger(Range);
}

// Reads in the order writeToStream uses: base record, address, range. A new field has to be added
// to both at the same place.
void TBMC_AD25A::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  Address = r.ReadString();
  Range = std::clamp(r.ReadInteger(), 0, 1);
  UpdatePorts();
  RebuildPinList();
}

void TBMC_AD25A::SimStart() {
  // The address is part of the key, so drivers set to the same address share one control.
  lease_.Acquire("im:" + Address);
  UpdatePorts();
  TIOInterface::SimStart();
}

// ---- one LibadX function ----

const std::vector<std::string>& LibadxFunctionNames() {
  static const std::vector<std::string> names = {
      "AnalogIn [index, range]",     "AnalogOut [index, range]",     "DigitalIn [index]",       "DigitalOut [index]",
      "DigitalInLine [index, line]", "DigitalOutLine [index, line]", "DigitalDirection [index]"};
  return names;
}

TBMC_LIBADXPort::TBMC_LIBADXPort() {
  Name = "LibadX";
  SetFunction(0);
}

// The number is the index into LibadxFunctionNames and the case in Exchange, so the three must
// stay in step. The old pin is discarded and a new one added, which is why callers rebuild the pin
// list afterwards.
void TBMC_LIBADXPort::SetFunction(int function) {
  static const char* const shortNames[FunctionCount] = {"AIN", "AOUT", "DIN", "DOUT", "DIN", "DOUT", "DIR"};
  Function = std::clamp(function, 0, FunctionCount - 1);
  ClearPins();
  AddPin(shortNames[Function], shortNames[Function], 0, 5.0L, false);
  SetIsInput(Function == 0 || Function == 2 || Function == 4);
}

// After a failure the pin reads 0, and that 0 is also remembered. If an output of 7 fails and 7 is
// set again, it differs from 0 and is sent once more.
void TBMC_LIBADXPort::MachEsJetzt() {
  if (!Running || !Control || Pins.empty() || !countdown_.Due()) return;
  TPin& pin = *Pins[0];
  // A value without an integer ends as a failed control call does.
  try {
    if (!Exchange(pin)) pin.SetValue(0);
  } catch (const activex::TActiveXError&) {
    pin.SetValue(0);
  }
  LastValue = pin.GetValue();
  LastLogic = pin.GetLogic();
  Delay(5);
}

// Input functions write the pin on each call; output functions call the device only if the pin has
// changed since the last pass. False means that the value has no 32-bit integer form.
bool TBMC_LIBADXPort::Exchange(TPin& pin) {
  const Extended value = pin.GetValue();
  const bool logic = pin.GetLogic();
  switch (Function) {
    case 0: pin.SetValue(Control->AnalogIn(Index, RangeLine)); break;
    case 1:
      if (value != LastValue) Control->AnalogOut(Index, RangeLine, static_cast<float>(value));
      break;
    case 2: pin.SetValue(Control->DigitalIn(Index)); break;
    case 4: pin.SetLogic(Control->LineIn(Index, RangeLine)); break;
    case 5:
      if (logic != LastLogic) Control->LineOut(Index, RangeLine, logic);
      break;
    case 3:
    case 6: {
      if (value == LastValue) break;
      const std::optional<std::int64_t> word = DeviceInteger(value, INT32_MIN, INT32_MAX);
      if (!word) return false;
      if (Function == 3) Control->DigitalOut(Index, static_cast<std::int32_t>(*word));
      else Control->Direction(Index, static_cast<std::int32_t>(*word));
      break;
    }
    default: break;
  }
  return true;
}

TBMC_LIBADX::TBMC_LIBADX() : TLibadxDriver("") {
  Name = "BMC-LIBADX V4";
  Ports.push_back(std::make_unique<TBMC_LIBADXPort>());
  NumOutputs = 0;
  UpdatePorts();
  RebuildPinList();
}

void TBMC_LIBADX::UpdatePorts() {
  TIOInterface::UpdatePorts();
  LibPort().Control = lease_.OpenControl();
}

void TBMC_LIBADX::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  DlgFunction = LibPort().Function;
  IndexText = std::to_string(LibPort().Index);
  RangeLineText = std::to_string(LibPort().RangeLine);
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddEdit("Open", OpenText, 255, 120);
  sheet.AddCombo("Function", DlgFunction, LibadxFunctionNames(), 200);
  sheet.AddEdit("Index", IndexText, 15, 120);
  sheet.AddEdit("Range/Line", RangeLineText, 15, 120);
}

// Relies on getKonfigData having filled DlgFunction and the texts. The pin is replaced even if the
// function stays the same; a text that is no integer leaves the old number.
void TBMC_LIBADX::setKonfigData() {
  TIOInterface::setKonfigData();
  LibPort().SetFunction(DlgFunction);
  int v = 0;
  if (TryStrToInt(IndexText, v)) LibPort().Index = v;
  if (TryStrToInt(RangeLineText, v)) LibPort().RangeLine = v;
  UpdatePorts();
  RebuildPinList();
}

void TBMC_LIBADX::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteString(OpenText);
  w.WriteInteger(LibPort().Function);
  w.WriteInteger(LibPort().Index);
  w.WriteInteger(LibPort().RangeLine);
}

void TBMC_LIBADX::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  OpenText = r.ReadString();
  // Clamped because the number later indexes the table of names; a stored 9 becomes 6.
  const int function = std::clamp(r.ReadInteger(), 0, TBMC_LIBADXPort::FunctionCount - 1);
  // The stored pin is kept as it was; a record without exactly one gets the function's pin.
  if (LibPort().Pins.size() == 1) LibPort().Function = function;
  else LibPort().SetFunction(function);
  LibPort().Index = r.ReadInteger();
  LibPort().RangeLine = r.ReadInteger();
  UpdatePorts();
  RebuildPinList();
}

void TBMC_LIBADX::SimStart() {
  lease_.AcquireAndOpen(OpenText);
  // Without an open device the base start is skipped. The lease is still held and is given back by
  // SimStop.
  if (!lease_.Opened()) return;
  TBMC_LIBADXPort& port = LibPort();
  if (!port.Pins.empty()) {
    // Makes the remembered state differ from the pin, so the first pass sends an output even if
    // nobody has changed it: a pin at 3 is remembered as 2.
    port.LastValue = port.Pins[0]->GetValue() - 1;
    port.LastLogic = !port.Pins[0]->GetLogic();
  }
  UpdatePorts();
  TIOInterface::SimStart();
}

// ---- named BMC devices ----

TBMC_Device::TBMC_Device() : TLibadxDriver("") {
  Name = "BMC Device";
  NumOutputs = 0;
  RebuildPinList();
}

// Casts without a check, so derived drivers may add only ports based on TBMC_DevicePort.
void TBMC_Device::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports) static_cast<TBMC_DevicePort&>(*p).Control = lease_.OpenControl();
}

void TBMC_Device::MachEsJetzt() {
  if (!lease_.Opened()) return;
  try {
    TIOInterface::MachEsJetzt();
  } catch (const activex::TActiveXError&) {
    // The device did not answer: this cycle's work ends, the pins stay.
  }
}

void TBMC_Device::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  KonfigDlg->ShowPinBtn(false);
  KonfigDlg->Rows().AddEdit("Open", OpenText, 15, 120);
}

void TBMC_Device::setKonfigData() {
  TIOInterface::setKonfigData();
  UpdatePorts();
  RebuildPinList();
}

void TBMC_Device::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteString(OpenText);
}

void TBMC_Device::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  OpenText = r.ReadString();
  UpdatePorts();
  RebuildPinList();
}

// The ports get their control only after a successful open and before the base start.
void TBMC_Device::SimStart() {
  lease_.AcquireAndOpen(OpenText);
  if (!lease_.Opened()) return;
  UpdatePorts();
  TIOInterface::SimStart();
}

namespace bmcdevice {

TAinPort::TAinPort() {
  Name = "Analog IN (AutoRange)";
  for (int n = 0; n < kChannels; ++n) {
    AddPin("AIn" + std::to_string(n), "AI" + std::to_string(n), -10, 10, true);
    Codes[n] = 3;
  }
  SetIsInput(true);
}

// Handles one channel per call and moves on in a circle. An unused pin is passed over at once,
// while a used one keeps its turn until the interval has elapsed.
void TAinPort::MachEsJetzt() {
  if (!Running || !Control) return;
  const int ch = std::clamp(Position, 0, kChannels - 1);
  TPin& pin = *Pins[static_cast<std::size_t>(ch)];
  if (pin.Used) {
    if (!IntervalElapsed(50)) return;
    const Extended x = std::fabs(pin.GetValue());
    int c = Codes[ch];
    // Picks the narrowest range that fits the previous value; codes 0 to 3 stand for limits of 1,
    // 2, 5 and 10. The tests build on each other, so a last value of 0.4 takes code 3 down to 0 in
    // one go.
    if (x < 5 && c > 2) --c;
    if (x < 2 && c > 1) --c;
    if (x < 1 && c > 0) --c;
    const auto read = [&] {
      const float v = Control->AnalogIn(ch + 1, c);
      pin.SetValue(v);
      return std::fabs(v);
    };
    float v = read();
    if (v > 1 && c == 0) {
      c = 1;
      v = read();
    }
    // Widens step by step if the new value exceeds the range, reading again each time. With a last
    // value of 1.5 the read uses code 1; if it returns 3, code 2 is set and a second read replaces
    // the pin's value.
    if (v > 2 && c < 2) {
      ++c;
      v = read();
    }
    if (v > 5 && c < 3) {
      ++c;
      read();
    }
    Codes[ch] = static_cast<std::uint8_t>(c);
  }
  Position = (ch + 1) % kChannels;
}

TAoutPort::TAoutPort() {
  Name = "Analog OUT";
  AddNumberedPins("AOut", "AO", 0, 2, -10, 10, true);
  SetIsInput(false);
}

void TAoutPort::SimStart() {
  TIOPort::SimStart();
  // The first pass after a start sends both outputs.
  for (int n = 0; n < 2; ++n) Last[n] = Pins[static_cast<std::size_t>(n)]->GetValue() - 1;
}

// Last is updated only after the call, so an output whose call throws is sent again later. Device
// channels count from 1, pins from 0.
void TAoutPort::MachEsJetzt() {
  if (!Control || !IntervalElapsed(50)) return;
  for (int n = 0; n < 2 && Running; ++n) {
    const Extended v = Pins[static_cast<std::size_t>(n)]->GetValue();
    if (v == Last[n]) continue;
    Control->AnalogOut(n + 1, 0, static_cast<float>(v));
    Last[n] = v;
  }
}

TDinPort::TDinPort() {
  Name = "Digital IN";
  AddNumberedPins("DIn", "DI", 0, 4, 0, 5.0L, false);
  SetIsInput(true);
}

void TDinPort::MachEsJetzt() {
  if (!Control || !IntervalElapsed(50)) return;
  for (int k = 0; k < 4 && Running; ++k) Pins[static_cast<std::size_t>(k)]->SetLogic(Control->LineIn(1, k));
}

TDoutPort::TDoutPort() {
  Name = "Digital OUT";
  AddNumberedPins("DOut", "DO", 0, 4, 0, 5.0L, false);
  SetIsInput(false);
}

void TDoutPort::SimStart() {
  TIOPort::SimStart();
  // The inverted state makes the first pass send all four lines.
  for (int k = 0; k < 4; ++k) Last[k] = !Pins[static_cast<std::size_t>(k)]->GetLogic();
}

void TDoutPort::MachEsJetzt() {
  if (!Control || !IntervalElapsed(50)) return;
  for (int k = 0; k < 4 && Running; ++k) {
    const bool logic = Pins[static_cast<std::size_t>(k)]->GetLogic();
    if (logic == Last[k]) continue;
    // Outputs are on digital port 2, whereas TDinPort reads its lines from port 1.
    Control->LineOut(2, k, logic);
    Last[k] = logic;
  }
}

}  // namespace bmcdevice

TAD16f::TAD16f() {
  Name = "USB-AD16f";
  GreyInPalette = true;
  Ports.push_back(std::make_unique<bmcdevice::TAinPort>());
  Ports.push_back(std::make_unique<bmcdevice::TAoutPort>());
  Ports.push_back(std::make_unique<bmcdevice::TDinPort>());
  Ports.push_back(std::make_unique<bmcdevice::TDoutPort>());
  // Two analog and four digital outputs.
  NumOutputs = 6;
  UpdatePorts();
  RebuildPinList();
}

void TAD16f::getKonfigData() {
  // Filled in before the base call so that the edit row already shows the default.
  if (OpenText.empty()) OpenText = "usbbase";
  TBMC_Device::getKonfigData();
}
