/*
 * Drives PMD boards through the cbw library: a module owns a list of ports, and a port turns pin
 * values into library calls or readings back into pin values. In a run, the module's MachEsJetzt
 * hands RunPorts a fixed order of port indexes, and a port waits after its board calls and gives
 * up once Running is false. Settings travel from dialog rows or a stream into the module, and the
 * virtual Apply then rebuilds pins and sends directions and input mode to the board. Ports are
 * addressed by position, so the order in which a constructor adds them is part of the design.
 */
#include "hardware/boards/IO_PMD.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/ByteSequence.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_cbw32.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/boards/PinDialog.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

using namespace pmd;

namespace pmd {

// Each entry holds the text, the span in volts and the library's range code. Pins keep an index
// into this table rather than the code, so reordering the entries would change what an existing
// pin setting selects.
const std::vector<TRange>& DiffRanges() {
  static const std::vector<TRange> r{{"+/- 20.0 V", 20, 15},   {"+/- 10.0 V", 10, 1},   {"+/- 5.00 V", 5, 0},
                                     {"+/- 4.00 V", 4, 16},    {"+/- 2.50 V", 2.5L, 2}, {"+/- 2.00 V", 2, 14},
                                     {"+/- 1.25 V", 1.25L, 3}, {"+/- 1.00 V", 1, 4}};
  return r;
}

// The shorter table for ports with eight fixed inputs. Here index 0 is +/- 10 V, while the same
// range is index 1 in DiffRanges, so an index is only meaningful together with its own table.
const std::vector<TRange>& Ranges1608() {
  static const std::vector<TRange> r{{"+/- 10 V", 10, 1}, {"+/- 5 V", 5, 0}, {"+/- 2 V", 2, 14}, {"+/- 1 V", 1, 4}};
  return r;
}

// Finite values beyond the float range are clamped first, because converting them directly is
// undefined in C++: 1e300 becomes FLT_MAX. NaN and infinities bypass the clamp and keep their
// meaning.
float ToFloat(Extended x) {
  if (std::isnan(x) || std::isinf(x)) return static_cast<float>(x);
  return static_cast<float>(std::clamp<Extended>(x, -FLT_MAX, FLT_MAX));
}

}  // namespace pmd

namespace {

std::string N(int n) { return std::to_string(n); }

std::vector<std::string> DirectionTexts() { return {Translate("Eingang"), Translate("Ausgang")}; }

std::vector<std::string> RangeTexts(const std::vector<TRange>& ranges) {
  std::vector<std::string> t;
  for (const TRange& r : ranges) t.emplace_back(r.Text);
  return t;
}

TPin& DigitalPin(TIOPort& port, const std::string& name, const std::string& shortName) {
  return port.AddPin(name, shortName, 0, 5.0L, false);
}

// A pin's range row; on OK the limits become the range.
void RangeDialog(TPin& pin, const std::vector<TRange>& ranges) {
  // The pin is changed only after OK. The index is clamped before the combo gets it and again
  // before it subscripts the table. With DiffRanges, choosing index 2 stores 2 and sets the limits
  // to -5 and 5.
  const std::unique_ptr<IPropertyDialog> fresh = NewPinDialog(pin);
  IPropertyDialog& dlg = *fresh;
  int index = std::clamp<int>(pin.Extra[kRangeField], 0, static_cast<int>(ranges.size()) - 1);
  dlg.Rows().AddCombo(Translate("Bereich"), index, RangeTexts(ranges), 100);
  if (dlg.ShowModal() != mrOk) return;
  index = std::clamp(index, 0, static_cast<int>(ranges.size()) - 1);
  pin.Extra[kRangeField] = index;
  pin.Low = -ranges[static_cast<std::size_t>(index)].Span;
  pin.High = ranges[static_cast<std::size_t>(index)].Span;
}

// Any stored direction other than 1 counts as input, both when the row is filled and when it is
// taken back, so the pin ends up with exactly 0 or 1.
void DirectionDialog(TPin& pin, int width) {
  const std::unique_ptr<IPropertyDialog> fresh = NewPinDialog(pin);
  IPropertyDialog& dlg = *fresh;
  int direction = pin.Direction == 1 ? 1 : 0;
  dlg.Rows().AddCombo(Translate("Richtung"), direction, DirectionTexts(), width);
  if (dlg.ShowModal() == mrOk) pin.Direction = direction == 1 ? 1 : 0;
}

// One flag for all TPMD1008 objects, not one per board: while one of them is inside its cycle, a
// cycle started on another returns at once instead of queueing. The 1208 models override
// MachEsJetzt and do not consult it.
bool gBusy1008 = false;

}  // namespace

// ---- analog inputs ----

TPMDAnalogIn::TPMDAnalogIn(TConvert convert, bool fixedEight) : convert_(convert), fixedEight_(fixedEight) {
  Name = ByLanguage("Analog IN", "Analogue IN", "Analogique IN");
  SetIsInput(true);
  MakePins(false);
}

const std::vector<TRange>& TPMDAnalogIn::Ranges() const { return fixedEight_ ? Ranges1608() : DiffRanges(); }

// Discards the existing pins with their settings and builds 4 differential or 8 single inputs. A
// port with eight fixed inputs ignores the differential request. The default range index differs
// by table (0 or 1) but means +/- 10 V in both, matching the limits given to the pin.
void TPMDAnalogIn::MakePins(bool differential) {
  differential_ = differential && !fixedEight_;
  ClearPins();
  const int n = differential_ ? 4 : 8;
  for (int i = 0; i < n; ++i) {
    TPin& p = AddPin(Name + N(i), "CH" + N(i), -10, 10, differential_ || fixedEight_);
    p.RawMin = 0;
    // Full scale of a 16-bit reading for the fixed-eight port, of a 12-bit reading otherwise.
    p.RawMax = fixedEight_ ? 65535 : 4095;
    p.Direction = 0;
    p.Mode1 = differential_ ? 1 : 0;
    p.Mode3 = Analog;
    p.Extra[kRangeField] = fixedEight_ ? 0 : 1;
  }
}

// Returns early when mode and pin count already fit. Apply runs at every start and after every
// dialog, and rebuilding each time would reset the ranges chosen for the pins.
void TPMDAnalogIn::SetDiffInputs(bool differential) {
  const bool diff = differential && !fixedEight_;
  if (Pins.size() == (diff ? 4u : 8u) && differential_ == diff) return;
  MakePins(diff);
}

void TPMDAnalogIn::RestorePins() { MakePins(differential_); }

std::size_t TPMDAnalogIn::ExpectedPins() const { return differential_ ? 4 : 8; }

// Brings pins read from a stream back under the port's rules: only the range index is kept,
// clamped to the table, and everything else here is derived from the port. On a fixed-eight port
// an index of 9 becomes 3, giving limits of -1 and 1.
void TPMDAnalogIn::ClampPins() {
  const int top = static_cast<int>(Ranges().size()) - 1;
  for (auto& p : Pins) {
    p->Extra[kRangeField] = std::clamp<std::int32_t>(p->Extra[kRangeField], 0, top);
    p->Mode1 = differential_ ? 1 : 0;
    p->Analog = differential_ || fixedEight_;
    p->RawMin = 0;
    p->RawMax = fixedEight_ ? 65535 : 4095;
    p->Direction = 0;
    if (p->Analog) {
      const Extended span = Ranges()[static_cast<std::size_t>(p->Extra[kRangeField])].Span;
      p->Low = -span;
      p->High = span;
    } else {
      p->Low = -10;
      p->High = 10;
    }
  }
}

// Single-ended pins have no selectable range and use code 1, which is +/- 10 V in both tables.
// Otherwise the pin's index is translated: index 2 in differential mode gives code 0, the +/- 5 V
// range.
std::int32_t TPMDAnalogIn::Gain(const TPin& pin) const {
  if (!fixedEight_ && pin.Mode1 != 1) return 1;
  const int index = std::clamp<int>(pin.Extra[kRangeField], 0, static_cast<int>(Ranges().size()) - 1);
  return Ranges()[static_cast<std::size_t>(index)].Gain;
}

void TPMDAnalogIn::MachEsJetzt() {
  if (!cbw::Bound()) return;
  for (std::size_t i = 0; i < Pins.size(); ++i) {
    TPin& pin = *Pins[i];
    const std::int32_t gain = Gain(pin);
    cbw::Word raw = 0;
    cbw::AIn.Call(0, Board(), static_cast<std::int32_t>(i), gain, &raw);
    // Either the library converts the reading to volts, using the same range code as the
    // acquisition, or the pin scales the raw word itself. Using a different code for the
    // conversion would give wrong volts.
    if (convert_ == TConvert::Library) {
      float volts = 0;
      cbw::ToEngUnits.Call(0, Board(), gain, raw, &volts);
      pin.SetValue(volts);
      pin.UpdateTime = QueryPerformanceCounter();
    } else {
      pin.SetRaw(raw);
    }
    Wait();
    // The run can end during the wait, so the remaining channels must not be touched afterwards.
    if (!Running) return;
  }
}

// ---- analog outputs ----

TPMDAnalogOut::TPMDAnalogOut(bool library, std::int32_t rangeCode) : library_(library), code_(rangeCode) {
  RestorePins();
}

// Two outputs of 0 to 5 V with raw codes 0 to 1023, a 10-bit scale.
void TPMDAnalogOut::RestorePins() {
  Name = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
  ClearPins();
  for (int i = 0; i < 2; ++i) {
    TPin& p = DigitalPin(*this, Name + N(i), "DA" + N(i));
    p.RawMin = 0;
    p.RawMax = 1023;
  }
  SetIsInput(false);
}

void TPMDAnalogOut::MachEsJetzt() {
  if (!cbw::Bound()) return;
  for (std::size_t i = 0; i < Pins.size(); ++i) {
    const TPin& pin = *Pins[i];
    cbw::Word raw = 0;
    // With library_ set, the pin value goes to the library as volts and comes back as a code for
    // this range; without it the pin supplies the raw code. ToFloat keeps an oversized pin value
    // from making the narrowing undefined.
    if (library_) cbw::FromEngUnits.Call(0, Board(), code_, ToFloat(pin.GetValue()), &raw);
    else raw = static_cast<cbw::Word>(pin.GetRaw());
    cbw::AOut.Call(0, Board(), static_cast<std::int32_t>(i), code_, raw);
    Wait();
    if (!Running) return;
  }
}

// ---- ports A, B and C ----

TPMDBytePort::TPMDBytePort(char letter, std::int32_t code, bool nibbles)
    : letter_(letter), code_(code), nibbles_(nibbles) {
  RestorePins();
}

void TPMDBytePort::RestorePins() {
  Name = std::string("Digital Port ") + letter_;
  // Has to be read before ClearPins empties the list: a port without pins is new and starts as
  // input, while a rebuilt one keeps its direction.
  const bool input = Pins.empty() || IsInput;
  ClearPins();
  for (int i = 0; i < 8; ++i) DigitalPin(*this, std::string("Digital ") + letter_ + N(i), letter_ + N(i));
  SetIsInput(input);
}

void TPMDBytePort::SetDirection(bool output) { SetIsInput(!output); }

// A port split into nibbles occupies two library ports, code_ for the low half and code_ + 1 for
// the high half, and both get the same direction. There is no check for a bound library here; the
// callers make it first.
void TPMDBytePort::Configure() const {
  const std::int32_t dir = IsInput ? cbw::DigitalIn : cbw::DigitalOut;
  cbw::DConfigPort.Call(0, Board(), code_, dir);
  if (nibbles_) cbw::DConfigPort.Call(0, Board(), code_ + 1, dir);
}

void TPMDBytePort::SimStart() {
  TPMD1008Port::SimStart();
  // Beyond every byte and nibble: the first cycle of every start writes an output
  // port, whatever an earlier run as input left here.
  last_ = kNeverWritten;
  lastHigh_ = kNeverWritten;
}

void TPMDBytePort::MachEsJetzt() {
  if (!cbw::Bound()) return;
  if (IsInput) {
    cbw::Word word = 0;
    if (nibbles_) {
      cbw::Word high = 0;
      cbw::DIn.Call(0, Board(), code_ + 1, &high);
      cbw::DIn.Call(0, Board(), code_, &word);
      // Only four bits of each half count: a high half of 0xA and a low half of 0x5 give 0xA5.
      word = static_cast<cbw::Word>(((high & 0x0F) << 4) | (word & 0x0F));
    } else {
      cbw::DIn.Call(0, Board(), code_, &word);
    }
    SetPortWord(static_cast<std::uint16_t>(word & 0xFF));
    return;
  }
  // Outputs are written only when they differ from the last value sent, which saves a board call
  // and a wait per unchanged cycle. last_ holds the whole byte for an undivided port but only the
  // low nibble for a split one.
  const std::uint16_t word = GetPortWord() & 0xFF;
  if (!nibbles_) {
    if (word == last_) return;
    last_ = word;
    cbw::DOut.Call(0, Board(), code_, word);
    Wait();
    return;
  }
  // The halves are compared and sent separately: going from 0xA5 to 0xA7 writes only the low
  // nibble, 7.
  const std::uint16_t high = word >> 4, low = word & 0x0F;
  if (high != lastHigh_) {
    lastHigh_ = high;
    cbw::DOut.Call(0, Board(), code_ + 1, high);
    Wait();
    if (!Running) return;
  }
  if (low != last_) {
    last_ = low;
    cbw::DOut.Call(0, Board(), code_, low);
    Wait();
  }
}

// ---- control and counter ----

TPMDControl::TPMDControl(bool digitalKind) : kind_(digitalKind) { RestorePins(); }

void TPMDControl::RestorePins() {
  Name = ByLanguage("Steuerung", "Control", "Commande");
  ClearPins();
  DigitalPin(*this, "Reset counter", "/RES").Mode3 = kind_ ? Digital : Analog;
  SetIsInput(false);
}

// Starting as already active means a reset line that is low from the beginning does not clear the
// counter. It must first go high and then low.
void TPMDControl::SimStart() {
  TPMD1008Port::SimStart();
  active_ = true;
}

// The reset input is active low and acts on the edge: the change from high to low loads 0 once,
// and holding the line low does nothing more. The rising edge is only remembered.
void TPMDControl::MachEsJetzt() {
  if (!cbw::Bound() || Pins.empty()) return;
  const bool active = !Pins[0]->GetLogic();
  if (active == active_) return;
  active_ = active;
  if (!active) return;
  cbw::CLoad32.Call(0, Board(), 1, 0u);
  Wait();
}

TPMDCounter::TPMDCounter() { RestorePins(); }

void TPMDCounter::RestorePins() {
  Name = ByLanguage("Zähler", "Counter", "Compteur");
  ClearPins();
  AddPin(ByLanguage("Zählerstand", "Count", "Compteur"), "CNT", 0, 0, false);
  SetIsInput(true);
}

void TPMDCounter::MachEsJetzt() {
  if (!cbw::Bound() || Pins.empty()) return;
  std::uint32_t count = 0;
  cbw::CIn32.Call(0, Board(), 1, &count);
  // The count is unsigned and goes to the pin unscaled, so values above 2147483647 stay positive.
  Pins[0]->SetValue(static_cast<Extended>(count));
  Pins[0]->UpdateTime = QueryPerformanceCounter();
  Wait();
}

// ---- single bits ----

TPMDBitPort::TPMDBitPort(TKind kind) : kind_(kind) { RestorePins(); }

// Builds four pins for whichever role kind_ gives the port. Only the In role makes it an input
// port; the direction pins are outputs of the simulation because their levels steer the board.
void TPMDBitPort::RestorePins() {
  ClearPins();
  const bool german = LanguageColumn() == 0;
  switch (kind_) {
    case TKind::In:
      Name = "Digital IN DI0..DI3";
      for (int i = 0; i < 4; ++i) DigitalPin(*this, "Digital IN" + N(i), "DI" + N(i));
      break;
    case TKind::Out:
      Name = "Digital OUT DO0..DO3";
      for (int i = 0; i < 4; ++i) DigitalPin(*this, "Digital OUT" + N(i), "DO" + N(i));
      break;
    case TKind::Direction:
      Name = ByLanguage("Richtung DR0..DR3 (Low=Ausgang)", "Direction DR0..DR3 (Low=Output)",
                        "Direction DR0..DR3 (Bas=Sortie)");
      for (int i = 0; i < 4; ++i) DigitalPin(*this, (german ? "Richtung DR" : "Direction DR") + N(i), "DR" + N(i));
      break;
  }
  SetIsInput(kind_ == TKind::In);
}

void TPMDBitPort::MachEsJetzt() {
  if (!cbw::Bound()) return;
  // At most four bits are handled, even if the pin list is longer.
  const int n = static_cast<int>(std::min<std::size_t>(Pins.size(), 4));
  switch (kind_) {
    case TKind::In: {
      // One time stamp is taken before the loop, so all the bits of a cycle carry the same time
      // although waits lie between their readings.
      const std::int64_t now = QueryPerformanceCounter();
      for (int bit = 0; bit < n; ++bit) {
        cbw::Word v = 0;
        cbw::DBitIn.Call(0, Board(), cbw::AuxPort, bit, &v);
        TPin& pin = *Pins[static_cast<std::size_t>(bit)];
        pin.SetValue(v == 1 ? 5.0L : 0.0L);
        pin.UpdateTime = now;
        Wait();
        if (!Running) return;
      }
      break;
    }
    case TKind::Out:
      for (int bit = 0; bit < n; ++bit) {
        cbw::DBitOut.Call(0, Board(), cbw::AuxPort, bit,
                          static_cast<cbw::Word>(Pins[static_cast<std::size_t>(bit)]->GetLogic() ? 1 : 0));
        Wait();
        if (!Running) return;
      }
      break;
    // The levels of DR0..DR3 are gathered into a mask in which 1 means input and 0 output. With
    // only DR0 high the mask is 0001: bit 0 becomes an input, bits 1 to 3 outputs. An unchanged
    // mask ends the cycle without a board call, and otherwise only bits whose direction differs
    // are configured.
    case TKind::Direction: {
      std::uint8_t mask = 0;
      for (int bit = 0; bit < n; ++bit)
        if (Pins[static_cast<std::size_t>(bit)]->GetLogic()) mask = static_cast<std::uint8_t>(mask | (1u << bit));
      if (mask == mask_) return;
      mask_ = mask;
      for (int bit = 0; bit < n; ++bit) {
        const std::uint8_t input = (mask >> bit) & 1;
        if (input == direction_[static_cast<std::size_t>(bit)]) continue;
        direction_[static_cast<std::size_t>(bit)] = input;
        cbw::DConfigBit.Call(0, Board(), cbw::AuxPort, bit, input ? cbw::DigitalIn : cbw::DigitalOut);
        Wait();
        if (!Running) return;
      }
      break;
    }
  }
}

// ---- PMD-1608 digital bits ----

TPMD1608_DPort::TPMD1608_DPort(const std::string& caption, const std::string& name, const std::string& shortName)
    : caption_(caption), name_(name), short_(shortName) {
  RestorePins();
}

// Eight pins that each carry their own direction, all starting as inputs. The direction of the
// port as a whole does not decide what a bit does; Direction in the pin does.
void TPMD1608_DPort::RestorePins() {
  Name = caption_;
  ClearPins();
  for (int i = 0; i < 8; ++i) {
    TPin& p = AddPin(name_ + N(i), short_ + N(i), 0, 5.0L, true);
    p.Mode3 = Digital;
    p.Direction = 0;
  }
  IsInput = true;
}

// Applied after reading a stream: a direction other than 1 falls back to input, and the two kind
// markers the pin dialog tests are set again.
void TPMDDirectedBits::ClampPins() {
  for (auto& p : Pins) {
    p->Direction = p->Direction == 1 ? 1 : 0;
    p->Mode3 = Digital;
    p->Analog = true;
  }
}

// Sends each pin's direction to the board. It tests for the library itself, since TPMD1608::Apply
// calls it unconditionally.
void TPMDDirectedBits::SetConfig() const {
  if (!cbw::Bound()) return;
  for (std::size_t bit = 0; bit < Pins.size(); ++bit)
    cbw::DConfigBit.Call(0, Board(), cbw::AuxPort, static_cast<std::int32_t>(bit),
                         Pins[bit]->Direction == 1 ? cbw::DigitalOut : cbw::DigitalIn);
}

// Each bit is written or read according to its pin's direction. Outputs are sent in every cycle,
// without the comparison with the last value that TPMDBytePort makes.
void TPMD1608_DPort::MachEsJetzt() {
  if (!cbw::Bound()) return;
  for (std::size_t bit = 0; bit < Pins.size(); ++bit) {
    TPin& pin = *Pins[bit];
    if (pin.Direction == 1) {
      cbw::DBitOut.Call(0, Board(), cbw::AuxPort, static_cast<std::int32_t>(bit),
                        static_cast<cbw::Word>(pin.GetLogic() ? 1 : 0));
    } else {
      cbw::Word v = 0;
      cbw::DBitIn.Call(0, Board(), cbw::AuxPort, static_cast<std::int32_t>(bit), &v);
      pin.SetLogic(v != 0);
      pin.UpdateTime = QueryPerformanceCounter();
    }
    Wait();
    if (!Running) return;
  }
}

// ---- the module base ----

TPMDModule::TPMDModule(std::string caption) : TDeviceNumberDriver(127), caption_(std::move(caption)) {
  Name = caption_;
  // Loaded in the base constructor, so that the derived constructors, whose Apply may ask
  // cbw::Bound(), find the attempt already made.
  LoadCbw32Library();
}

// Board numbers run from 0 to 127; a larger one, for example from a stream, is cut to 127 before
// it reaches the ports.
void TPMDModule::UpdatePorts() {
  BaseAddress = std::min<std::uint16_t>(BaseAddress, 127);
  TIOInterface::UpdatePorts();
}

// The common end of every model's Apply: overrides configure pins and board first and then call
// this, so the pin list is rebuilt from the final pins.
void TPMDModule::Apply() {
  UpdatePorts();
  RebuildPinList();
}

bool TPMDModule::AnyPortWaits() const {
  return std::any_of(Ports.begin(), Ports.end(), [](const auto& p) { return p->InDelay; });
}

// Skips the whole cycle while any port is still in a wait, so board calls of two cycles do not
// interleave. The numbers are positions in Ports; a position without a port is passed over, and
// the end of the run stops the sequence.
void TPMDModule::RunPorts(std::initializer_list<int> order) {
  if (AnyPortWaits()) return;
  for (int i : order)
    if (TIOPort* p = Port(i)) {
      p->MachEsJetzt();
      if (!Running) return;
    }
}

// The model's own data comes before the common part; readFromStream relies on the same order.
void TPMDModule::writeToStream(TStream& stream, TWriter& w) {
  WriteOwn(w);
  TIOInterface::writeToStream(stream, w);
}

// Repairs ports after reading: a wrong pin count rebuilds the pins, a direction fixed by the model
// is put back from inputs, and the port then clamps its pin settings. Ports whose direction is a
// user setting keep what the record says.
void TPMDModule::ValidatePorts(const std::vector<bool>& inputs) {
  for (std::size_t i = 0; i < Ports.size(); ++i) {
    auto* port = dynamic_cast<TPMD1008Port*>(Ports[i].get());
    if (!port) continue;
    if (port->Pins.size() != port->ExpectedPins()) port->RestorePins();
    if (!port->DirectionFromRecord() && i < inputs.size()) port->SetIsInput(inputs[i]);
    port->ClampPins();
  }
}

void TPMDModule::readFromStream(TStream& stream, TReader& r) {
  ReadOwn(r);
  std::vector<bool> inputs;
  // Noted before the base class reads the ports, because the record can overwrite the directions
  // that the constructors gave them.
  for (const auto& p : Ports) inputs.push_back(p->IsInput);
  TIOInterface::readFromStream(stream, r);
  ValidatePorts(inputs);
  UpdatePorts();
  RebuildPinList();
}

void TPMDModule::SimStart() {
  UpdatePorts();
  // Virtual, so with a bound library the model sends its configuration to the board at every
  // start, not only after a dialog.
  Apply();
  TIOInterface::SimStart();
  Bind(Cbw32Binding(), caption_);
}

void TPMDModule::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (HasPinDialog())
    SetPinPanelConfigure([this](IPinPanel& panel) {
      if (!panel.SelectedPin()) return;
      TPin& pin = *panel.SelectedPin();
      PinDialog(pin);
      panel.ShowPin(&pin);
    });
  // The pin panel is set up even without a dialog; only the rows need one. board_ is an editing
  // copy that setKonfigData takes back.
  if (!KonfigDlg) return;
  board_ = std::min<int>(BaseAddress, 127);
  KonfigDlg->Rows().AddCombo(Translate("Gerät") + " (InstaCal Bd#)", board_, BoardNumberList(), 100);
  AddRows();
}

void TPMDModule::setKonfigData() {
  TIOInterface::setKonfigData();
  BaseAddress = static_cast<std::uint16_t>(std::clamp(board_, 0, 127));
  // The rows must be taken over before Apply, which sends the resulting directions and mode to the
  // selected board.
  TakeRows();
  Apply();
}

int TPMDModule::ExecuteKonfigDialog() {
  // Without a bound library no dialog opens; the configuration is restored and the caller sees a
  // cancel.
  if (!Bind(Cbw32Binding(), caption_)) {
    RestoreKonfigData();
    return mrCancel;
  }
  return TIOInterface::ExecuteKonfigDialog();
}

void TPMDModule::PinDialog(TPin&) {}

// ---- PMD-1008 and the 1208 family ----

TPMD1008::TPMD1008() : TPMD1008("PMD-1008", 3) {
  HelpContext = 18832;
  // The positions are fixed: Ports[0] is what AIn() casts, 5 to 7 are the byte ports, and
  // MachEsJetzt names the others by number.
  Ports.push_back(std::make_unique<TPMD1008_AInPort>());
  Ports.push_back(std::make_unique<TPMD1008_AOutPort>());
  Ports.push_back(std::make_unique<TPMD1008_IO_IN0bis3>());
  Ports.push_back(std::make_unique<TPMD1008_IO_OUT0bis3>());
  Ports.push_back(std::make_unique<TPMD1008_DIR0bis3>());
  Ports.push_back(std::make_unique<TPMD1008_PortA>());
  Ports.push_back(std::make_unique<TPMD1008_PortB>());
  Ports.push_back(std::make_unique<TPMD1008_PortC>());
  Ports.push_back(std::make_unique<TPMD1008_Control>());
  Ports.push_back(std::make_unique<TPMD1008_Counter>());
  // Needed before Apply, which reaches the byte ports through Byte(i): Byte(0) is Ports[5] here.
  firstByte_ = 5;
  Apply();
}

// Adds no ports and does not call Apply, since AIn() needs Ports[0]. A derived constructor fills
// the list, sets firstByte_ and then applies.
TPMD1008::TPMD1008(std::string caption, int byteports) : TPMDModule(std::move(caption)), bytePorts_(byteports) {}

void TPMD1008::ResetBusy() { gBusy1008 = false; }

std::string TPMD1008::Praefix() const { return ByLanguage({"PMD", "mLb", "mLb"}, "mLb"); }

TPMDAnalogIn& TPMD1008::AIn() const { return static_cast<TPMDAnalogIn&>(*Ports[0]); }

TPMDBytePort& TPMD1008::Byte(int i) const {
  return static_cast<TPMDBytePort&>(*Ports[static_cast<std::size_t>(firstByte_ + i)]);
}

// The input pins are adapted first, so the pin list rebuilt at the end has the right number. The
// last configuration value, 4 or 8, equals the number of analog input pins.
void TPMD1008::Apply() {
  AIn().SetDiffInputs(Differential);
  UpdatePorts();
  if (cbw::Bound()) {
    cbw::SetConfig.Call(0, 2, static_cast<std::int32_t>(BaseAddress), 0, 7, Differential ? 4 : 8);
    for (int i = 0; i < bytePorts_; ++i) Byte(i).Configure();
  }
  TPMDModule::Apply();
}

void TPMD1008::MachEsJetzt() {
  if (gBusy1008) return;
  gBusy1008 = true;
  if (AnyPortWaits()) {
    gBusy1008 = false;
    return;
  }
  // The counter reset (8) precedes the count (9), so a reset shows in the same cycle, and the DR
  // directions (4) precede the DO bits (3). Analog inputs and DI bits are read last, after the
  // outputs have been written.
  RunPorts({8, 4, 5, 6, 7, 3, 1, 9, 0, 2});
  gBusy1008 = false;
}

void TPMD1008::WriteOwn(TWriter& w) { w.WriteBoolean(Differential); }

void TPMD1008::ReadOwn(TReader& r) {
  Differential = r.ReadBoolean();
  // Applied at once so that the analog port already has its 4 or 8 pins when the base class goes
  // on to read the ports.
  Apply();
}

void TPMD1008::AddRows() {
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption("Digital");
  static const char* const names[3] = {"Port A", "Port B", "Port C"};
  for (int i = 0; i < bytePorts_; ++i) {
    dirs_[static_cast<std::size_t>(i)] = Byte(i).IsInput ? 0 : 1;
    sheet.AddCombo(names[i], dirs_[static_cast<std::size_t>(i)], DirectionTexts(), 120);
  }
  sheet.AddCaption("Analog");
  mode_ = Differential ? 1 : 0;
  TPropRow* row = sheet.AddCombo(Translate("Modus"), mode_, {"Single-ended", "Differential"}, 120);
  // The mode takes effect while the dialog is still open, because the pin panel must show the new
  // set of 4 or 8 pins. The port directions wait in dirs_ until TakeRows.
  row->OnChange = [this, row] {
    Differential = row->ItemIndex() == 1;
    Apply();
    SetPinPanelPorts(Ports);
  };
}

void TPMD1008::TakeRows() {
  for (int i = 0; i < bytePorts_; ++i) Byte(i).SetDirection(dirs_[static_cast<std::size_t>(i)] == 1);
  Differential = mode_ == 1;
}

void TPMD1008::PinDialog(TPin& pin) {
  // Only differential inputs offer a range; single-ended ones stay at +/- 10 V.
  if (pin.Mode1 == 1 && pin.Analog) RangeDialog(pin, DiffRanges());
}

TPMD1208LS::TPMD1208LS() : TPMD1208LS("PMD-1208LS", false) {}

TPMD1208LS::TPMD1208LS(std::string caption, bool fs) : TPMD1008(std::move(caption), 2) {
  // Shared by the LS and FS models, which differ here only in the analog output port. With two
  // byte ports at positions 2 and 3, firstByte_ is 2.
  Ports.push_back(std::make_unique<TPMD1208LS_AInPort>());
  if (fs) Ports.push_back(std::make_unique<TPMD1208FS_AOutPort>());
  else Ports.push_back(std::make_unique<TPMD1208LS_AOutPort>());
  Ports.push_back(std::make_unique<TPMD1208LS_PortA>());
  Ports.push_back(std::make_unique<TPMD1208LS_PortB>());
  Ports.push_back(std::make_unique<TPMD1208LS_Control>());
  Ports.push_back(std::make_unique<TPMD1208LS_Counter>());
  firstByte_ = 2;
  Apply();
}

// Reset first, then byte ports and analog outputs, then the counter and the analog inputs.
void TPMD1208LS::MachEsJetzt() { RunPorts({4, 2, 3, 1, 5, 0}); }

TPMD1208FS::TPMD1208FS() : TPMD1208FS("PMD-1208FS") {}
TPMD1208FS::TPMD1208FS(std::string caption) : TPMD1208LS(std::move(caption), true) {}
TPMD1408FS::TPMD1408FS() : TPMD1208FS("PMD-1408FS") {}

// ---- PMD-1608FS ----

TPMD1608::TPMD1608() : TPMDModule("PMD-1608FS") {
  Ports.push_back(std::make_unique<TPMD1608_AInPort>());
  Ports.push_back(std::make_unique<TPMD1608_Control>());
  Ports.push_back(std::make_unique<TPMD1608_Counter>());
  Ports.push_back(std::make_unique<TPMD1608_DPort>());
  // The base version is named explicitly, so construction builds the pin list without sending any
  // configuration to the board.
  TPMDModule::Apply();
}

void TPMD1608::Apply() {
  UpdatePorts();
  if (cbw::Bound()) cbw::SetConfig.Call(0, 2, static_cast<std::int32_t>(BaseAddress), 0, 7, 8);
  // Relies on the constructor having put the digital port at position 3.
  static_cast<TPMD1608_DPort&>(*Ports[3]).SetConfig();
  TPMDModule::Apply();
}

void TPMD1608::MachEsJetzt() { RunPorts({1, 3, 2, 0}); }

// Mode3 tells the digital bits, which choose a direction, from the analog inputs, which choose a
// range. Pins without the Analog flag open no dialog.
void TPMD1608::PinDialog(TPin& pin) {
  if (pin.Mode3 == Digital && pin.Analog) DirectionDialog(pin, 150);
  else if (pin.Mode3 == Analog && pin.Analog) RangeDialog(pin, Ranges1608());
}

// ---- PMD-1024 ----

TPMD1024::TPMD1024() : TPMDModule("PMD-1024") {
  // The byte ports take positions 0 to 2, so Apply and the dialog rows use the row number directly
  // as the port index.
  Ports.push_back(std::make_unique<TPMD1024_PortA>());
  Ports.push_back(std::make_unique<TPMD1024_PortB>());
  Ports.push_back(std::make_unique<TPMD1024_PortC>());
  Ports.push_back(std::make_unique<TPMD1024_Control>());
  Ports.push_back(std::make_unique<TPMD1024_Counter>());
  TPMDModule::Apply();
}

void TPMD1024::Apply() {
  UpdatePorts();
  if (cbw::Bound())
    for (int i = 0; i < 3; ++i) static_cast<TPMDBytePort&>(*Ports[static_cast<std::size_t>(i)]).Configure();
  TPMDModule::Apply();
}

// The reset at 3 runs before the counter at 4, so the count read in a cycle already reflects it.
void TPMD1024::MachEsJetzt() { RunPorts({3, 0, 1, 2, 4}); }

void TPMD1024::AddRows() {
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption("Digital");
  static const char* const names[3] = {"Port A", "Port B", "Port C"};
  for (int i = 0; i < 3; ++i) {
    dirs_[static_cast<std::size_t>(i)] = Ports[static_cast<std::size_t>(i)]->IsInput ? 0 : 1;
    sheet.AddCombo(names[i], dirs_[static_cast<std::size_t>(i)], DirectionTexts(), 120);
  }
}

// Only stores the directions in the ports; the Apply that setKonfigData calls next sends them to
// the board.
void TPMD1024::TakeRows() {
  for (int i = 0; i < 3; ++i)
    static_cast<TPMDBytePort&>(*Ports[static_cast<std::size_t>(i)])
        .SetDirection(dirs_[static_cast<std::size_t>(i)] == 1);
}
