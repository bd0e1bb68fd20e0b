/*
 * Runs LabJack devices through the vendor library's request queue. SimStart opens the device,
 * queues its configuration, sends it with GoOne and reserves the lines that timers and counters
 * occupy. In each cycle the ports queue their requests, one GoOne carries them out, and the
 * results are then fetched by IO type and channel. The UE9 drivers use ports of fixed kinds, while
 * the U3 and U6 share a port class whose pins keep their function in Extra fields. Ports hold
 * their own copy of the driver's handle, which UpdatePorts renews.
 */
#include "hardware/boards/IO_LabJack.h"

#include <algorithm>
#include <cmath>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_LabJack_U3.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

// Its entry points are named with the namespace: the library's C declarations
// (LabJackUDExports.h) carry the same names at file scope.
using namespace labjackud;

namespace labjack {

// The index is the mode number that is stored in records and sent to the device, so the order is
// fixed. KeepSettingsInRange clamps modes to 0..13 to fit these fourteen names.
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

// Turns a result into an unsigned 32-bit count. Clamping to -1 and 4294967296 first keeps the
// rounding within 64 bits yet leaves values outside the range recognisable: 5e9 is clamped to
// 4294967296 and comes back as 0, not as the highest count. NaN and infinity give 0 too.
std::uint32_t CountOf(double value) {
  if (!std::isfinite(value)) return 0;
  const std::int64_t r = DelphiRound(std::clamp(value, -1.0, 4294967296.0));
  if (r < 0 || r > 4294967295) return 0;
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

int RangeIndex(const TPin& pin) { return std::clamp(pin.Extra[kRangeField], 0, 3); }

// A nonzero Mode2 means bipolar, which has one range, so the range index is ignored then. A
// unipolar pin with index 1 gets the 2.5 V code.
std::int32_t RangeCode(const TPin& pin) {
  if (pin.Mode2 != 0) return LJ_rgBIP5V;
  static constexpr std::int32_t codes[] = {LJ_rgUNI5V, LJ_rgUNI2P5V, LJ_rgUNI1P25V, LJ_rgUNIP625V};
  return codes[RangeIndex(pin)];
}

// A failed call leaves the value the pin had.
double Result(std::int32_t handle, std::int32_t io, std::int32_t channel, double before) {
  double v = before;
  labjackud::GetResult.Call(-1, handle, io, channel, &v);
  return v;
}

// Only queues the request; it takes effect with the next GoOne on the same handle.
void Request(std::int32_t handle, std::int32_t io, std::int32_t channel, double value = 0.0, std::int32_t x1 = 0) {
  labjackud::AddRequest.Call(-1, handle, io, channel, value, x1, 0.0);
}

}  // namespace

// ---- ports ----

void TLJPort::SetPinReserved(int i, bool reserved) {
  if (ValidPin(i)) Pins[static_cast<std::size_t>(i)]->Extra[kReservedField] = reserved ? 1 : 0;
}

bool TLJPort::Active() const { return labjackud::Binding().Loaded(); }

// Disabled is the user's setting from the pin dialog; reserved marks a line that a timer or
// counter took at the start of the run. Either one keeps the pin out of the exchange.
bool TLJPort::Usable(const TPin& pin) const { return pin.Extra[kDisabledField] == 0 && pin.Extra[kReservedField] == 0; }

void TLJDigitalPort::SetPortLetter(char letter) {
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
    default: return 0;
  }
}

void TLJDigitalPort::MakePins() {
  // Channels run on across the ports: F starts at 0, E at 8, C at 16 and M at 20, so the third
  // line of port C is channel 18.
  firstChannel_ = letter_ == 'E' ? 8 : letter_ == 'C' ? 16 : letter_ == 'M' ? 20 : 0;
  ClearPins();
  const std::string prefix = std::string(1, letter_) + "IO";
  for (std::size_t n = 0; n < PinTotal(); ++n) {
    TPin& p = AddPin(prefix + " " + std::to_string(n), prefix + std::to_string(n), 0, 5.0L, true);
    p.Mode3 = labjack::DirectionDialog;
    p.Direction = 0;
  }
}

void TLJDigitalPort::QueueRequests() {
  if (!Active()) return;
  for (std::size_t n = 0; n < Pins.size(); ++n) {
    const TPin& pin = *Pins[n];
    if (!Usable(pin)) continue;
    if (pin.Direction != 0) {
      // Every cycle, changed or not: a device that lost its outputs (a reset, a replug)
      // has them back in the next cycle.
      Request(Handle, LJ_ioPUT_DIGITAL_BIT, Channel(n), pin.GetLogic() ? 1.0 : 0.0);
    } else {
      Request(Handle, LJ_ioGET_DIGITAL_BIT, Channel(n));
    }
  }
}

void TLJDigitalPort::MachEsJetzt() {
  if (!Active()) return;
  for (std::size_t n = 0; n < Pins.size(); ++n) {
    TPin& pin = *Pins[n];
    // Skips the same pins that QueueRequests queued no read for, since there is no new result to
    // fetch for them.
    if (pin.Direction != 0 || !Usable(pin)) continue;
    pin.SetLogic(Result(Handle, LJ_ioGET_DIGITAL_BIT, Channel(n), pin.GetLogic() ? 1.0 : 0.0) > 0.5);
  }
}

TLabJack_UE9AINPort::TLabJack_UE9AINPort() {
  Name = "AIN 0..13";
  MakePins();
}

void TLabJack_UE9AINPort::MakePins() {
  ClearPins();
  for (int n = 0; n < 14; ++n) {
    TPin& p = AddPin("AIN " + std::to_string(n), "AI" + std::to_string(n), 0, 5.0L, true);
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
    if (pin.Extra[kDisabledField] != 0) {
      // A disabled channel shows 0 instead of holding its last voltage.
      pin.SetValue(0);
      continue;
    }
    const double before = static_cast<double>(pin.GetValue());
    const double v = Result(Handle, LJ_ioGET_AIN, static_cast<std::int32_t>(n), before);
    // What is no voltage does not reach the circuit.
    pin.SetValue(std::isfinite(v) ? v : before);
  }
}

void TLabJack_UE9AINPort::SimStart() {
  if (!Active()) return;
  TLJPort::SimStart();
  for (std::size_t n = 0; n < Pins.size(); ++n) {
    // The library takes the range through a pointer to double, hence the variable. eGet acts at
    // once, outside the queue, so the port must already hold the handle of the opened device.
    double range = RangeCode(*Pins[n]);
    labjackud::eGet.Call(-1, Handle, LJ_ioPUT_AIN_RANGE, static_cast<std::int32_t>(n), &range, 0);
  }
}

TLabJack_UE9CounterTimerPort::TLabJack_UE9CounterTimerPort(int timers) : timers_(timers) { MakePins(); }

// The order is a contract with the indices CNT0, RST0, TimerRead and TimerValue: two counter
// reads, two resets, all timer reads, then all timer values. With six timers the reads are pins 4
// to 9 and the values pins 10 to 15.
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
    // A DAC value is queued only when it differs from the last one queued. The comparison is
    // exact, so the smallest change counts.
    if (v == lastWritten_[n]) continue;
    lastWritten_[n] = v;
    Request(Handle, LJ_ioPUT_DAC, static_cast<std::int32_t>(n), v);
  }
}

void TLabJack_UE9AOutPort::SimStart() {
  // No voltage of these pins, which span 0.01 to 4.86, equals -99, so the first cycle of each run
  // queues both outputs.
  lastWritten_.fill(-99.0);
  TLJPort::SimStart();
}

// ---- the UE9 ----

TLabJack_UE9::TLabJack_UE9(TNoPorts) { LoadLabJackUDLibrary(); }

TLabJack_UE9::TLabJack_UE9() {
  Name = kUE9;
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

// Looks at the first port only, so a counter and timer port has to stay in front. The plain UE9
// has its analog inputs there and gets null, which turns the timer and counter steps of a cycle
// off.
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

bool TLabJack_UE9::LibraryPresent() { return Bind(labjackud::Binding(), BiboName()); }

// Ports exchange through their own handle, so this has to follow every change of Handle or of the
// port list.
void TLabJack_UE9::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (std::size_t i = 0; i < Ports.size(); ++i) LJPort(i).Handle = Handle;
}

// Settings come from records, ini files and the dialog, so they are brought into range before
// anything uses them. Timers bounds the loops over Modes and the pin arrays, and a divisor of 0
// becomes 1.
void TLabJack_UE9::KeepSettingsInRange() {
  if (Address.size() > 15) Address.resize(15);
  Timers = std::clamp(Timers, 0, MaxTimers_());
  ClockBase = std::clamp(ClockBase, 0, ClockBaseCount() - 1);
  Divisor = std::clamp(Divisor, 1, 255);
  for (int& m : Modes) m = std::clamp(m, 0, 13);
}

// Returns false when the library is missing, and for no other reason. The ports get their handle
// again after the open call, since the earlier UpdatePorts could hand out only the previous one.
bool TLabJack_UE9::OpenDevice(std::int32_t type) {
  resetState_ = {false, false};
  UpdatePorts();
  libraryMissing_ = !LibraryPresent();
  if (libraryMissing_) return false;
  KeepSettingsInRange();
  Handle = 0;
  // The address selects the connection: one containing a dot is opened over Ethernet, one without,
  // such as "1", over USB.
  labjackud::OpenLabJack.Call(-1, type, Address.find('.') != std::string::npos ? LJ_ctETHERNET : LJ_ctUSB,
                              Address.c_str(), 0, &Handle);
  UpdatePorts();
  // Puts the lines back to their default configuration, so it has to come before the timers,
  // counters and ranges of this run are set.
  labjackud::ePut.Call(-1, Handle, LJ_ioPIN_CONFIGURATION_RESET, 0, 0.0, 0);
  return true;
}

void TLabJack_UE9::SimStart() {
  // Without the library the base still starts, and libraryMissing_ keeps MachEsJetzt idle for the
  // run.
  if (!OpenDevice(LJ_dtUE9)) {
    TIOInterface::SimStart();
    return;
  }
  if (Counter0) Request(Handle, LJ_ioPUT_COUNTER_ENABLE, 0, 1.0);
  if (Counter1) Request(Handle, LJ_ioPUT_COUNTER_ENABLE, 1, 1.0);
  for (int i = 0; i < Timers; ++i) Request(Handle, LJ_ioPUT_TIMER_MODE, i, Modes[static_cast<std::size_t>(i)]);
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chTIMER_CLOCK_DIVISOR, Divisor);
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chTIMER_CLOCK_BASE, ClockBase);
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chNUMBER_TIMERS_ENABLED, Timers);
  Request(Handle, LJ_ioPUT_DAC_ENABLE, 1, 1.0);
  // Sends the whole queued configuration in one go.
  labjackud::GoOne.Call(-1, Handle);

  // Timers take the first FIO lines, the counters the next ones.
  TLJDigitalPort* fio = DigitalPort('F');
  // Marks of the previous run are cleared first, because the number of timers or the counters may
  // have changed since.
  for (int n = 0; n < 8 && fio; ++n) fio->SetPinReserved(n, false);
  timerPins_.fill(-1);
  counterPins_ = {-1, -1};
  // With two timers and both counters, the timers sit on FIO 0 and 1, counter 0 on FIO 2 and
  // counter 1 on FIO 3. With counter 0 off, counter 1 moves up to FIO 2. A value of -1 means no
  // line.
  for (int i = 0; i < Timers; ++i) timerPins_[static_cast<std::size_t>(i)] = i;
  if (Counter0) counterPins_[0] = Timers;
  if (Counter1) counterPins_[1] = Counter0 ? Timers + 1 : Timers;
  if (fio) {
    for (int i = 0; i < Timers; ++i) fio->SetPinReserved(i, true);
    for (int c : counterPins_)
      if (c >= 0) fio->SetPinReserved(c, true);
  }
  TIOInterface::SimStart();
}

void TLabJack_UE9::MachEsJetzt() {
  if (!Running || libraryMissing_ || !labjackud::Binding().Loaded()) return;
  // The wait at the end of a cycle may let the circuit run on and call this again, so a driver or
  // port that is still waiting ends the call here.
  if (InDelay) return;
  for (const auto& p : Ports)
    if (p->InDelay) return;
  try {
    for (std::size_t i = 0; i < Ports.size(); ++i) LJPort(i).QueueRequests();
    QueueTimerCounterRequests();
    // Everything must be queued by now, and no result of this cycle may be fetched earlier.
    labjackud::GoOne.Call(-1, Handle);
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
  // The pins are reached by fixed positions, so a port whose pin count does not match its layout
  // is left out instead of being indexed past its end.
  if (!port || port->Pins.size() != port->PinTotal()) return;
  const bool counters[2] = {Counter0, Counter1};
  for (int c = 0; c < 2; ++c) {
    if (!counters[c]) continue;
    Request(Handle, LJ_ioGET_COUNTER, c);
    const bool state = port->Pins[static_cast<std::size_t>(TLabJack_UE9CounterTimerPort::RST0 + c)]->GetLogic();
    // The reset pin acts on its falling edge, when it was high in the last cycle and is low now.
    // OpenDevice sets the remembered state to low, so a pin that is low from the start resets
    // nothing.
    if (state != resetState_[static_cast<std::size_t>(c)] && !state) {
      Request(Handle, LJ_ioPUT_COUNTER_RESET, c, 1.0);
      CounterWasReset(c);
    }
    resetState_[static_cast<std::size_t>(c)] = state;
  }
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
  // Runs over all timer pins, not just the enabled ones, so the pin of a timer that is switched
  // off shows 0 and no old count. The counters below follow the same rule.
  for (int i = 0; i < port->TimerCount(); ++i) {
    TPin& pin = *port->Pins[static_cast<std::size_t>(port->TimerRead(i))];
    pin.SetValue(i < timers ? labjack::CountOf(Result(Handle, LJ_ioGET_TIMER, i, static_cast<double>(pin.GetValue())))
                            : 0);
  }
  const bool counters[2] = {Counter0, Counter1};
  for (int c = 0; c < 2; ++c) {
    TPin& pin = *port->Pins[static_cast<std::size_t>(TLabJack_UE9CounterTimerPort::CNT0 + c)];
    pin.SetValue(
        counters[c] ? labjack::CountOf(Result(Handle, LJ_ioGET_COUNTER, c, static_cast<double>(pin.GetValue()))) : 0);
  }
}

void TLabJack_UE9::RegisterPinDialog() {
  // The callback captures nothing: ConfigurePin works on the panel and pin it is given, so no
  // pointer to this driver is kept.
  SetPinPanelConfigure([](IPinPanel& panel) {
    if (panel.SelectedPin()) ConfigurePin(panel, *panel.SelectedPin());
  });
}

namespace {

// A pin's own dialog: captioned with its name, without help or pin button.
std::unique_ptr<IPropertyDialog> NewPinDialog(const TPin& pin) {
  std::unique_ptr<IPropertyDialog> dlg = NewPropertyDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->ShowPinBtn(false);
  return dlg;
}

}  // namespace

// Mode3 decides which form appears: polarity and range for an analog pin, otherwise the direction.
// The rows work on local copies that are written back after OK, so cancelling leaves the pin as it
// was.
void TLabJack_UE9::ConfigurePin(IPinPanel& edit, TPin& pin) {
  const std::unique_ptr<IPropertyDialog> fresh = NewPinDialog(pin);
  IPropertyDialog& dlg = *fresh;
  IPropertySink& sheet = dlg.Rows();
  bool disabled = pin.Extra[kDisabledField] != 0;
  if (pin.Mode3 == labjack::AnalogDialog) {
    int polarity = pin.Mode2 != 0 ? 1 : 0;
    int range = RangeIndex(pin);
    static const std::vector<std::string> polarities{Translate("Unipolar"), Translate("Bipolar")};
    TPropRow* pol = sheet.AddCombo(Translate("Polarität"), polarity, polarities, 150);
    TPropRow* rng = sheet.AddCombo(Translate("Bereich"), range, RangeNames(), 150);
    TPropRow* off = sheet.AddCheck(Translate("Kanal deaktivieren"), disabled);
    const auto update = [pol, rng, off] { UpdatePinDialog(*pol, *rng, *off); };
    pol->OnChange = update;
    off->OnChange = update;
    // Run once by hand, so the rows open enabled or greyed to suit the pin's present settings.
    update();
    if (dlg.ShowModal() == mrOk) {
      pin.Mode2 = polarity != 0 ? 1 : 0;
      // Bipolar has the 5 V range alone, so the index falls back to 0 and the pin spans -5 to 5. A
      // unipolar pin with index 2 spans 0 to 1.25.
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

// The disabled check wins over the polarity: it greys both other rows but leaves their selections,
// which are there again when the check is removed.
void TLabJack_UE9::UpdatePinDialog(TPropRow& polarity, TPropRow& range, TPropRow& disabled) {
  if (disabled.Checked()) {
    polarity.SetEnabled(false);
    range.SetEnabled(false);
    return;
  }
  polarity.SetEnabled(true);
  // Bipolar forces the first range entry and locks the row.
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
  // Done before the rows are added, so that each combo and spin starts from a valid value.
  KeepSettingsInRange();
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption(AddressCaption());
  sheet.AddEdit(Translate("Adresse") + " (->LJControlPanel)", Address, 15, 120);
  AddTimerRows();
}

void TLabJack_UE9::setKonfigData() {
  KeepSettingsInRange();
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

int TLabJack_UE9::ExecuteKonfigDialog() {
  // Without the library no dialog opens; the settings are restored and the caller sees a cancelled
  // dialog.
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

// A port whose pin count differs from its own total gets its default pins back. Requests use a
// pin's position as its channel, so a wrong count would address the wrong lines.
void TLabJack_UE9::KeepOwnPins() {
  for (std::size_t i = 0; i < Ports.size(); ++i)
    if (Ports[i]->Pins.size() != LJPort(i).PinTotal()) LJPort(i).MakePins();
}

void TLabJack_UE9::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  KeepOwnPins();
  for (const auto& p : Ports)
    for (auto& pin : p->Pins) pin->Extra[kRangeField] = std::clamp(pin->Extra[kRangeField], 0, 3);
  // Records older than FormatVersion2 carry no address string, so their device number is used
  // instead: 3 becomes "3", which has no dot and opens over USB. Calling ReadString on such a
  // record would consume data that belongs to whatever follows.
  Address = StoredVersion < FormatVersion2 ? std::to_string(BaseAddress) : r.ReadString();
  KeepSettingsInRange();
  RebuildPinList();
  UpdatePorts();
}

// This order is the record format, and ReadTimerSettings has to mirror it. As many modes are
// written as the device can have timers, not as many as are enabled, so changing that limit would
// shift the fields behind them.
void TLabJack_UE9::WriteTimerSettings(TWriter& w, bool withPinOffset) {
  w.WriteInteger(Timers);
  if (withPinOffset) w.WriteInteger(PinOffset);
  w.WriteInteger(ClockBase);
  w.WriteInteger(Divisor);
  for (int n = 0; n < MaxTimers_(); ++n) w.WriteInteger(Modes[static_cast<std::size_t>(n)]);
  w.WriteBoolean(Counter0);
  w.WriteBoolean(Counter1);
}

// Takes the numbers as they come; both callers run KeepSettingsInRange afterwards.
void TLabJack_UE9::ReadTimerSettings(TReader& r, bool withPinOffset) {
  Timers = r.ReadInteger();
  if (withPinOffset) PinOffset = r.ReadInteger();
  ClockBase = r.ReadInteger();
  Divisor = r.ReadInteger();
  for (int n = 0; n < MaxTimers_(); ++n) Modes[static_cast<std::size_t>(n)] = r.ReadInteger();
  Counter0 = r.ReadBoolean();
  Counter1 = r.ReadBoolean();
}

void TLabJack_UE9::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", Address);
}

void TLabJack_UE9::ReadSettings(TIniFile& ini, const std::string& section) {
  Address = ini.ReadString(section, "ADDRESS", "0");
  KeepSettingsInRange();
  UpdatePorts();
}

// ---- the UE9 with timers and counters ----

TLabJack_UE9_Timer_Counter::TLabJack_UE9_Timer_Counter() {
  // Goes in front, where CounterTimerPort looks for it. That shifts the base's ports back by one,
  // so the pin list is rebuilt again below.
  Ports.insert(Ports.begin(), std::make_unique<TLabJack_UE9CounterTimerPort>());
  for (char letter : {'E', 'C', 'M'})
    if (TLJDigitalPort* port = DigitalPort(letter))
      for (auto& pin : port->Pins) pin->Direction = 1;
  RebuildPinList();
  UpdatePorts();
}

// Needs an open dialog, which getKonfigData has checked by then. A null pinOffsets leaves the
// offset row out, as for the UE9, whose timers start at FIO 0.
void TLabJack_UE9::AddTimerCounterRows(const std::vector<std::string>& clockBases,
                                       const std::vector<std::string>* pinOffsets) {
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption("Timers");
  sheet.AddSpin("Number of timers enabled", Timers, 0, MaxTimers_(), 60);
  if (pinOffsets) sheet.AddCombo("Pin offset", PinOffset, *pinOffsets, 60);
  sheet.AddCaption("Timer clock");
  sheet.AddCombo("Base", ClockBase, clockBases, 120);
  sheet.AddSpin("Divisor", Divisor, 1, 255, 60);
  sheet.AddCaption("Timer mode");
  for (int n = 0; n < MaxTimers_(); ++n)
    sheet.AddCombo("Timer " + std::to_string(n), Modes[static_cast<std::size_t>(n)], labjack::TimerModeNames(), 220);
  sheet.AddCaption("Counter");
  sheet.AddCheck("Counter 0 enabled", Counter0);
  sheet.AddCheck("Counter 1 enabled", Counter1);
}

void TLabJack_UE9_Timer_Counter::AddTimerRows() {
  static const std::vector<std::string> bases{"750 kHz", "48 MHz"};
  AddTimerCounterRows(bases, nullptr);
}

void TLabJack_UE9_Timer_Counter::writeToStream(TStream& stream, TWriter& w) {
  TLabJack_UE9::writeToStream(stream, w);
  WriteTimerSettings(w, false);
}

void TLabJack_UE9_Timer_Counter::readFromStream(TStream& stream, TReader& r) {
  TLabJack_UE9::readFromStream(stream, r);
  ReadTimerSettings(r, false);
  // Needed again, because the clamp inside the base's reader ran before the timer settings were
  // read.
  KeepSettingsInRange();
}

// ---- the U3 and U6 ----

namespace labjack {

// The index is ClockBase, to which SimStart adds 20 for the library. From index 3 on the divisor
// takes part, and counter 0 then has to be given up.
const std::vector<std::string>& ClockBaseNames() {
  static const std::vector<std::string> names{
      "4 MHz", "12 MHz", "48 MHz", "1 MHz / Divisor", "4 MHz / Divisor", "12 MHz / Divisor", "48 MHz / Divisor"};
  return names;
}

}  // namespace labjack

namespace {

using labjack::kClassField;
using labjack::kFunctionField;
using labjack::kNegativeField;

int FunctionOf(const TPin& pin) { return std::clamp(pin.Extra[kFunctionField], 0, 5); }

// Sixteen names, FIO0 to EIO7, whose index is the line number. They serve both as the pin offsets
// and as the negative channels of the U3.
const std::vector<std::string>& LineNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const char* p : {"FIO", "EIO"})
      for (int k = 0; k < 8; ++k) n.push_back(p + std::to_string(k));
    return n;
  }();
  return names;
}

TPin& Flex(TIOPort& port, const std::string& name, const std::string& shortName, Extended low, Extended high,
           bool analog, int cls, int function) {
  TPin& p = port.AddPin(name, shortName, low, high, analog);
  p.Extra[kClassField] = cls;
  p.Extra[kFunctionField] = function;
  // The direction follows from the function, so a new pin starts with the two in agreement.
  p.Direction = function == labjack::DigitalOut || function == labjack::DacOut || function == labjack::Buzzer ? 1 : 0;
  p.Mode3 = cls == labjack::DigitalClass ? 1 : 0;
  return p;
}

}  // namespace

// u6_ has to be set before SetPortLetter runs, because MakePins reads it to choose the kind of the
// F and E pins.
TLJFlexiblePort::TLJFlexiblePort(bool u6, char letter) : u6_(u6) { SetPortLetter(letter); }

void TLJFlexiblePort::SetPortLetter(char letter) {
  letter_ = letter;
  switch (letter) {
    case 'B': Name = "Buzzer"; break;
    case 'A': Name = "AIN"; break;
    case 'D': Name = "DAC"; break;
    default: Name = std::string(1, letter) + "IO"; break;
  }
  MakePins();
}

// Must equal the number of pins MakePins adds for the same letter; otherwise KeepOwnPins would
// throw away the loaded pins at each load. Port A has 15: fourteen inputs and the temperature.
std::size_t TLJFlexiblePort::PinTotal() const {
  switch (letter_) {
    case 'B': return 1;
    case 'A': return 15;
    case 'D': return 2;
    case 'C': return 4;
    case 'F':
    case 'E': return 8;
    default: return 0;
  }
}

// Digital lines count on across F, E and C, so EIO 3 is channel 8 + 3 = 11. The other letters use
// the pin's position, which makes the temperature pin of port A channel 14.
int TLJFlexiblePort::Channel(std::size_t pin) const {
  const int offset = letter_ == 'C' ? 16 : letter_ == 'E' ? 8 : 0;
  return offset + static_cast<int>(pin);
}

void TLJFlexiblePort::MakePins() {
  ClearPins();
  const std::string io = std::string(1, letter_) + "IO";
  switch (letter_) {
    case 'B': Flex(*this, "Buzzer noise (0..10)", "/BUZ", 0, 100.0L, false, 0, labjack::Buzzer); break;
    case 'A':
      for (int n = 0; n < 14; ++n)
        Flex(*this, "AIN " + std::to_string(n), "AIN" + std::to_string(n), 0, 10.0L, true, 0, labjack::AnalogIn);
      Flex(*this, "Temperature [K]", "TK", 0, 300.0L, false, 0, labjack::AnalogIn);
      break;
    case 'D':
      for (int n = 0; n < 2; ++n)
        Flex(*this, "DAC " + std::to_string(n), "DAC" + std::to_string(n), 0.01L, 4.86L, true, labjack::DacClass,
             labjack::DacOut);
      break;
    case 'C':
      for (int n = 0; n < 4; ++n)
        Flex(*this, "Digital " + io + " " + std::to_string(n), io + std::to_string(n), 0, 5.0L, true,
             labjack::DigitalClass, labjack::DigitalIn);
      break;
    case 'F':
    case 'E':
      for (int n = 0; n < 8; ++n) {
        if (u6_)
          Flex(*this, "Digital " + io + " " + std::to_string(n), io + std::to_string(n), 0, 5.0L, true,
               labjack::DigitalClass, labjack::DigitalIn);
        else
          Flex(*this, "Flexible " + io + " " + std::to_string(n), io + std::to_string(n), 0, 5.0L, true,
               labjack::FlexibleClass, labjack::AnalogIn);
      }
      break;
    default: break;
  }
}

// Gives the negative channel of a differential read. The U6 pairs a channel with the next one up,
// so 2 is read against 3. On the U3 the stored index is one above the line, because 0 means single
// ended: 5 stands for FIO4 and gives 4, while 17 and 18 have codes of their own.
int TLJFlexiblePort::DiffX1(const TPin& pin, int channel) const {
  const int negative = std::clamp(pin.Extra[kNegativeField], 1, 18);
  if (u6_) return channel + 1;
  if (negative == 17) return 30;
  if (negative == 18) return 32;
  return negative - 1;
}

void TLJFlexiblePort::QueueRequests() {
  if (!Active()) return;
  // The second bound keeps the index inside the arrays of last values, which do not grow with the
  // pins.
  for (std::size_t n = 0; n < Pins.size() && n < lastValue_.size(); ++n) {
    TPin& pin = *Pins[n];
    if (!Usable(pin)) continue;
    const int ch = Channel(n);
    switch (FunctionOf(pin)) {
      case labjack::DigitalIn: Request(Handle, LJ_ioGET_DIGITAL_BIT, ch); break;
      case labjack::DigitalOut: {
        const bool logic = pin.GetLogic();
        // Unlike TLJDigitalPort, this port queues an output only when its level differs from the
        // remembered one.
        if (logic == lastLogic_[n]) break;
        lastLogic_[n] = logic;
        Request(Handle, LJ_ioPUT_DIGITAL_BIT, ch, logic ? 1.0 : 0.0);
        break;
      }
      case labjack::AnalogIn: {
        // 0 is single ended. The U6 knows just one differential choice, so any higher stored index
        // counts as 1 there.
        const int negative = std::clamp(pin.Extra[kNegativeField], 0, u6_ ? 1 : 18);
        if (negative == 0) Request(Handle, LJ_ioGET_AIN, ch, 0.0, 0);
        else Request(Handle, LJ_ioGET_AIN_DIFF, ch, 0.0, DiffX1(pin, ch));
        break;
      }
      case labjack::DacOut: {
        const double v = static_cast<double>(pin.GetValue());
        if (v == lastValue_[n]) break;
        lastValue_[n] = v;
        Request(Handle, LJ_ioPUT_DAC, ch, v);
        break;
      }
      case labjack::Buzzer: {
        const double v = static_cast<double>(pin.GetValue());
        if (v == lastValue_[n]) break;
        const std::optional<std::int64_t> tone = DeviceInteger(v, -1'000'000, 1'000'000);
        // A value that gives no tone is not remembered, so it is tried again in the next cycle and
        // hides no later change.
        if (!tone) break;
        lastValue_[n] = v;
        // The maker's mapping as it stands: 5 chooses channel 0, 0 a tone of 50.
        const std::int64_t k = *tone * 10;
        // A tone of 7, for example, gives k = 70 and is sent with channel 1.
        if (k == 50) Request(Handle, LJ_ioBUZZER, 0, 0.0);
        else Request(Handle, LJ_ioBUZZER, 1, static_cast<double>(k == 0 ? 50 : k));
        break;
      }
      default: break;
    }
  }
}

void TLJFlexiblePort::MachEsJetzt() {
  if (!Active()) return;
  for (std::size_t n = 0; n < Pins.size(); ++n) {
    TPin& pin = *Pins[n];
    if (!Usable(pin)) {
      // Disabled and reserved pins both read as 0 here, outputs included.
      pin.SetValue(0);
      continue;
    }
    const int function = FunctionOf(pin);
    if (function == labjack::DigitalIn) {
      pin.SetLogic(Result(Handle, LJ_ioGET_DIGITAL_BIT, Channel(n), pin.GetLogic() ? 1.0 : 0.0) > 0.5);
    } else if (function == labjack::AnalogIn) {
      // Has to reach the same decision as QueueRequests: the result is fetched by IO type and
      // channel, so asking for a single-ended result after a differential request would miss it.
      const bool diff = std::clamp(pin.Extra[kNegativeField], 0, u6_ ? 1 : 18) != 0;
      const double before = static_cast<double>(pin.GetValue());
      const double v = Result(Handle, diff ? LJ_ioGET_AIN_DIFF : LJ_ioGET_AIN, Channel(n), before);
      pin.SetValue(std::isfinite(v) ? v : before);
    }
  }
}

// Prepares each line for its function before the first cycle. The calls act at once, not through
// the queue, and ports B and T need no such setup.
void TLJFlexiblePort::SimStart() {
  TLJPort::SimStart();
  if (!Active() || letter_ == 'B' || letter_ == 'T') return;
  const bool outputsAreDigital = letter_ == 'C' || (u6_ && (letter_ == 'E' || letter_ == 'F'));
  for (std::size_t n = 0; n < Pins.size() && n < lastValue_.size(); ++n) {
    TPin& pin = *Pins[n];
    // On ports with purely digital lines an output direction settles the matter, whatever the
    // function field says. On the F and E lines of the U3 the function field decides.
    if (outputsAreDigital && pin.Direction != 0) pin.Extra[kFunctionField] = labjack::DigitalOut;
    // Lies outside the DAC and buzzer pin ranges, so the first cycle takes their values as
    // changed.
    lastValue_[n] = -99.0;
    lastLogic_[n] = pin.GetLogic();
    // A timer or counter owns this line, and the driver's own start has configured it.
    if (pin.Extra[labjack::kReservedField] != 0) continue;
    const int ch = Channel(n);
    switch (FunctionOf(pin)) {
      case labjack::DigitalIn:
      case labjack::DigitalOut: labjackud::ePut.Call(-1, Handle, LJ_ioPUT_ANALOG_ENABLE_BIT, ch, 0.0, 0); break;
      case labjack::AnalogIn: labjackud::ePut.Call(-1, Handle, LJ_ioPUT_ANALOG_ENABLE_BIT, ch, 1.0, 0); break;
      case labjack::DacOut:
        // A disabled DAC is switched off in the device itself, not merely left without new values.
        labjackud::ePut.Call(-1, Handle, LJ_ioPUT_DAC_ENABLE, ch, pin.Extra[kDisabledField] != 0 ? 0.0 : 1.0, 0);
        break;
      default: break;
    }
  }
}

// The base is built without ports, so none of the UE9's are created. Each letter then adds one
// port, in the order given.
TLabJackFlexible::TLabJackFlexible(bool u6, const char* letters) : TLabJack_UE9(TNoPorts{}), u6_(u6) {
  Address = "1";
  // Index 2 of the clock names, 48 MHz without divisor.
  ClockBase = 2;
  for (const char* l = letters; *l; ++l) {
    if (*l == 'T') {
      auto t = std::make_unique<TLabJack_UE9CounterTimerPort>(MaxTimers_());
      t->Name = "Timer/Counter";
      for (auto& pin : t->Pins) pin->Extra[kFunctionField] = labjack::TimerCounter;
      Ports.push_back(std::move(t));
    } else if (u6) {
      Ports.push_back(std::make_unique<TU6FlexiblePort>(*l));
    } else {
      Ports.push_back(std::make_unique<TU3FlexiblePort>(*l));
    }
  }
  RebuildPinList();
  UpdatePorts();
}

// T comes first because CounterTimerPort looks only at the first port. The U3 has a buzzer port,
// the U6 one for analog inputs in its place among the letters.
TLabJack_U3::TLabJack_U3() : TLabJackFlexible(false, "TBDCFE") { Name = "LabJack U3"; }
TLabJack_U6::TLabJack_U6() : TLabJackFlexible(true, "TDACFE") { Name = "LabJack U6"; }

TLJFlexiblePort* TLabJackFlexible::PortLetter(char letter) const {
  for (const auto& p : Ports) {
    auto* f = dynamic_cast<TLJFlexiblePort*>(p.get());
    if (f && f->Letter() == letter) return f;
  }
  return nullptr;
}

// Function and negative channel are plain numbers in a loaded record, so they are clamped here for
// each pin in addition to the UE9's settings.
void TLabJackFlexible::KeepSettingsInRange() {
  TLabJack_UE9::KeepSettingsInRange();
  PinOffset = std::clamp(PinOffset, 0, 15);
  for (const auto& p : Ports)
    for (auto& pin : p->Pins) {
      pin->Extra[kFunctionField] = std::clamp(pin->Extra[kFunctionField], 0, 5);
      pin->Extra[kNegativeField] = std::clamp(pin->Extra[kNegativeField], 0, 18);
    }
}

void TLabJackFlexible::SimStart() {
  if (!OpenDevice(u6_ ? LJ_dtU6 : LJ_dtU3)) {
    TIOInterface::SimStart();
    return;
  }
  // A divisor clock takes counter 0's line.
  if (ClockBase >= 3) Counter0 = false;
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chTIMER_COUNTER_PIN_OFFSET, PinOffset);
  if (Counter0) Request(Handle, LJ_ioPUT_COUNTER_ENABLE, 0, 1.0);
  if (Counter1) Request(Handle, LJ_ioPUT_COUNTER_ENABLE, 1, 1.0);
  for (int i = 0; i < Timers; ++i) Request(Handle, LJ_ioPUT_TIMER_MODE, i, Modes[static_cast<std::size_t>(i)]);
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chTIMER_CLOCK_DIVISOR, Divisor);
  // The library's codes for these bases start at 20, so index 2, 48 MHz, is sent as 22.
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chTIMER_CLOCK_BASE, ClockBase + 20);
  Request(Handle, LJ_ioPUT_CONFIG, LJ_chNUMBER_TIMERS_ENABLED, Timers);
  Request(Handle, LJ_ioPUT_DAC_ENABLE, 1, 1.0);
  labjackud::GoOne.Call(-1, Handle);

  TLJFlexiblePort* fio = PortLetter('F');
  TLJFlexiblePort* eio = PortLetter('E');
  // Either port may be absent, which the loop condition covers, and old marks go before new ones
  // are set.
  for (TLJFlexiblePort* p : {fio, eio})
    for (int n = 0; p && n < static_cast<int>(p->Pins.size()); ++n) p->SetPinReserved(n, false);
  timerPins_.fill(-1);
  counterPins_ = {-1, -1};
  for (int i = 0; i < Timers; ++i) timerPins_[static_cast<std::size_t>(i)] = PinOffset + i;
  const int counterLine = PinOffset + Timers;
  if (Counter0) counterPins_[0] = counterLine;
  if (Counter1) counterPins_[1] = Counter0 ? counterLine + 1 : counterLine;
  const auto mark = [&](int line) {
    if (line < 0 || line > 15) return;  // beyond EIO 7 there is no pin to mark
    if (TLJFlexiblePort* p = line < 8 ? fio : eio) p->SetPinReserved(line % 8, true);
  };
  for (int i = 0; i < Timers; ++i) mark(timerPins_[static_cast<std::size_t>(i)]);
  for (int c : counterPins_) mark(c);
  // The ports' own SimStart passes over reserved lines, so the marks have to be in place by now.
  TIOInterface::SimStart();
}

void TLabJackFlexible::SimStop() {
  // Only a device this run opened is switched off.
  if (Running && !libraryMissing_ && labjackud::Binding().Loaded()) {
    if (Counter0) labjackud::ePut.Call(-1, Handle, LJ_ioPUT_COUNTER_ENABLE, 0, 0.0, 0);
    if (Counter1) labjackud::ePut.Call(-1, Handle, LJ_ioPUT_COUNTER_ENABLE, 1, 0.0, 0);
    // With no timers enabled, their lines are released again.
    labjackud::ePut.Call(-1, Handle, LJ_ioPUT_CONFIG, LJ_chNUMBER_TIMERS_ENABLED, 0.0, 0);
  }
  // The base stop comes last, since the switching off above still depends on Running.
  TLabJack_UE9::SimStop();
}

// The U3 queues each value in every cycle; the U6 queues one only when it differs from the last
// value kept for that timer.
void TLabJackFlexible::QueueTimerValue(int i, double value) {
  if (!u6_) {
    TLabJack_UE9::QueueTimerValue(i, value);
    return;
  }
  double& last = timerValues_[static_cast<std::size_t>(std::clamp(i, 0, 3))];
  if (value == last) return;
  last = value;
  TLabJack_UE9::QueueTimerValue(i, value);
}

void TLabJackFlexible::CounterWasReset(int c) {
  // Mode 8 is the quadrature input. On the U3, resetting counter c also writes 0 to the timer of
  // the same number when it runs in that mode.
  if (!u6_ && Modes[static_cast<std::size_t>(c)] == 8) Request(Handle, LJ_ioPUT_TIMER_VALUE, c, 0.0);
}

void TLabJackFlexible::RegisterPinDialog() {
  // Copied into a local, so the callback captures the flag and no pointer to the driver.
  const bool u6 = u6_;
  SetPinPanelConfigure([u6](IPinPanel& panel) {
    if (panel.SelectedPin()) ConfigurePin(panel, *panel.SelectedPin(), u6);
  });
}

// A null mode means that the form has no mode row, as on the U6, and the negative channel is then
// blocked by the disabled check alone.
void TLabJackFlexible::UpdatePinDialog(TPropRow* mode, TPropRow& negative, TPropRow& disabled) {
  if (disabled.Checked()) {
    if (mode) mode->SetEnabled(false);
    negative.SetEnabled(false);
    return;
  }
  if (!mode) {
    negative.SetEnabled(true);
    return;
  }
  mode->SetEnabled(true);
  const bool analog = mode->ItemIndex() == labjack::AnalogIn;
  negative.SetEnabled(analog);
  // A digital line has no negative channel, so the row goes back to "Single ended".
  if (!analog) negative.SetItemIndex(0);
}

// The pin's class selects the form: mode and negative channel, direction, or just the disabled
// check. Each branch returns on cancel before it writes to the pin, so the shared lines at the end
// run after OK.
void TLabJackFlexible::ConfigurePin(IPinPanel& edit, TPin& pin, bool u6) {
  const std::unique_ptr<IPropertyDialog> fresh = NewPinDialog(pin);
  IPropertyDialog& dlg = *fresh;
  IPropertySink& sheet = dlg.Rows();
  bool disabled = pin.Extra[kDisabledField] != 0;
  const int cls = std::clamp(pin.Extra[kClassField], 0, 2);
  int function = std::clamp(pin.Extra[kFunctionField], 0, 2);
  int negative = std::clamp(pin.Extra[kNegativeField], 0, u6 ? 1 : 18);
  if (cls == labjack::FlexibleClass) {
    static const std::vector<std::string> modes{"Digital IN", "Digital OUT", "Analog. IN"};
    // The positions are the numbers DiffX1 decodes: 0 single ended, 1 to 16 the lines, 17 and 18
    // the two extra entries. Inserting a name would shift the meaning of stored pins.
    static const std::vector<std::string> u3Negative = [] {
      std::vector<std::string> n{"Single ended"};
      n.insert(n.end(), LineNames().begin(), LineNames().end());
      n.push_back("V ref");
      n.push_back("0 - 3.6");
      return n;
    }();
    static const std::vector<std::string> u6Negative{"Single ended", "Differential"};
    TPropRow* mode = u6 ? nullptr : sheet.AddCombo("Flexible mode", function, modes, 150);
    TPropRow* neg = sheet.AddCombo("Neg. Channel", negative, u6 ? u6Negative : u3Negative, 150);
    TPropRow* off = sheet.AddCheck(Translate("Kanal deaktivieren"), disabled);
    const auto update = [mode, neg, off] { UpdatePinDialog(mode, *neg, *off); };
    if (mode) mode->OnChange = update;
    off->OnChange = update;
    update();
    if (dlg.ShowModal() != mrOk) return;
    // The U6 form offers no mode, so the pin stays an analog input.
    if (u6) function = labjack::AnalogIn;
    pin.Extra[kFunctionField] = function;
    pin.Extra[kNegativeField] = function == labjack::AnalogIn ? negative : 0;
    pin.Direction = function == labjack::DigitalOut ? 1 : 0;
    pin.Mode3 = function != labjack::AnalogIn ? 1 : 0;
  } else if (cls == labjack::DigitalClass) {
    int direction = pin.Direction != 0 ? 1 : 0;
    static const std::vector<std::string> directions{Translate("Eingang"), Translate("Ausgang")};
    sheet.AddCombo(Translate("Richtung"), direction, directions, 150);
    sheet.AddCheck(Translate("Kanal deaktivieren"), disabled);
    if (dlg.ShowModal() != mrOk) return;
    pin.Direction = direction != 0 ? 1 : 0;
    // Works because the functions DigitalIn and DigitalOut have the same numbers as the
    // directions, 0 and 1.
    pin.Extra[kFunctionField] = pin.Direction;
  } else {
    sheet.AddCheck(Translate("Kanal deaktivieren"), disabled);
    if (dlg.ShowModal() != mrOk) return;
  }
  pin.Extra[kDisabledField] = disabled ? 1 : 0;
  edit.ShowPin(&pin);
}

// The list position is the offset itself, so choosing EIO1 stores 9.
void TLabJackFlexible::AddTimerRows() { AddTimerCounterRows(labjack::ClockBaseNames(), &LineNames()); }

void TLabJackFlexible::writeToStream(TStream& stream, TWriter& w) {
  TIOInterface::writeToStream(stream, w);
  w.WriteString(Address);
  WriteTimerSettings(w, true);
}

void TLabJackFlexible::readFromStream(TStream& stream, TReader& r) {
  // Goes past the UE9's reader, which picks the source of the address by StoredVersion. Here the
  // address string is read in every case, followed by the timer settings with the pin offset, as
  // writeToStream puts them.
  TIOInterface::readFromStream(stream, r);
  KeepOwnPins();
  Address = r.ReadString();
  ReadTimerSettings(r, true);
  // Runs after the pins and the settings are both in place, since it clamps fields of either.
  KeepSettingsInRange();
  RebuildPinList();
  UpdatePorts();
}
