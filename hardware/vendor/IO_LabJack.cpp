/*
 * Drives a LabJack UE9 through the request queue of its UD library. In each cycle the ports and
 * the timer and counter code queue their requests, one GoOne call sends them, and only then are
 * the results fetched and put on the pins. SimStart opens the device, configures timers and
 * counters and reserves the digital lines they occupy. The ports work with a copy of the device
 * handle, so UpdatePorts must run whenever the handle or the list of ports changes. The remaining
 * code edits pins and settings in dialogs and stores them, clamping values before they serve as
 * indexes.
 */
#include "hardware/vendor/IO_LabJack.h"

#include <algorithm>
#include <cmath>

#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/DLG_PinPort.h"
#include "hardware/vendor/DLL_LabJack_U3.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

using namespace labjackud;

namespace labjack {

// A name's position is the mode number kept in Modes and sent to the device, so the order must
// stay. The 14 entries match the clamp to 0..13 in KeepSettingsInRange.
const std::vector<std::string>& TimerModeNames() {
  static const std::vector<std::string> names{"16-bit PWM output",
                                              "8-bit PWM output",
                                              "Period input (32-bit, rising edges)",
                                              "Period input (32-bit, falling edges)",
                                              "Duty cycle input",
                                              "Firmware counter input",
                                              "Firmware counter input (with debounce)",
                                              "Frequency output",
                                              "Quadrature input",
                                              "Timer stop input (odd timers only)",
                                              "System timer low read (default mode)",
                                              "System timer high read",
                                              "Period input (16-bit, rising edges)",
                                              "Period input (16-bit, falling edges)"};
  return names;
}

std::uint32_t CountOf(double value) {
  if (!std::isfinite(value)) return 0;
  const double r = std::round(value);
  if (r < 0.0 || r > 4294967295.0) return 0;
  return static_cast<std::uint32_t>(r);
}

}  // namespace labjack

namespace {

using labjack::kDisabledField;
using labjack::kRangeField;
using labjack::kReservedField;

constexpr const char* kUE9 = "LabJack UE9";

const std::vector<std::string>& RangeNames() {
  static const std::vector<std::string> names{"5,000 V", "2,500 V", "1,250 V", "0,625 V"};
  return names;
}

// The clamp keeps the index inside the four-entry range tables whatever number the pin's field
// holds.
int RangeIndex(const TPin& pin) { return std::clamp(pin.Extra[kRangeField], 0, 3); }

// A nonzero Mode2 means bipolar, which has a single range, so the stored index counts only for
// unipolar pins: Mode2 0 with index 2 gives the 1.25 V code.
std::int32_t RangeCode(const TPin& pin) {
  if (pin.Mode2 != 0) return LJ_rgBIP5V;
  static constexpr std::int32_t codes[] = {LJ_rgUNI5V, LJ_rgUNI2P5V, LJ_rgUNI1P25V, LJ_rgUNIP625V};
  return codes[RangeIndex(pin)];
}

// A failed call leaves the value the pin had.
double Result(std::int32_t handle, std::int32_t io, std::int32_t channel, double before) {
  double v = before;
  GetResult.Call(-1, handle, io, channel, &v);
  return v;
}

// Only adds to the queue; nothing reaches the device before the next GoOne.
void Request(std::int32_t handle, std::int32_t io, std::int32_t channel, double value = 0.0, std::int32_t x1 = 0) {
  AddRequest.Call(-1, handle, io, channel, value, x1, 0.0);
}

}  // namespace

// ---- ports ----

void TLJPort::SetPinReserved(int i, bool reserved) {
  // Reservation has its own field, so lifting it later leaves the user's own disabling of the pin
  // untouched. An invalid index is ignored.
  if (ValidPin(i)) Pins[static_cast<std::size_t>(i)]->Extra[kReservedField] = reserved ? 1 : 0;
}

// The ports make their vendor calls only behind this check, so without the library they stay idle.
bool TLJPort::Active() const { return Binding().Loaded(); }

bool TLJPort::Usable(const TPin& pin) const { return pin.Extra[kDisabledField] == 0 && pin.Extra[kReservedField] == 0; }

void TLJDigitalPort::SetPortLetter(char letter) {
  // The letter has to be set before MakePins, which derives the pin count, first channel and pin
  // names from it.
  letter_ = letter;
  Name = std::string("Port ") + letter;
  MakePins();
}

std::size_t TLJDigitalPort::PinTotal() const {
  switch (letter_) {
    case 'F':
    case 'E': return 8;
    case 'C': return 4;
    case 'M': return 3;
    // A port without a known letter has no pins, so the loops over its pins do nothing.
    default: return 0;
  }
}

void TLJDigitalPort::MakePins() {
  // The ports follow one another in the device's channel numbers: eight F lines from 0, eight E
  // lines from 8, four C lines from 16 and three M lines from 20.
  firstChannel_ = letter_ == 'E' ? 8 : letter_ == 'C' ? 16 : letter_ == 'M' ? 20 : 0;
  ClearPins();
  const std::string prefix = std::string(1, letter_) + "IO";
  for (std::size_t n = 0; n < PinTotal(); ++n) {
    TPin& p = AddPin(prefix + " " + std::to_string(n), prefix + std::to_string(n), 0, 5.0L, true);
    p.Mode3 = labjack::DirectionDialog;
    p.Direction = 0;
  }
}

// Inputs are requested in every cycle, outputs only when their level differs from the last one
// sent, which keeps the queue short.
void TLJDigitalPort::QueueRequests() {
  if (!Active()) return;
  for (std::size_t n = 0; n < Pins.size() && n < lastLogic_.size(); ++n) {
    const TPin& pin = *Pins[n];
    if (!Usable(pin)) continue;
    if (pin.Direction != 0) {
      const bool logic = pin.GetLogic();
      // For an output that is low, low and then high after the start, lastLogic_ goes from -1 to 0
      // to 1: the first and third cycles send, the second does not.
      if (lastLogic_[n] == static_cast<std::int8_t>(logic)) continue;
      lastLogic_[n] = static_cast<std::int8_t>(logic);
      Request(Handle, LJ_ioPUT_DIGITAL_BIT, Channel(n), logic ? 1.0 : 0.0);
    } else {
      Request(Handle, LJ_ioGET_DIGITAL_BIT, Channel(n));
    }
  }
}

// Runs after GoOne and skips the same pins as QueueRequests, so a result is fetched only for an
// input that was requested.
void TLJDigitalPort::MachEsJetzt() {
  if (!Active()) return;
  for (std::size_t n = 0; n < Pins.size() && n < lastLogic_.size(); ++n) {
    TPin& pin = *Pins[n];
    if (pin.Direction != 0 || !Usable(pin)) continue;
    // The present level goes in as 1.0 or 0.0, so with the threshold at 0.5 a failed call gives
    // back that same level.
    pin.SetLogic(Result(Handle, LJ_ioGET_DIGITAL_BIT, Channel(n), pin.GetLogic() ? 1.0 : 0.0) > 0.5);
  }
}

void TLJDigitalPort::SimStart() {
  // Nothing written yet: the first cycle sends every output.
  lastLogic_.fill(-1);
  TLJPort::SimStart();
}

TLabJack_UE9AINPort::TLabJack_UE9AINPort() {
  Name = "AIN 0..13";
  MakePins();
}

void TLabJack_UE9AINPort::MakePins() {
  ClearPins();
  for (int n = 0; n < 14; ++n) {
    TPin& p = AddPin("AIN " + std::to_string(n), "AI" + std::to_string(n), 0, 5.0L, true);
    // Makes ConfigurePin offer polarity and range for this pin instead of a direction.
    p.Mode3 = labjack::AnalogDialog;
    p.Direction = 0;
  }
}

void TLabJack_UE9AINPort::QueueRequests() {
  if (!Active()) return;
  for (std::size_t n = 0; n < Pins.size(); ++n)
    if (Pins[n]->Extra[kDisabledField] == 0) Request(Handle, LJ_ioGET_AIN, static_cast<std::int32_t>(n));
}

void TLabJack_UE9AINPort::MachEsJetzt() {
  if (!Active()) return;
  for (std::size_t n = 0; n < Pins.size(); ++n) {
    TPin& pin = *Pins[n];
    // A disabled channel shows 0 instead of holding its last reading; QueueRequests has not asked
    // for it either.
    if (pin.Extra[kDisabledField] != 0) {
      pin.SetValue(0);
      continue;
    }
    const double before = static_cast<double>(pin.GetValue());
    const double v = Result(Handle, LJ_ioGET_AIN, static_cast<std::int32_t>(n), before);
    // What is no voltage does not reach the circuit.
    pin.SetValue(std::isfinite(v) ? v : before);
  }
}

// Sets each channel's range by a direct call, outside the queue. Handle must already belong to the
// opened device, which is why the UE9 calls UpdatePorts right after opening it.
void TLabJack_UE9AINPort::SimStart() {
  if (!Active()) return;
  TLJPort::SimStart();
  for (std::size_t n = 0; n < Pins.size(); ++n) {
    // eGet takes its value through a pointer to double, so the range code travels in a variable.
    double range = RangeCode(*Pins[n]);
    eGet.Call(-1, Handle, LJ_ioPUT_AIN_RANGE, static_cast<std::int32_t>(n), &range, 0);
  }
}

TLabJack_UE9CounterTimerPort::TLabJack_UE9CounterTimerPort(int timers) : timers_(timers) { MakePins(); }

// The timer and counter code finds pins by index, so this order must agree with CNT0, RST0,
// TimerRead and TimerValue: two counter reads, two resets, all timer reads, then all timer values.
// With two timers the reads are pins 4 and 5 and the values pins 6 and 7.
void TLabJack_UE9CounterTimerPort::MakePins() {
  ClearPins();
  AddPin("Counter 0 Read", "CNT0", 0, 5.0L, false).Direction = 0;
  AddPin("Counter 1 Read", "CNT1", 0, 5.0L, false).Direction = 0;
  for (int c = 0; c < 2; ++c) {
    TPin& p = AddPin("Counter " + std::to_string(c) + " Reset", "|RST" + std::to_string(c), 0, 5.0L, false);
    p.Direction = 1;
    p.Mode3 = labjack::DirectionDialog;
  }
  for (int n = 0; n < timers_; ++n)
    AddPin("Timer " + std::to_string(n) + " Read", "T" + std::to_string(n) + "R", 0, 5.0L, false).Direction = 0;
  for (int n = 0; n < timers_; ++n)
    AddPin("Timer " + std::to_string(n) + " Value", "T" + std::to_string(n) + "V", 0, 255.0L, false).Direction = 1;
}

TLabJack_UE9AOutPort::TLabJack_UE9AOutPort() {
  Name = "DAC 0..1";
  MakePins();
}

void TLabJack_UE9AOutPort::MakePins() {
  ClearPins();
  for (int n = 0; n < 2; ++n)
    AddPin("DAC " + std::to_string(n), "DA" + std::to_string(n), 0.01L, 4.86L, false).Direction = 1;
}

void TLabJack_UE9AOutPort::QueueRequests() {
  if (!Active()) return;
  for (std::size_t n = 0; n < Pins.size() && n < lastWritten_.size(); ++n) {
    const double v = static_cast<double>(Pins[n]->GetValue());
    // An exact comparison is enough, since it only asks whether the circuit has changed the value
    // since the last write.
    if (v == lastWritten_[n]) continue;
    lastWritten_[n] = v;
    Request(Handle, LJ_ioPUT_DAC, static_cast<std::int32_t>(n), v);
  }
}

void TLabJack_UE9AOutPort::SimStart() {
  // -99 lies outside the 0.01 to 4.86 the pins are made with, so the first cycle writes both
  // outputs.
  lastWritten_.fill(-99.0);
  TLJPort::SimStart();
}

// ---- the UE9 ----

TLabJack_UE9::TLabJack_UE9(TNoPorts) { LoadLabJackUDLibrary(); }

TLabJack_UE9::TLabJack_UE9() {
  Name = kUE9;
  // From this version on a record holds the address as text; readFromStream converts the number
  // found in older ones.
  FormatVersion = FormatVersion2;
  LoadLabJackUDLibrary();
  Ports.push_back(std::make_unique<TLabJack_UE9AINPort>());
  Ports.push_back(std::make_unique<TLabJack_UE9AOutPort>());
  for (char letter : {'F', 'E', 'C', 'M'}) {
    auto port = std::make_unique<TLJDigitalPort>();
    port->SetPortLetter(letter);
    Ports.push_back(std::move(port));
  }
  RebuildPinList();
  UpdatePorts();
}

// Looks at the first port only, where the timer variant inserts it. For a plain UE9 the answer is
// null, and the timer and counter steps then do nothing.
TLabJack_UE9CounterTimerPort* TLabJack_UE9::CounterTimerPort() const {
  return Ports.empty() ? nullptr : dynamic_cast<TLabJack_UE9CounterTimerPort*>(Ports.front().get());
}

TLJDigitalPort* TLabJack_UE9::DigitalPort(char letter) const {
  for (const auto& p : Ports) {
    auto* d = dynamic_cast<TLJDigitalPort*>(p.get());
    if (d && d->Letter() == letter) return d;
  }
  return nullptr;
}

bool TLabJack_UE9::LibraryPresent() { return Bind(Binding(), BiboName()); }

void TLabJack_UE9::UpdatePorts() {
  TIOInterface::UpdatePorts();
  // Each port keeps its own copy of the handle, so a new Handle has no effect on them until this
  // has run.
  for (std::size_t i = 0; i < Ports.size(); ++i) LJPort(i).Handle = Handle;
}

// Timers and Modes come from dialogs and records, and SimStart uses Timers to index Modes and
// timerPins_. The clamp therefore has to run before any such use. A divisor of 0 becomes 1, and 15
// characters are enough for the longest dotted IPv4 address.
void TLabJack_UE9::KeepSettingsInRange() {
  if (Address.size() > 15) Address.resize(15);
  Timers = std::clamp(Timers, 0, MaxTimers_());
  ClockBase = std::clamp(ClockBase, 0, 1);
  Divisor = std::clamp(Divisor, 1, 255);
  for (int& m : Modes) m = std::clamp(m, 0, 13);
}

void TLabJack_UE9::SimStart() {
  // With both states low, a reset pin that is already low at the start does not count as a falling
  // edge.
  resetState_ = {false, false};
  UpdatePorts();
  // Without the library the base class still starts, but no device is opened and the flag makes
  // every later cycle return at once.
  libraryMissing_ = !LibraryPresent();
  if (libraryMissing_) {
    TIOInterface::SimStart();
    return;
  }
  KeepSettingsInRange();
  // Cleared so that an open which writes no handle does not leave the one from an earlier run in
  // use.
  Handle = 0;
  // A dot in the address means an IP address and selects Ethernet; a plain local ID such as 1
  // opens over USB.
  OpenLabJack.Call(-1, LJ_dtUE9, Address.find('.') != std::string::npos ? LJ_ctETHERNET : LJ_ctUSB, Address.c_str(), 0,
                   &Handle);
  UpdatePorts();
  // Takes effect directly, so settings left from an earlier run are gone before the requests
  // queued below are sent.
  ePut.Call(-1, Handle, LJ_ioPIN_CONFIGURATION_RESET, 0, 0.0, 0);

  if (Counter0) Request(Handle, LJ_ioPUT_COUNTER_ENABLE, 0, 1.0);
  if (Counter1) Request(Handle, LJ_ioPUT_COUNTER_ENABLE, 1, 1.0);
  for (int i = 0; i < Timers; ++i) Request(Handle, LJ_ioPUT_TIMER_MODE, i, Modes[static_cast<std::size_t>(i)]);
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chTIMER_CLOCK_DIVISOR, Divisor);
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chTIMER_CLOCK_BASE, ClockBase);
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chNUMBER_TIMERS_ENABLED, Timers);
  Request(Handle, LJ_ioPUT_DAC_ENABLE, 1, 1.0);
  GoOne.Call(-1, Handle);

  // Timers take the first FIO lines, the counters the next ones.
  TLJDigitalPort* fio = DigitalPort('F');
  // Reservations of the last run are lifted first, since fewer timers or counters may be enabled
  // now.
  for (int n = 0; n < 8 && fio; ++n) fio->SetPinReserved(n, false);
  timerPins_.fill(-1);
  counterPins_ = {-1, -1};
  // With two timers and both counters, the timers get FIO0 and FIO1 and the counters FIO2 and
  // FIO3. With only counter 1 enabled it moves up to FIO2.
  for (int i = 0; i < Timers; ++i) timerPins_[static_cast<std::size_t>(i)] = i;
  if (Counter0) counterPins_[0] = Timers;
  if (Counter1) counterPins_[1] = Counter0 ? Timers + 1 : Timers;
  if (fio) {
    // A reserved line is skipped by the F port, which would otherwise read or drive a line that a
    // timer or counter is using.
    for (int i = 0; i < Timers; ++i) fio->SetPinReserved(i, true);
    for (int c : counterPins_)
      if (c >= 0) fio->SetPinReserved(c, true);
  }
  TIOInterface::SimStart();
}

void TLabJack_UE9::MachEsJetzt() {
  if (!Running || libraryMissing_ || !Binding().Loaded()) return;
  // A cycle that arrives while this interface or one of its ports is still in a delay is dropped,
  // so the requests of two cycles do not mix.
  if (InDelay) return;
  for (const auto& p : Ports)
    if (p->InDelay) return;
  try {
    // The order matters: results fetched before GoOne would not belong to the requests of this
    // cycle.
    for (std::size_t i = 0; i < Ports.size(); ++i) LJPort(i).QueueRequests();
    QueueTimerCounterRequests();
    GoOne.Call(-1, Handle);
    ReadTimerCounterResults();
    for (const auto& p : Ports) p->MachEsJetzt();
    Delay(CycleDelayMs());
  } catch (...) {
    // A failed exchange ends this cycle only; the next starts afresh.
  }
}

void TLabJack_UE9::QueueTimerValue(int i, double value) { Request(Handle, LJ_ioPUT_TIMER_VALUE, i, value); }

void TLabJack_UE9::QueueTimerCounterRequests() {
  TLabJack_UE9CounterTimerPort* port = CounterTimerPort();
  // The pins are addressed by fixed positions below, so a port with a different number of pins is
  // left alone.
  if (!port || port->Pins.size() != port->PinTotal()) return;
  const bool counters[2] = {Counter0, Counter1};
  for (int c = 0; c < 2; ++c) {
    if (!counters[c]) continue;
    Request(Handle, LJ_ioGET_COUNTER, c);
    const bool state = port->Pins[static_cast<std::size_t>(TLabJack_UE9CounterTimerPort::RST0 + c)]->GetLogic();
    // Resets on the falling edge only. Levels 0, 1, 1, 0 over four cycles queue one reset, in the
    // fourth.
    if (state != resetState_[static_cast<std::size_t>(c)] && !state) {
      Request(Handle, LJ_ioPUT_COUNTER_RESET, c, 1.0);
      CounterWasReset(c);
    }
    resetState_[static_cast<std::size_t>(c)] = state;
  }
  // Bounded by both the enabled timers and those the port has pins for, as each step indexes Modes
  // and the pins.
  for (int i = 0; i < std::min(Timers, port->TimerCount()); ++i) {
    if (TakesValue(Modes[static_cast<std::size_t>(i)]))
      QueueTimerValue(i, static_cast<double>(port->Pins[static_cast<std::size_t>(port->TimerValue(i))]->GetValue()));
    Request(Handle, LJ_ioGET_TIMER, i);
  }
}

void TLabJack_UE9::ReadTimerCounterResults() {
  TLabJack_UE9CounterTimerPort* port = CounterTimerPort();
  if (!port || port->Pins.size() != port->PinTotal()) return;
  const int timers = std::min(Timers, port->TimerCount());
  // Covers all timer pins and not just the enabled ones, so with two timers enabled the read pins
  // from T2R on show 0. An enabled timer whose call fails keeps its last count.
  for (int i = 0; i < port->TimerCount(); ++i) {
    TPin& pin = *port->Pins[static_cast<std::size_t>(port->TimerRead(i))];
    pin.SetValue(i < timers ? labjack::CountOf(Result(Handle, LJ_ioGET_TIMER, i, static_cast<double>(pin.GetValue())))
                            : 0);
  }
  const bool counters[2] = {Counter0, Counter1};
  for (int c = 0; c < 2; ++c) {
    TPin& pin = *port->Pins[static_cast<std::size_t>(TLabJack_UE9CounterTimerPort::CNT0 + c)];
    pin.SetValue(counters[c] ? labjack::CountOf(Result(Handle, LJ_ioGET_COUNTER, c, static_cast<double>(pin.GetValue())))
                             : 0);
  }
}

void TLabJack_UE9::RegisterPinDialog() {
  // The handler captures nothing and ConfigurePin works only on the pin passed to it, so it does
  // not depend on this object staying alive.
  if (TPinPortDlg* dlg = PinPortDlg())
    dlg->PinEdit->OnConfigure = [](TPinEdit* edit) {
      if (edit && edit->SelectedPin) ConfigurePin(*edit, *edit->SelectedPin);
    };
}

// The editors work on local copies, and the pin is changed only when the dialog is closed with OK.
// Which rows appear depends on the pin's Mode3.
void TLabJack_UE9::ConfigurePin(TPinEdit& edit, TPin& pin) {
  TDefault_Dlg dlg;
  dlg.HelpContext = 0;
  dlg.SetCaption(pin.Name);
  dlg.ShowPinBtn(false);
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  bool disabled = pin.Extra[kDisabledField] != 0;
  if (pin.Mode3 == labjack::AnalogDialog) {
    int polarity = pin.Mode2 != 0 ? 1 : 0;
    int range = RangeIndex(pin);
    static const std::vector<std::string> polarities{Translate("Unipolar"), Translate("Bipolar")};
    TComboPropEditor* pol = sheet.AddCombo(Translate("Polarität"), polarity, polarities, 150);
    TComboPropEditor* rng = sheet.AddCombo(Translate("Bereich"), range, RangeNames(), 150);
    TCheckPropEditor* off = sheet.AddCheck(Translate("Kanal deaktivieren"), disabled);
    const auto update = [pol, rng, off] { UpdatePinDialog(*pol, *rng, *off); };
    pol->OnChange = update;
    off->OnChange = update;
    // Called once by hand so that the rows are enabled correctly before the user changes anything.
    update();
    if (dlg.ShowModal() == mrOk) {
      pin.Mode2 = polarity != 0 ? 1 : 0;
      // Bipolar always takes range 0, giving -5 to 5 V; unipolar with index 2 gives 0 to 1.25 V.
      // The device itself gets a new range only at the next SimStart.
      range = polarity != 0 ? 0 : std::clamp(range, 0, 3);
      pin.Extra[kRangeField] = range;
      static constexpr Extended highs[] = {5.0L, 2.5L, 1.25L, 0.625L};
      pin.Low = polarity != 0 ? -5.0L : 0.0L;
      pin.High = highs[range];
      pin.Extra[kDisabledField] = disabled ? 1 : 0;
      edit.ShowPin(&pin);
    }
  } else {
    int direction = pin.Direction != 0 ? 1 : 0;
    static const std::vector<std::string> directions{Translate("Eingang"), Translate("Ausgang")};
    sheet.AddCombo(Translate("Richtung"), direction, directions, 150);
    sheet.AddCheck(Translate("Kanal deaktivieren"), disabled);
    if (dlg.ShowModal() == mrOk) {
      pin.Direction = direction != 0 ? 1 : 0;
      pin.Extra[kDisabledField] = disabled ? 1 : 0;
      edit.ShowPin(&pin);
    }
  }
}

// Disabling the channel locks both rows. Otherwise bipolar, entry 1, puts the range back to its
// first entry and locks it, matching what ConfigurePin stores on OK.
void TLabJack_UE9::UpdatePinDialog(TComboPropEditor& polarity, TComboPropEditor& range, TCheckPropEditor& disabled) {
  if (disabled.Checked()) {
    polarity.SetEnabled(false);
    range.SetEnabled(false);
    return;
  }
  polarity.SetEnabled(true);
  if (polarity.ItemIndex() == 1) {
    range.SetItemIndex(0);
    range.SetEnabled(false);
  } else {
    range.SetEnabled(true);
  }
}

void TLabJack_UE9::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  RegisterPinDialog();
  if (!KonfigDlg) return;
  // The rows added below edit the settings directly, so they are brought into range before being
  // shown.
  KeepSettingsInRange();
  TPropScrollbox& sheet = *KonfigDlg->PropScrollbox;
  sheet.AddCaption("(@USB: Local ID)   (@Ethernet: IP)");
  sheet.AddEdit(Translate("Adresse") + " (->LJControlPanel)", Address, 15, 120);
  // Must stay behind the check of KonfigDlg, because the timer variant uses the dialog without
  // testing it.
  AddTimerRows();
}

void TLabJack_UE9::setKonfigData() {
  KeepSettingsInRange();
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

// Without the library the dialog is not opened: the settings are restored and the caller sees a
// cancel.
int TLabJack_UE9::ExecuteKonfigDialog() {
  if (!LibraryPresent()) {
    RestoreKonfigData();
    return mrCancel;
  }
  return TIOInterface::ExecuteKonfigDialog();
}

void TLabJack_UE9::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteString(Address);
}

void TLabJack_UE9::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // A record that brought other pins than a port has gets the port's own back.
  for (std::size_t i = 0; i < Ports.size(); ++i)
    if (Ports[i]->Pins.size() != LJPort(i).PinTotal()) LJPort(i).MakePins();
  // Stored range indexes are clamped here as well, so later code meets only 0 to 3.
  for (const auto& p : Ports)
    for (auto& pin : p->Pins) pin->Extra[kRangeField] = std::clamp(pin->Extra[kRangeField], 0, 3);
  // An older record has no address string, so none may be read, or the reader would run into the
  // data that follows. Its number is turned into text instead: 2 becomes "2".
  Address = StoredVersion < FormatVersion2 ? std::to_string(BaseAddress) : r.ReadString();
  KeepSettingsInRange();
  RebuildPinList();
  UpdatePorts();
}

void TLabJack_UE9::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", Address);
}

void TLabJack_UE9::ReadSettings(TIniFile& ini, const std::string& section) {
  // Without an entry the address is "0", which has no dot and so opens over USB.
  Address = ini.ReadString(section, "ADDRESS", "0");
  KeepSettingsInRange();
  UpdatePorts();
}

// ---- the UE9 with timers and counters ----

TLabJack_UE9_Timer_Counter::TLabJack_UE9_Timer_Counter() {
  // It has to be the first port, because CounterTimerPort looks nowhere else.
  Ports.insert(Ports.begin(), std::make_unique<TLabJack_UE9CounterTimerPort>());
  for (char letter : {'E', 'C', 'M'})
    if (TLJDigitalPort* port = DigitalPort(letter))
      for (auto& pin : port->Pins) pin->Direction = 1;
  // The base constructor built the pin list and handed out the handle before this port existed, so
  // both are done again.
  RebuildPinList();
  UpdatePorts();
}

void TLabJack_UE9_Timer_Counter::AddTimerRows() {
  TPropScrollbox& sheet = *KonfigDlg->PropScrollbox;
  sheet.AddCaption("Timers");
  sheet.AddSpin("Number of timers enabled", Timers, 0, MaxTimers, 60);
  sheet.AddCaption("Timer clock");
  static const std::vector<std::string> bases{"750 kHz", "48 MHz"};
  sheet.AddCombo("Base", ClockBase, bases, 120);
  sheet.AddSpin("Divisor", Divisor, 1, 255, 60);
  sheet.AddCaption("Timer mode");
  // Every timer gets a mode row, even those beyond the number enabled, so a mode can be chosen
  // before its timer is switched on.
  for (int n = 0; n < MaxTimers; ++n)
    sheet.AddCombo("Timer " + std::to_string(n), Modes[static_cast<std::size_t>(n)], labjack::TimerModeNames(), 220);
  sheet.AddCaption("Counter");
  sheet.AddCheck("Counter 0 enabled", Counter0);
  sheet.AddCheck("Counter 1 enabled", Counter1);
}

// This order is the record format: readFromStream must read the same fields in the same sequence,
// after the base class's part.
void TLabJack_UE9_Timer_Counter::writeToStream(TStream& stream, TWriter& w) {
  TLabJack_UE9::writeToStream(stream, w);
  w.WriteInteger(Timers);
  w.WriteInteger(ClockBase);
  w.WriteInteger(Divisor);
  for (int m : Modes) w.WriteInteger(m);
  w.WriteBoolean(Counter0);
  w.WriteBoolean(Counter1);
}

void TLabJack_UE9_Timer_Counter::readFromStream(TStream& stream, TReader& r) {
  TLabJack_UE9::readFromStream(stream, r);
  Timers = r.ReadInteger();
  ClockBase = r.ReadInteger();
  Divisor = r.ReadInteger();
  for (int& m : Modes) m = r.ReadInteger();
  Counter0 = r.ReadBoolean();
  Counter1 = r.ReadBoolean();
  // The base class clamped before these values were read, so they need a clamp of their own before
  // Timers is used as a bound.
  KeepSettingsInRange();
}
