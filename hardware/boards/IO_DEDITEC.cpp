/*
 * Connects digital, analog and time-out ports to DELIB modules and lets the running drivers take
 * turns. SimStart enters a driver in the shared list gTurns; a call of MachEsJetzt on any driver
 * then steps the port whose turn it is, not necessarily its own. That port exchanges its pin
 * values with the module through Handle and asks for a short delay, and the next turn waits until
 * the delay is over. A Handle of 0 makes a port's step do nothing. The dialog and the record set
 * the module, function, channel and range, and the function decides how many pins a digital port
 * has.
 */
#include "hardware/boards/IO_DEDITEC.h"

#include <algorithm>
#include <cmath>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Clock.h"
#include "platform/ObjectStream.h"

namespace delib {

// Built on first use, so it can be called from other static initialisers whatever order they run
// in.
TVendorBinding& Binding() {
  static TVendorBinding b(
      TVendorLibraryOptions("delib.dll"),
      {"DapiOpenModule",    "DapiCloseModule",  "DapiScanModule",     "DapiGetDELIBVersion",  "DapiPing",
       "DapiWriteByte",     "DapiWriteWord",    "DapiWriteLong",      "DapiReadByte",         "DapiReadWord",
       "DapiReadLong",      "DapiGetLastError", "DapiDIGet1",         "DapiDIGet8",           "DapiDIGet16",
       "DapiDIGet32",       "DapiDIGetFF32",    "DapiDOSet1",         "DapiDOSet8",           "DapiDOSet16",
       "DapiDOSet32",       "DapiDOReadback32", "DapiADGet",          "DapiADGetVolt",        "DapiADGetmA",
       "DapiADSetMode",     "DapiADGetMode",    "DapiDASet",          "DapiDASetVolt",        "DapiDASetmA",
       "DapiDASetMode",     "DapiDAGetMode",    "DapiStepperCommand", "DapiStepperCommandEx", "DapiStepperGetStatus",
       "DapiSpecialCommand"});
  return b;
}

const KORVIX_VENDOR_ENTRY(OpenModule, Binding(), DapiOpenModule);
const KORVIX_VENDOR_ENTRY(CloseModule, Binding(), DapiCloseModule);
const KORVIX_VENDOR_ENTRY(DIGet1, Binding(), DapiDIGet1);
const KORVIX_VENDOR_ENTRY(DIGet8, Binding(), DapiDIGet8);
const KORVIX_VENDOR_ENTRY(DIGet16, Binding(), DapiDIGet16);
const KORVIX_VENDOR_ENTRY(DIGet32, Binding(), DapiDIGet32);
const KORVIX_VENDOR_ENTRY(DOReadback32, Binding(), DapiDOReadback32);
const KORVIX_VENDOR_ENTRY(DOSet1, Binding(), DapiDOSet1);
const KORVIX_VENDOR_ENTRY(DOSet8, Binding(), DapiDOSet8);
const KORVIX_VENDOR_ENTRY(DOSet16, Binding(), DapiDOSet16);
const KORVIX_VENDOR_ENTRY(DOSet32, Binding(), DapiDOSet32);
const KORVIX_VENDOR_ENTRY(ADGet, Binding(), DapiADGet);
const KORVIX_VENDOR_ENTRY(ADGetVolt, Binding(), DapiADGetVolt);
const KORVIX_VENDOR_ENTRY(ADGetmA, Binding(), DapiADGetmA);
const KORVIX_VENDOR_ENTRY(ADSetMode, Binding(), DapiADSetMode);
const KORVIX_VENDOR_ENTRY(DASet, Binding(), DapiDASet);
const KORVIX_VENDOR_ENTRY(DASetVolt, Binding(), DapiDASetVolt);
const KORVIX_VENDOR_ENTRY(DASetmA, Binding(), DapiDASetmA);
const KORVIX_VENDOR_ENTRY(DASetMode, Binding(), DapiDASetMode);
const KORVIX_VENDOR_ENTRY(SpecialCommand, Binding(), DapiSpecialCommand);

// A port's Range is the place in this table, while Code is the number the device is given:
// -10V...+10V is place 3 with code 64. Low and High are the limits the DA port holds its volt and
// mA values to. Reordering the rows would change the meaning of stored ranges.
const TRange* Ranges() {
  static const TRange ranges[RangeCount] = {
      {"0V...10V", 0, 0, 10},       {"0V...5V", 1, 0, 5},     {"0V...2,5V", 2, 0, 2.5},
      {"-10V...+10V", 64, -10, 10}, {"-5V...+5V", 65, -5, 5}, {"-2,5V...+2,5V", 66, -2.5, 2.5},
      {"0-20mA", 128, 0, 20},       {"4-20mA", 129, 4, 20},   {"0-24mA", 130, 0, 24},
      {"0-25mA", 131, 0, 25},       {"0-50mA", 132, 0, 50}};
  return ranges;
}

// A place outside the table gives 0, the code of 0V...10V, which matches the limits of 0 and 10
// that the DA port falls back on.
U32 ModeCode(int range) { return range >= 0 && range < RangeCount ? Ranges()[range].Code : 0; }

std::vector<std::string> RangeTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < RangeCount; ++i) texts.emplace_back(Ranges()[i].Text);
  return texts;
}

const std::vector<std::string>& InterfaceList() {
  static const std::vector<std::string> list = [] {
    static const char* const names[] = {nullptr,
                                        "USB-Controller8/USB-TTL-IN8-OUT8",
                                        "USB-CAN-Stick",
                                        "Reserved",
                                        "RO-Interface2",
                                        "RO-SER",
                                        "Reserved",
                                        "RO-USB",
                                        "RO-ETH",
                                        "USB-MINI-STICK",
                                        "Reseved",
                                        "RO-CAN",
                                        "Reserved",
                                        "Reserved",
                                        "USB-OPTOIN8/USB-RELAIS-8",
                                        "USB-OPTOIN-8-RELAIS-8",
                                        "USB-OPTOIN-16-RELAIS-16",
                                        "USB-OPTOIN-32-RELAIS-32",
                                        "USB-TTL-32/64"};
    std::vector<std::string> out;
    // The place in the list equals the id, so the combo's index serves directly as ModuleId. Id 7
    // gives "7 = RO-USB"; from 19 on, past the end of names, the text is Reserved. The null at
    // place 0 is never read, as id 0 takes the translated word.
    for (int id = 0; id <= 32; ++id)
      out.push_back(std::to_string(id) + " = " + (id == 0 ? Translate("Kein") : id < 19 ? names[id] : "Reserved"));
    return out;
  }();
  return list;
}

}  // namespace delib

bool LoadDelibLibrary() { return delib::Binding().Load(); }

namespace {

constexpr const char* kDEDITECCaption = "DELIB";
// Asked for by every port at the end of its step; TDEDITECInterface::MachEsJetzt gives no further
// turn while the port is still in its delay.
constexpr double kWaitMs = 5;

// The started drivers in turn order; after a step the last entry is the one that has just run. The
// pointers are not owned: SimStart adds them, SimStop clears the list and the destructor takes out
// its own.
std::vector<TDEDITECInterface*> gTurns;

}  // namespace

const std::vector<TDEDITECInterface*>& DEDITECRoundRobin() { return gTurns; }
void ResetDEDITECRoundRobin() { gTurns.clear(); }

// ---- Ports ----

TDEDITEC_DINPort::TDEDITEC_DINPort() {
  Name = "DIN";
  ApplyFunction(1);
}

// The function number picks the width: 0 gives one pin, 3 gives 32, and 4, which reads back the
// outputs, 32 as well. A number outside the table leaves the port without pins, and MachEsJetzt
// then makes no device call.
void TDEDITEC_DINPort::ApplyFunction(int function) {
  static constexpr int widths[] = {1, 8, 16, 32, 32};
  Function = function;
  RenumberPins(function >= 0 && function < 5 ? widths[function] : 0, "DIN", "IN", true);
}

void TDEDITEC_DINPort::MachEsJetzt() {
  if (Handle == 0) return;
  std::uint32_t value = 0;
  switch (Function) {
    case 0: value = delib::DIGet1.Call(0, Handle, Channel); break;
    case 1: value = delib::DIGet8.Call(0, Handle, Channel); break;
    case 2: value = delib::DIGet16.Call(0, Handle, Channel); break;
    case 3: value = delib::DIGet32.Call(0, Handle, Channel); break;
    case 4: value = delib::DOReadback32.Call(0, Handle, Channel); break;
    default: break;
  }
  SetPinBits(value, 32);
  Delay(kWaitMs);
}

TDEDITEC_DOUTPort::TDEDITEC_DOUTPort() {
  Name = "DOUT";
  ApplyFunction(1);
}

void TDEDITEC_DOUTPort::ApplyFunction(int function) {
  static constexpr int widths[] = {1, 8, 16, 32, 64};
  // Functions 0 to 3 get 1, 8, 16 and 32 pins, the width of the DOSet call with the same number in
  // MachEsJetzt.
  Function = function;
  RenumberPins(function >= 0 && function < 5 ? widths[function] : 0, "DOUT", "DO", false);
}

void TDEDITEC_DOUTPort::MachEsJetzt() {
  if (Handle == 0) return;
  const std::uint32_t value = GetPortBits();
  // Only a changed pattern goes out, so steady pins cost no device call. After a restart this test
  // would hold back an unchanged pattern, which is why TDEDITEC_WriteDO::SimStart inverts Last.
  if (value != Last) {
    Last = value;
    switch (Function) {
      case 0: delib::DOSet1.Call(Handle, Channel, value); break;
      case 1: delib::DOSet8.Call(Handle, Channel, value); break;
      case 2: delib::DOSet16.Call(Handle, Channel, value); break;
      case 3: delib::DOSet32.Call(Handle, Channel, value); break;
      default: break;  // a stored function the dialog does not offer writes nothing
    }
  }
  Delay(kWaitMs);
}

TDEDITEC_DAPort::TDEDITEC_DAPort() {
  Name = "DA";
  AddPin("DA", "DA", 0, 5.0L, false);
  SetIsInput(false);
}

void TDEDITEC_DAPort::MachEsJetzt() {
  if (Handle == 0) return;
  const Extended x = Pins[0]->GetValue();
  // std::clamp would let NaN through, so NaN is turned into 0 first and then fitted into the
  // range. For 4-20mA an input of 25 gives 20, and NaN gives 4.
  const auto clamped = [&] {
    const double lo = Range >= 0 && Range < delib::RangeCount ? delib::Ranges()[Range].Low : 0;
    const double hi = Range >= 0 && Range < delib::RangeCount ? delib::Ranges()[Range].High : 10;
    const long double v = std::isnan(x) ? 0.0L : std::clamp<long double>(x, -1e13L, 1e13L);
    return static_cast<float>(std::clamp<long double>(v, lo, hi));
  };
  switch (Function) {
    // Both functions send the pin's integer and share LastInt as the memory of what was sent. A
    // negative count goes out as its 32-bit pattern, -1 as 0xFFFFFFFF.
    case 0:
    case 3: {
      // Counts beyond 32 bits are held to the 32-bit ends; a value without an integer writes nothing.
      const std::optional<std::int64_t> count = DeviceInteger(x, INT32_MIN, INT32_MAX);
      if (count && static_cast<std::int32_t>(*count) != LastInt) {
        const auto n = static_cast<std::int32_t>(*count);
        LastInt = n;
        (Function == 0 ? delib::DASet : delib::DASetMode).Call(Handle, Channel, static_cast<std::uint32_t>(n));
      }
      break;
    }
    case 1: {
      const float v = clamped();
      // The clamped value is compared: in 0V...10V a pin that goes from 11 to 12 stays at 10 volts
      // and causes no new call.
      if (static_cast<Extended>(v) != LastSent) {
        delib::DASetVolt.Call(Handle, Channel, v);
        LastSent = v;
      }
      break;
    }
    case 2: {
      // Compared unclamped: a value beyond the range goes out again every step.
      const float v = clamped();
      if (x != LastSent) {
        delib::DASetmA.Call(Handle, Channel, v);
        LastSent = v;
      }
      break;
    }
    default: break;
  }
  Delay(kWaitMs);
}

TDEDITEC_ADPort::TDEDITEC_ADPort() {
  Name = "AD";
  AddPin("AD", "AD", 0, 5.0L, false);
  SetIsInput(true);
}

void TDEDITEC_ADPort::MachEsJetzt() {
  if (Handle == 0) return;
  switch (Function) {
    // The pin takes the figure as the library returns it, without scaling. The range has its
    // effect through the mode that TDEDITEC_ReadAD::SimStart sends.
    case 0: Pins[0]->SetValue(delib::ADGet.Call(0, Handle, Channel)); break;
    case 1: Pins[0]->SetValue(delib::ADGetVolt.Call(0.0f, Handle, Channel)); break;
    case 2: Pins[0]->SetValue(delib::ADGetmA.Call(0.0f, Handle, Channel)); break;
    default: break;
  }
  Delay(kWaitMs);
}

TDEDITEC_TimeoutPort::TDEDITEC_TimeoutPort() {
  Name = "Timeout";
  AddPin("Timeout enable", "EN", 0, 5.0L, false);
  SetIsInput(false);
}

void TDEDITEC_TimeoutPort::MachEsJetzt() {
  if (Handle == 0) return;
  const std::uint32_t now = GetTickCount();
  // A count below the stored one means it has wrapped, and the interval starts again from now.
  if (now < LastTick) LastTick = now;
  const bool level = Pins[0]->GetLogic();
  // Half the time-out in milliseconds: 10 s gives 5000, so an unchanged level is repeated about
  // half-way through. The 64-bit product cannot overflow for any int, and a negative Timeout
  // counts as 0.
  const std::uint64_t half = static_cast<std::uint64_t>(std::max(Timeout, 0)) * 1000 / 2;
  if (level != LastLevel || now - LastTick > half) {
    LastLevel = level;
    // A high pin sends 2 and a low one 3; a change goes out in the same step without waiting for
    // the interval.
    delib::SpecialCommand.Call(0, Handle, 2, level ? 2 : 3, 0, 0);
    LastTick = now;
  }
  Delay(kWaitMs);
}

// ---- Drivers ----

TDEDITECInterface::TDEDITECInterface() : TFunctionDriver(delib::Binding(), kDEDITECCaption, 255) {
  HelpContext = 36011;
  LoadDelibLibrary();
}

TDEDITECInterface::~TDEDITECInterface() {
  // A driver destroyed while started leaves no dangling turn behind.
  gTurns.erase(std::remove(gTurns.begin(), gTurns.end(), this), gTurns.end());
}

void TDEDITECInterface::Init(std::unique_ptr<TDEDITECPort> port, std::vector<std::string> functions, int function,
                             std::string header) {
  header_ = std::move(header);
  TFunctionDriver::Init(std::move(port), std::move(functions), function);
}

// The bound is wider than the function lists, so the ports' switches have to cope with a number
// they do not know, and their default branches do.
void TDEDITECInterface::SetFunction(int function) { ShowFunction(std::clamp(function, 0, 255)); }

// With A, B, C in the list, C was the last to run. Once its delay is over, the rotation makes it
// B, C, A and A's port is stepped. While the last port is in its delay nobody gets a turn, so the
// steps of all drivers follow one another. Every driver in the list must own a port, as Ports[0]
// is used unchecked.
void TDEDITECInterface::MachEsJetzt() {
  if (gTurns.empty()) return;
  if (gTurns.back()->Ports[0]->InDelay) return;
  std::rotate(gTurns.begin(), gTurns.begin() + 1, gTurns.end());
  gTurns.back()->Ports[0]->MachEsJetzt();
}

void TDEDITECInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  TDEDITECPort& port = DPort();
  // The combo edits a copy because a new function has to go through SetFunction to get its pins.
  // Module, number and channel need no such step, so their rows work on the fields themselves.
  functionCopy_ = port.Function;
  if (!IsTimeout()) {
    sheet.AddCaption(header_);
    sheet.AddCombo(Translate("Funktion"), functionCopy_, functions_, width_);
  }
  sheet.AddCaption(Translate("Parameter") + " (DELIB)");
  sheet.AddCombo("Interface", ModuleId, delib::InterfaceList(), 220);
  sheet.AddSpin("DevNo", ModuleNumber, 0, 255, width_);
  if (IsTimeout()) {
    timeoutCopy_ = std::clamp(static_cast<TDEDITEC_TimeoutPort&>(port).Timeout, 1, 30000);
    sheet.AddSpin("Timeout [s]", timeoutCopy_, 1, 30000, 110);
  } else {
    sheet.AddSpin("Channel", port.Channel, 0, 255, width_);
    if (HasRange()) {
      static const std::vector<std::string> ranges = delib::RangeTexts();
      sheet.AddCombo("Mode", RangeRef(), ranges, width_);
    }
  }
  sheet.AddCaption(Translate("Optionen"));
}

void TDEDITECInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  ModuleId = std::clamp(ModuleId, 0, 32);
  ModuleNumber = std::clamp(ModuleNumber, 0, 255);
  // SetFunction runs only for a changed choice, so confirming the dialog without one does not
  // rebuild the pins.
  if (!IsTimeout() && functionCopy_ != DPort().Function) SetFunction(functionCopy_);
  // What the row shows is what is kept: a time-out of 0, which the row cannot
  // show, becomes the 1 s it showed.
  if (IsTimeout()) static_cast<TDEDITEC_TimeoutPort&>(DPort()).Timeout = std::clamp(timeoutCopy_, 1, 30000);
}

// readFromStream takes the values in this order: module, number, then either the time-out alone or
// function, channel and, for drivers that have one, the range. A change here must be made there
// too.
void TDEDITECInterface::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteInteger(ModuleId);
  w.WriteInteger(ModuleNumber);
  if (IsTimeout()) {
    w.WriteInteger(static_cast<TDEDITEC_TimeoutPort&>(DPort()).Timeout);
    return;
  }
  w.WriteInteger(DPort().Function);
  w.WriteInteger(DPort().Channel);
  if (HasRange()) w.WriteInteger(RangeRef());
}

void TDEDITECInterface::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  ModuleId = std::clamp(r.ReadInteger(), 0, 32);
  ModuleNumber = std::clamp(r.ReadInteger(), 0, 255);
  if (IsTimeout()) {
    // A stored 0 is accepted and stays until the dialog is confirmed.
    static_cast<TDEDITEC_TimeoutPort&>(DPort()).Timeout = std::clamp(r.ReadInteger(), 0, 30000);
    return;
  }
  // Always rebuilt: the record's pins may not be the function's.
  SetFunction(r.ReadInteger());
  DPort().Channel = std::clamp(r.ReadInteger(), 0, 255);
  if (HasRange()) RangeRef() = std::clamp(r.ReadInteger(), 0, delib::RangeCount - 1);
}

void TDEDITECInterface::SimStart() {
  // The search keeps a second start from entering the driver twice, which would give it two turns
  // in a round.
  if (std::find(gTurns.begin(), gTurns.end(), this) == gTurns.end()) gTurns.push_back(this);
  TFunctionDriver::SimStart();
}

void TDEDITECInterface::SimStop() {
  // The list is emptied for all drivers, not just this one, and before the base class stops. From
  // here on no port is stepped until a SimStart enters a driver again.
  gTurns.clear();
  TFunctionDriver::SimStop();
}

std::uint32_t TDEDITECInterface::Open() {
  // Id 0 is the "none" entry of InterfaceList: no module is opened, and the 0 returned as handle
  // keeps the port idle.
  if (ModuleId <= 0) return 0;
  return delib::OpenModule.Call(0, static_cast<std::uint32_t>(ModuleId), static_cast<std::uint32_t>(ModuleNumber));
}

void TDEDITECInterface::Close(std::uint32_t handle) { delib::CloseModule.Call(0, handle); }

TDEDITEC_ReadDI::TDEDITEC_ReadDI() {
  Name = "DELIB - Digital In";
  // The names stand in the order of the cases in the port's MachEsJetzt, as the combo's index
  // becomes Function. The start value 1, DapiDIGet8, fits the eight pins the port's constructor
  // makes.
  Init(std::make_unique<TDEDITEC_DINPort>(),
       {"DapiDIGet1", "DapiDIGet8", "DapiDIGet16", "DapiDIGet32", "DapiDOReadback32"}, 1, "DEDITEC DELIB");
}

TDEDITEC_WriteDO::TDEDITEC_WriteDO() {
  Name = "DELIB - DapiDOSet";
  Init(std::make_unique<TDEDITEC_DOUTPort>(), {"DapiDOSet1", "DapiDOSet8", "DapiDOSet16", "DapiDOSet32"}, 1,
       "DEDITEC DELIB API");
}

void TDEDITEC_WriteDO::SimStart() {
  auto& port = static_cast<TDEDITEC_DOUTPort&>(DPort());
  // The inverse differs from the old pattern in every bit, so pins that did not change since the
  // last run are still sent in the first step.
  port.Last = ~port.Last;
  TDEDITECInterface::SimStart();
}

TDEDITEC_WriteDA::TDEDITEC_WriteDA() {
  Name = "DELIB - Analog Out";
  Init(std::make_unique<TDEDITEC_DAPort>(), {"DASet", "DASetVolt", "DASetmA", "DASetMode"}, 0, "DEDITEC DELIB");
}

void TDEDITEC_WriteDA::SimStart() {
  // The first step writes in every function.
  auto& port = static_cast<TDEDITEC_DAPort&>(DPort());
  port.LastInt = ~port.LastInt;
  port.LastSent = port.Pins.empty() ? 0 : port.Pins[0]->GetValue() + 1;
  TDEDITECInterface::SimStart();
  // Sent after the base class start, because Handle is needed for it. Place 7, 4-20mA, sends code
  // 129.
  if (Handle != 0) delib::DASetMode.Call(Handle, port.Channel, delib::ModeCode(port.Range));
}

TDEDITEC_ReadAD::TDEDITEC_ReadAD() {
  Name = "DELIB - Analogue In";
  width_ = 100;
  Init(std::make_unique<TDEDITEC_ADPort>(), {"ADGet", "ADGetVolt", "ADGetmA"}, 0, "DEDITEC DELIB");
}

void TDEDITEC_ReadAD::SimStart() {
  TDEDITECInterface::SimStart();
  auto& port = static_cast<TDEDITEC_ADPort&>(DPort());
  // The range is given to the module once per start, so a change of Range reaches it with the next
  // start.
  if (Handle != 0) delib::ADSetMode.Call(Handle, port.Channel, delib::ModeCode(port.Range));
}

TDEDITEC_Timeout::TDEDITEC_Timeout() {
  Name = "DELIB - Timeout";
  // There is no function to choose here, so the port is added directly instead of through Init,
  // and the pin list is built from it.
  Ports.push_back(std::make_unique<TDEDITEC_TimeoutPort>());
  RebuildPinList();
}

void TDEDITEC_Timeout::SimStart() {
  TDEDITECInterface::SimStart();
  if (Handle == 0) return;
  // The seconds are handed over only at the start, while the port's repeat interval follows
  // Timeout at each step. The second call is the one the port makes for a low pin.
  delib::SpecialCommand.Call(0, Handle, 2, 1, static_cast<std::uint32_t>(TPort().Timeout), 0);
  delib::SpecialCommand.Call(0, Handle, 2, 3, 0, 0);
}
