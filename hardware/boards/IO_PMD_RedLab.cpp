/*
 * Connects the pins of the RedLab modules to the Universal Library: temperatures, voltages,
 * digital bits, a counter and analog outputs, plus the drivers that put these ports together.
 * RestorePins builds a port's pins and ends in ClampPins, which forces the settings into the range
 * the run step expects. The pin dialogs store their choices in the pin's direction and Extra
 * fields, and MachEsJetzt reads them from there. Each MachEsJetzt returns at once while the
 * library is not bound. Slow inputs are limited to one pass per second, while outputs remember the
 * last value and call the library only on a change.
 */
#include "hardware/boards/IO_PMD_RedLab.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_cbw32.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"

using namespace pmd;

namespace {

std::string PMDRedLabN(int n) { return std::to_string(n); }

// The option field of a temperature pin holds either this value or 0, and the temperature port
// hands it to TIn unchanged.
constexpr std::int32_t kFilterOption = 1024;
constexpr std::uint32_t kReadingInterval = 1000;

// The one-second gate of the temperature and voltage reads: a tick found below
// the stored one (the counter wrapped) starts the second again.
bool SecondPassed(std::uint32_t& stored) {
  const std::uint32_t now = Clock().TickCount();
  if (now < stored) stored = now;
  if (now - stored < kReadingInterval) return false;
  // The next second counts from this call, not from the planned moment, so a late call causes no
  // burst of catch-up reads. With 5000 stored, tick 5999 is refused; tick 6300 passes and the next
  // read is due at 7300.
  stored = now;
  return true;
}

void PrepareDialog(IPropertyDialog& dlg, const TPin& pin) {
  dlg.SetHelpContext(0);
  dlg.SetCaption(pin.Name);
  dlg.ShowPinBtn(false);
}

void DigitalDialog(TPin& pin) {
  const std::unique_ptr<IPropertyDialog> fresh = NewPropertyDialog();
  IPropertyDialog& dlg = *fresh;
  PrepareDialog(dlg, pin);
  int direction = pin.Direction == 1 ? 1 : 0;
  dlg.Rows().AddCombo(Translate("Richtung"), direction, {Translate("Eingang"), Translate("Ausgang")}, 120);
  // Cancel leaves the pin as it was. This changes only the pin; TPMD_Temp::Apply directs the
  // module's bits through SetConfig.
  if (dlg.ShowModal() == mrOk) pin.Direction = direction == 1 ? 1 : 0;
}

void TemperatureDialog(TPin& pin) {
  const std::unique_ptr<IPropertyDialog> fresh = NewPropertyDialog();
  IPropertyDialog& dlg = *fresh;
  PrepareDialog(dlg, pin);
  // The unit is used as the combo index, so a stored value outside 0 to 2 is pulled in before the
  // row is built.
  int unit = std::clamp<int>(pin.Extra[kRangeField], 0, 2);
  bool filter = pin.Extra[kOptionField] == kFilterOption;
  dlg.Rows().AddCombo(Translate("Einheit"), unit, {"Celsius", "Fahrenheit", "Kelvin"}, 120);
  dlg.Rows().AddCheck(Translate("Filter"), filter);
  if (dlg.ShowModal() != mrOk) return;
  pin.Extra[kRangeField] = std::clamp(unit, 0, 2);
  pin.Extra[kOptionField] = filter ? kFilterOption : 0;
}

}  // namespace

// ---- temperatures ----

TPMD_Temp_Temp::TPMD_Temp_Temp(int thermocouples, int coldJunctions) : thermo_(thermocouples), cold_(coldJunctions) {
  RestorePins();
}

void TPMD_Temp_Temp::RestorePins() {
  const std::string word = Translate("Temperatur");
  Name = word;
  ClearPins();
  for (int i = 0; i < thermo_; ++i) AddPin(word + " " + PMDRedLabN(i), "T" + PMDRedLabN(i), -10000, 10000, true);
  for (int i = 0; i < cold_; ++i) {
    // A single cold junction is named just CJC; with two they become CJC0 and CJC1.
    const std::string n = cold_ > 1 ? PMDRedLabN(i) : std::string();
    AddPin(word + " CJC" + n, "CJC" + n, -10000, 10000, true);
  }
  SetIsInput(true);
  ClampPins();
}

// Mode3 decides which dialog PinDialog opens. An option other than the filter value falls back to
// 0, so TIn gets one of the two known values.
void TPMD_Temp_Temp::ClampPins() {
  for (auto& p : Pins) {
    p->Mode3 = Temperature;
    p->Analog = true;
    p->Extra[kRangeField] = std::clamp<std::int32_t>(p->Extra[kRangeField], 0, 2);
    if (p->Extra[kOptionField] != kFilterOption) p->Extra[kOptionField] = 0;
  }
}

void TPMD_Temp_Temp::readFromStream(TStream& stream, TReader& reader) {
  TPMD1008Port::readFromStream(stream, reader);
  // The kind is set again after the read, so whatever the record held, these pins still open the
  // temperature dialog.
  for (auto& p : Pins) p->Mode3 = Temperature;
}

void TPMD_Temp_Temp::SimStart() {
  TPMD1008Port::SimStart();
  // Starting the gate here puts the first reading about a second after the simulation starts.
  tick_ = Clock().TickCount();
}

void TPMD_Temp_Temp::MachEsJetzt() {
  // The binding is tested first, so an unbound library does not use up the second.
  if (!cbw::Bound() || !SecondPassed(tick_)) return;
  const int n = static_cast<int>(Pins.size());
  for (int i = 0; i < n; ++i) {
    // The cold junctions are the last pins and are read from channel 128 upwards. With 8
    // thermocouples and 2 cold junctions n is 10: pins 0 to 7 keep their index, pin 8 gives 8 + 2
    // - 10 + 128 = 128 and pin 9 gives 129.
    const int channel = i <= n - cold_ - 1 ? i : i + cold_ - n + 128;
    TPin& pin = *Pins[static_cast<std::size_t>(i)];
    float t = 0;
    cbw::TIn.Call(0, Board(), channel, pin.Extra[kRangeField], &t, pin.Extra[kOptionField]);
    pin.SetValue(t);
  }
}

// ---- voltages ----

TPMD_Temp_AIN::TPMD_Temp_AIN() { RestorePins(); }

void TPMD_Temp_AIN::RestorePins() {
  Name = Translate("Analog");
  ClearPins();
  for (int i = 0; i < 4; ++i) AddPin(Translate("Spannung") + " " + PMDRedLabN(i), "V" + PMDRedLabN(i), -10, 10, true);
  SetIsInput(true);
  ClampPins();
}

void TPMD_Temp_AIN::ClampPins() {
  for (auto& p : Pins) {
    p->Mode3 = pmd::Analog;
    p->Analog = true;
    p->RawMin = 0;
    p->RawMax = 65535;
  }
}

void TPMD_Temp_AIN::SimStart() {
  TPMD1008Port::SimStart();
  tick_ = Clock().TickCount();
}

void TPMD_Temp_AIN::MachEsJetzt() {
  if (!cbw::Bound() || !SecondPassed(tick_)) return;
  for (std::size_t i = 0; i < Pins.size(); ++i) {
    float v = 0;
    cbw::VIn.Call(0, Board(), static_cast<std::int32_t>(i), 0, &v, 0);
    Pins[i]->SetValue(v);
  }
}

// ---- digital bits ----

TPMD_Temp_PortA::TPMD_Temp_PortA(std::string caption, std::string shortName)
    : caption_(std::move(caption)), short_(std::move(shortName)) {
  RestorePins();
}

TPMD_DIOPort::TPMD_DIOPort() : TPMD_Temp_PortA(Translate("Digital"), "DIO") {}

void TPMD_Temp_PortA::RestorePins() {
  Name = caption_;
  ClearPins();
  for (int i = 0; i < 8; ++i) AddPin("Digital IO" + PMDRedLabN(i), short_ + PMDRedLabN(i), 0, 5.0L, true).Direction = 0;
  IsInput = true;
  memo_ = {};
  ClampPins();
}

void TPMD_Temp_PortA::MachEsJetzt() {
  if (!cbw::Bound()) return;
  // The smaller count keeps the index inside memo_ even if the pin list has a different length.
  const std::size_t n = std::min(Pins.size(), memo_.size());
  for (std::size_t bit = 0; bit < n; ++bit) {
    TPin& pin = *Pins[bit];
    // Direction is tested per bit on every pass, so inputs and outputs can be mixed freely on the
    // port.
    if (pin.Direction == 1) {
      const bool level = pin.GetLogic();
      if (level == memo_[bit]) continue;
      memo_[bit] = level;
      cbw::DBitOut.Call(0, Board(), cbw::AuxPort, static_cast<std::int32_t>(bit),
                        static_cast<cbw::Word>(level ? 1 : 0));
    } else {
      cbw::Word v = 0;
      cbw::DBitIn.Call(0, Board(), cbw::AuxPort, static_cast<std::int32_t>(bit), &v);
      pin.SetLogic(v != 0);
    }
  }
  // One wait covers the whole pass instead of one per bit.
  Wait();
}

// ---- counter of the TEMP/TC-AI ----

TPMD_Temp_Counter::TPMD_Temp_Counter() { RestorePins(); }

void TPMD_Temp_Counter::RestorePins() {
  Name = "Counter";
  ClearPins();
  AddPin("Counter value", "CNT", 0, 4294967295.0L, false);
  AddPin("Counter reset", "|RST", 0, 5.0L, false);
  memo_ = false;
  ClampPins();
}

void TPMD_Temp_Counter::ClampPins() {
  // Both pins must exist here; RestorePins adds them before it calls this. The directions are
  // fixed: the count is an input, the reset an output.
  Pins[0]->Direction = 0;
  Pins[1]->Direction = 1;
}

void TPMD_Temp_Counter::MachEsJetzt() {
  if (!cbw::Bound()) return;
  const bool level = Pins[1]->GetLogic();
  if (level != memo_) {
    memo_ = level;
    // Only the change from high to low loads 0 into the counter. Going high just updates the
    // memory, and a reset held low does not clear again, so counting continues.
    if (!level) cbw::CLoad32.Call(0, Board(), 1, 0u);
  }
  std::uint32_t count = 0;
  cbw::CIn32.Call(0, Board(), 1, &count);
  Pins[0]->SetValue(static_cast<Extended>(count));
  Wait();
}

// ---- outputs of the PMD-31xx ----

TPMD_UOutPort::TPMD_UOutPort() { RestorePins(); }

void TPMD_UOutPort::RestorePins() {
  Name = Translate("Analog");
  ClearPins();
  for (int i = 0; i < 16; ++i) AddPin(Translate("Kanal") + " " + PMDRedLabN(i), "CH" + PMDRedLabN(i), 0, 10, true);
  SetIsInput(false);
  memo_ = {};
  ClampPins();
}

void TPMD_UOutPort::ClampPins() {
  for (auto& p : Pins) {
    p->Mode3 = pmd::Analog;
    p->Analog = true;
    p->Extra[kOptionField] = std::clamp<std::int32_t>(p->Extra[kOptionField], 0, 2);
  }
}

// The mode is the index chosen in the 31xx pin dialog. The -1 for any other mode makes MachEsJetzt
// skip the output.
std::int32_t TPMD_UOutPort::RangeCode(std::int32_t mode) {
  switch (mode) {
    case 0: return 100;
    case 1: return 1;
    case 2: return 204;
    default: return -1;
  }
}

// The limits must match the dialog's choices and RangeCode: mode 1 gives -10 to 10, mode 2 gives 0
// to 20, in mA.
void TPMD_UOutPort::SetLimits(TPin& pin) {
  switch (pin.Extra[kOptionField]) {
    case 0:
      pin.Low = 0;
      pin.High = 10;
      break;
    case 1:
      pin.Low = -10;
      pin.High = 10;
      break;
    case 2:
      pin.Low = 0;
      pin.High = 20;
      break;
    default: break;
  }
}

void TPMD_UOutPort::MachEsJetzt() {
  if (!cbw::Bound()) return;
  const std::size_t n = std::min(Pins.size(), memo_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const TPin& pin = *Pins[i];
    const Extended v = pin.GetValue();
    if (v == memo_[i]) continue;
    memo_[i] = v;
    const std::int32_t code = RangeCode(pin.Extra[kOptionField]);
    if (code < 0) continue;
    cbw::Word raw = 0;
    // The conversion and the output call must use the same range code, because the raw word only
    // has meaning within that range.
    cbw::FromEngUnits.Call(0, Board(), code, ToFloat(v), &raw);
    cbw::AOut.Call(0, Board(), static_cast<std::int32_t>(i), code, raw);
    Wait();
    // The circuit keeps running during the wait, so the simulation may have been stopped
    // meanwhile; the remaining channels are then not written.
    if (!Running) return;
  }
}

// ---- drivers ----

TPMD_Temp::TPMD_Temp(std::string caption) : TPMDModule(std::move(caption)) {
  Ports.push_back(std::make_unique<TPMD_Temp_Temp>());
  Ports.push_back(std::make_unique<TPMD_Temp_PortA>());
  // Naming the base class skips the UpdatePorts and SetConfig steps of TPMD_Temp::Apply during
  // construction.
  TPMDModule::Apply();
}

// Finds the first port of this type, including the TPMD_DIOPort derived from it, wherever it
// stands in the list; null if there is none.
TPMD_Temp_PortA* TPMD_Temp::DigitalPort() const {
  for (const auto& p : Ports)
    if (auto* d = dynamic_cast<TPMD_Temp_PortA*>(p.get())) return d;
  return nullptr;
}

void TPMD_Temp::Apply() {
  UpdatePorts();
  if (TPMD_Temp_PortA* d = DigitalPort()) d->SetConfig();
  TPMDModule::Apply();
}

void TPMD_Temp::PinDialog(TPin& pin) {
  switch (pin.Mode3) {
    case Digital: DigitalDialog(pin); break;
    case Temperature: TemperatureDialog(pin); break;
    default: {
      const std::unique_ptr<IPropertyDialog> fresh = NewPropertyDialog();
      IPropertyDialog& dlg = *fresh;
      PrepareDialog(dlg, pin);
      // The voltage pins have nothing to set here, so the dialog only shows this notice.
      dlg.Rows().AddCaption("To be configured with InstaCal!");
      dlg.ShowModal();
      break;
    }
  }
}

TPMD_RLTempAI::TPMD_RLTempAI() : TPMD_Temp("RL TEMP/TC-AI") {
  // The base constructor has already added its own two ports; they are dropped before this
  // module's four go in.
  FreePorts();
  Ports.push_back(std::make_unique<TPMD_Temp_Temp4>());
  Ports.push_back(std::make_unique<TPMD_Temp_AIN>());
  Ports.push_back(std::make_unique<TPMD_Temp_PortA>());
  Ports.push_back(std::make_unique<TPMD_Temp_Counter>());
  TPMDModule::Apply();
}

TPMD_31xx::TPMD_31xx() : TPMD_Temp("RedLab PMD 31xx") {
  // As in TPMD_RLTempAI, the ports from the base constructor must go first, or they would stay in
  // front of these.
  FreePorts();
  Ports.push_back(std::make_unique<TPMDCounterControlPort>());
  Ports.push_back(std::make_unique<TPMDCounterPort>());
  Ports.push_back(std::make_unique<TPMD_UOutPort>());
  Ports.push_back(std::make_unique<TPMD_DIOPort>());
  TPMDModule::Apply();
}

void TPMD_31xx::PinDialog(TPin& pin) {
  if (pin.Mode3 == Digital) {
    DigitalDialog(pin);
    return;
  }
  if (pin.Mode3 != pmd::Analog) return;
  const std::unique_ptr<IPropertyDialog> fresh = NewPropertyDialog();
  IPropertyDialog& dlg = *fresh;
  PrepareDialog(dlg, pin);
  int mode = std::clamp<int>(pin.Extra[kOptionField], 0, 2);
  dlg.Rows().AddCombo(Translate("Bereich") + " ( InstaCal )", mode, {"0...10V", "+/- 10V", "0...20 mA"}, 120);
  if (dlg.ShowModal() == mrOk) pin.Extra[kOptionField] = std::clamp(mode, 0, 2);
  // Runs after Cancel too, which merely derives the limits again from the unchanged mode.
  TPMD_UOutPort::SetLimits(pin);
}
