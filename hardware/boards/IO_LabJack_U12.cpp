/*
 * Carries pin values between the simulation and a LabJack U12 through its ActiveX control. The
 * driver's Exchange calls the ports one by one and copies result fields from port to port, because
 * each port object holds its own set of words. Output and direction pins become bit words, one
 * Update call sends them and returns the digital inputs and the count, and AISample then fetches
 * the analog inputs. UpdatePorts must have handed the control to the ports before that; a port
 * whose Control is null does nothing.
 */
#include "hardware/boards/IO_LabJack_U12.h"

#include <algorithm>
#include <cstdio>

#include "core/ByteSequence.h"
#include "core/Format.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/AX_Controls.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFiles.h"

namespace {

// Indexed by range code, which is also what goes into the packed gain word. The order has to match
// U12RangeNames: code 4 is 2.5 V in both lists.
constexpr Extended kHighs[8] = {20, 10, 5, 4, 2.5L, 2, 1.25L, 1};

// Pin n becomes bit n, set only above 2.5 V. Pins 0 and 2 at 5 V give 5; a pin at exactly 2.5 V
// counts as low.
std::int32_t Bits(const TIOPort& port) {
  std::int32_t w = 0;
  for (std::size_t n = 0; n < port.Pins.size(); ++n)
    if (port.Pins[n]->GetValue() > 2.5L) w |= 1 << n;
  return w;
}

// The reverse of Bits: the word 5 puts 5 V on pins 0 and 2 and 0 V on the others. The time is read
// once, so all pins of the port carry the same stamp.
void SetBits(TIOPort& port, std::int32_t w) {
  const std::int64_t now = QueryPerformanceCounter();
  for (std::size_t n = 0; n < port.Pins.size(); ++n) {
    port.Pins[n]->SetValue((w >> n) & 1 ? 5.0L : 0.0L);
    port.Pins[n]->UpdateTime = now;
  }
}

void DigitalPins(TIOPort& port, int count, const std::string& name, const std::string& shortName) {
  port.AddNumberedPins(name, shortName, 0, count, 0, 5.0L, false);
}

}  // namespace

const std::vector<std::string>& U12RangeNames() {
  static const std::vector<std::string> names = {"+/- 20 V",  "+/- 10 V", "+/- 5 V",    "+/- 4 V",
                                                 "+/- 2,5 V", "+/- 2 V",  "+/- 1,25 V", "+/- 1 V"};
  return names;
}

Extended U12RangeHigh(int index) { return kHighs[std::clamp(index, 0, 7)]; }

// The rows edit local copies of mode and range, so leaving the dialog without OK changes nothing
// in the pin.
bool U12PinDialog(TPin& pin) {
  const std::unique_ptr<IPropertyDialog> fresh = NewPropertyDialog();
  IPropertyDialog& dlg = *fresh;
  dlg.SetHelpContext(0);
  dlg.SetCaption(pin.Name);
  dlg.ShowPinBtn(false);
  int mode = TLabJack_U12_AInPort::Mode(pin);
  int range = TLabJack_U12_AInPort::Range(pin);
  static const std::vector<std::string> modes = {"Single ended", "Differential"};
  dlg.Rows().AddCombo(Translate("Modus"), mode, modes, 150);
  dlg.Rows().AddCombo(Translate("Bereich"), range, U12RangeNames(), 150);
  if (dlg.ShowModal() != mrOk) return false;
  pin.Mode1 = static_cast<std::uint8_t>(std::clamp(mode, 0, 1));
  pin.Extra[2] = std::clamp(range, 0, 7);
  // The limits follow the range: index 4 gives High 2.5 and Low -2.5.
  pin.High = U12RangeHigh(pin.Extra[2]);
  pin.Low = -pin.High;
  return true;
}

// ---- ports ----

TLabJack_U12Port::TLabJack_U12Port(TU12Role role) : role_(role) {}

// Works only on this port's own words. For the Counter, IoIn, DIn and AOut roles the driver must
// have copied the other ports' results in beforehand.
void TLabJack_U12Port::MachEsJetzt() {
  if (!Control) return;
  switch (role_) {
    case TU12Role::Control:
      // The reset pin is active low: below 2.5 V it requests a counter reset with each exchange
      // for as long as it stays there.
      ResetCounter = Pins[0]->GetValue() < 2.5L ? 1 : 0;
      Led = Pins[1]->GetValue() > 2.5L ? 1 : 0;
      break;
    // A low pin means output and becomes a 1 in the direction word. With only pin 0 low, Bits
    // gives 14 and 15 & ~14 is 1; the mask removes the high bits that the inversion sets.
    case TU12Role::IoDir: IoDirections = 15 & ~Bits(*this); break;
    case TU12Role::DDir: DDirections = 65535 & ~Bits(*this); break;
    case TU12Role::IoOut: IoOutputs = Bits(*this); break;
    case TU12Role::DOut: DOutputs = Bits(*this); break;
    case TU12Role::AOut: {
      float out[2];
      for (int n = 0; n < 2; ++n) {
        const TPin& p = *Pins[static_cast<std::size_t>(n)];
        // std::clamp requires its lower bound to be the smaller one, so min and max order the
        // limits even when a pin has Low above High.
        out[n] = static_cast<float>(std::clamp(p.GetValue(), std::min(p.Low, p.High), std::max(p.Low, p.High)));
      }
      std::int32_t id = BaseAddress;
      // Update takes the output words in d and io and leaves the input states in the same
      // variables. The copies keep DOutputs and IoOutputs from being overwritten.
      std::int32_t d = DOutputs, io = IoOutputs;
      double count = 0;
      Control->Update(id, DDirections, IoDirections, d, io, ResetCounter, count, out[0], out[1]);
      Count = count;
      DInputs = d;
      IoInputs = io;
      break;
    }
    case TU12Role::Counter:
      Pins[0]->SetValue(static_cast<Extended>(Count));
      Pins[0]->UpdateTime = QueryPerformanceCounter();
      break;
    case TU12Role::IoIn: SetBits(*this, IoInputs); break;
    case TU12Role::DIn: SetBits(*this, DInputs); break;
    case TU12Role::AIn: break;
  }
}

TLabJack_U12_AInPort::TLabJack_U12_AInPort() : TLabJack_U12Port(TU12Role::AIn) {
  Name = ByLanguage("Analog IN", "Analogue IN", "Analogique IN");
  for (int n = 0; n < 8; ++n) AddPin(Name + std::to_string(n), "AI" + std::to_string(n), -10, 10, n % 2 == 0);
  SetIsInput(true);
}

// Any stored value other than 1 reads as single ended.
int TLabJack_U12_AInPort::Mode(const TPin& pin) { return pin.Mode1 == kModeDifferential ? 1 : 0; }
int TLabJack_U12_AInPort::Range(const TPin& pin) { return std::clamp<int>(pin.Extra[2], 0, 7); }

void TLabJack_U12_AInPort::SimStart() {
  TIOPort::SimStart();
  if (!Control) return;
  try {
    // The first two words select single-ended channels 0 to 7, the third the four differential
    // channels 8 to 11.
    Channels[0] = Control->Pack(0, 1, 2, 3);
    Channels[1] = Control->Pack(4, 5, 6, 7);
    Channels[2] = Control->Pack(8, 9, 10, 11);
    // One gain per differential pair, taken from its even pin. The word is built only here, so a
    // range changed later reaches the device with the next start.
    Gains = Control->Pack(Range(*Pins[0]), Range(*Pins[2]), Range(*Pins[4]), Range(*Pins[6]));
  } catch (const activex::TActiveXError&) {
    // The exchanges will fail the same way and end quietly.
  }
}

// Three samples of four channels: calls 0 and 1 fill pins 0 to 7 single ended with gain 0, call 2
// serves the differential pairs with the packed gains.
void TLabJack_U12_AInPort::MachEsJetzt() {
  if (!Control) return;
  for (int call = 0; call < 3; ++call) {
    std::int32_t id = BaseAddress;
    std::int32_t io = 0, over = 0;
    float volts[4] = {0, 0, 0, 0};
    const std::int64_t stamp = QueryPerformanceCounter();
    Control->AISample(id, io, Led, Channels[call], call == 2 ? Gains : 0, over, volts);
    for (int k = 0; k < 4; ++k) {
      if (call < 2) {
        TPin& p = *Pins[static_cast<std::size_t>(call * 4 + k)];
        p.SetValue(volts[k]);
        p.UpdateTime = stamp;
      } else if (Mode(*Pins[static_cast<std::size_t>(2 * k)]) == kModeDifferential) {
        // Both pins of pair k get the differential value: k = 1 writes pins 2 and 3. This replaces
        // the single-ended values of the earlier calls, so the differential call has to come last.
        for (int j = 0; j < 2; ++j) {
          TPin& p = *Pins[static_cast<std::size_t>(2 * k + j)];
          p.SetValue(volts[k]);
          p.UpdateTime = stamp;
        }
      }
    }
  }
}

TLabJack_U12_AOutPort::TLabJack_U12_AOutPort() : TLabJack_U12Port(TU12Role::AOut) {
  Name = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
  AddNumberedPins(Name, "AO", 0, 2, 0, 5.0L, false);
  SetIsInput(false);
}

TLabJack_U12_IO_IN0bis3::TLabJack_U12_IO_IN0bis3() : TLabJack_U12Port(TU12Role::IoIn) {
  Name = "Digital IN IO0..IO3";
  DigitalPins(*this, 4, "Digital IN IO", "IO");
  SetIsInput(true);
}

TLabJack_U12_IO_OUT0bis3::TLabJack_U12_IO_OUT0bis3() : TLabJack_U12Port(TU12Role::IoOut) {
  Name = "Digital OUT IO0..IO3";
  DigitalPins(*this, 4, "Digital OUT IO", "IO");
  SetIsInput(false);
}

TLabJack_U12_DIR0bis3::TLabJack_U12_DIR0bis3() : TLabJack_U12Port(TU12Role::IoDir) {
  Name = ByLanguage("Richtung DIO0..DIO3 (Low=Ausgang)", "Direction DIO0..DIO3 (Low=Output)",
                    "Direction DIO0..DIO3 (Low=Output)");
  DigitalPins(*this, 4, ByLanguage("Richtung IO", "Direction IO", "Direction IO"), "DIO");
  SetIsInput(false);
}

TLabJack_U12_DIN0bis15::TLabJack_U12_DIN0bis15() : TLabJack_U12Port(TU12Role::DIn) {
  Name = "Digital IN D0..D15";
  DigitalPins(*this, 16, "Digital IN D", "DI");
  SetIsInput(true);
}

TLabJack_U12_DOUT0bis15::TLabJack_U12_DOUT0bis15() : TLabJack_U12Port(TU12Role::DOut) {
  Name = "Digital OUT D0..D15";
  DigitalPins(*this, 16, "Digital OUT D", "DO");
  SetIsInput(false);
}

TLabJack_U12_DIR0bis15::TLabJack_U12_DIR0bis15() : TLabJack_U12Port(TU12Role::DDir) {
  Name = ByLanguage("Richtung DD0..DD15 (Low=Ausgang)", "Direction DD0..DD15 (Low=Output)",
                    "Direction DD0..DD15 (Low=Output)");
  DigitalPins(*this, 16, ByLanguage("Richtung D", "Direction D", "Direction D"), "DD");
  SetIsInput(false);
}

TLabJack_U12_Control::TLabJack_U12_Control() : TLabJack_U12Port(TU12Role::Control) {
  Name = ByLanguage("Steuerung", "Control", "Commande");
  AddPin("Reset counter", "/RES", 0, 5.0L, false);
  AddPin("LED", "LED", 0, 5.0L, false);
  SetIsInput(false);
}

TLabJack_U12_Counter::TLabJack_U12_Counter() : TLabJack_U12Port(TU12Role::Counter) {
  Name = ByLanguage("Zähler", "Counter", "Compteur");
  AddPin(ByLanguage("Zählerstand", "Count", "Compteur"), "CNT", 0, 0, false);
  SetIsInput(true);
}

// ---- driver ----

TLabJack_U12::TLabJack_U12() : control_(TLjackuwx::Create()) {
  Name = "LabJack U12";
  HelpContext = 18820;
  BaseAddress = 0;
  // The order must equal that of TU12Role, since U12Port uses the role as an index into Ports and
  // casts without a check.
  AdoptPorts<TLabJack_U12_AInPort, TLabJack_U12_AOutPort, TLabJack_U12_IO_IN0bis3, TLabJack_U12_IO_OUT0bis3,
             TLabJack_U12_DIR0bis3, TLabJack_U12_DIN0bis15, TLabJack_U12_DOUT0bis15, TLabJack_U12_DIR0bis15,
             TLabJack_U12_Control, TLabJack_U12_Counter>();
}

// control_ is destroyed before the inherited Ports, so the ports' plain pointers are cleared
// first.
TLabJack_U12::~TLabJack_U12() {
  for (auto& p : Ports) static_cast<TLabJack_U12Port&>(*p).Control = nullptr;
}

void TLabJack_U12::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports) static_cast<TLabJack_U12Port&>(*p).Control = control_.get();
}

void TLabJack_U12::MachEsJetzt() {
  const std::uint32_t now = Clock().TickCount();
  // Unsigned difference: the gate holds across the tick counter's wrap.
  if (now - last_ <= kExchangeMs) return;
  // Set before the exchange, so a device that fails is also tried again only after the interval. A
  // difference of 100 still waits; 101 goes through.
  last_ = now;
  if (!control_) return;
  try {
    Exchange();
  } catch (const activex::TActiveXError&) {
    // The device did not answer: the exchange ends here, the pins keep their values.
  }
}

// The first five ports turn their pins into words, which are gathered in the analog output port
// because its Update call sends them all.
void TLabJack_U12::Exchange() {
  using R = TU12Role;
  for (R r : {R::Control, R::IoDir, R::DDir, R::IoOut, R::DOut}) U12Port(r).MachEsJetzt();
  TLabJack_U12Port& out = U12Port(R::AOut);
  out.IoDirections = U12Port(R::IoDir).IoDirections;
  out.DDirections = U12Port(R::DDir).DDirections;
  out.IoOutputs = U12Port(R::IoOut).IoOutputs;
  out.DOutputs = U12Port(R::DOut).DOutputs;
  out.ResetCounter = U12Port(R::Control).ResetCounter;
  // The LED state travels with AISample, not with Update, so it goes to the analog input port.
  U12Port(R::AIn).Led = U12Port(R::Control).Led;
  out.MachEsJetzt();
  U12Port(R::Counter).Count = out.Count;
  U12Port(R::IoIn).IoInputs = out.IoInputs;
  U12Port(R::DIn).DInputs = out.DInputs;
  // Runs only after a successful Update. If a sample throws here, the counter pin is already
  // written while the digital input pins wait for a later exchange.
  for (R r : {R::Counter, R::AIn, R::IoIn, R::DIn}) U12Port(r).MachEsJetzt();
}

void TLabJack_U12::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  TIOPort* analog = Ports[static_cast<std::size_t>(TU12Role::AIn)].get();
  SetPinPanelConfigure([analog](IPinPanel& panel) {
    TPin* pin = panel.SelectedPin();
    if (!pin) return;
    // Only the even analog input pins carry a mode and a range.
    for (std::size_t n = 0; n < analog->Pins.size(); n += 2) {
      if (analog->Pins[n].get() != pin) continue;
      U12PinDialog(*pin);
      panel.ShowPin(pin);
      return;
    }
  });
  LocalIdText = std::to_string(BaseAddress);
  if (KonfigDlg) KonfigDlg->Rows().AddEdit("Local ID (LJControlPanel)", LocalIdText, 4, 50);
}

void TLabJack_U12::setKonfigData() {
  TIOInterface::setKonfigData();
  int id = 0;
  // Only whole numbers from 0 to 65535 are taken; with other text the old address stays and a
  // message appears.
  if (TryStrToInt(LocalIdText, id) && id >= 0 && id <= 0xFFFF) BaseAddress = static_cast<std::uint16_t>(id);
  else MessageDlg("'" + LocalIdText + "' is not a valid integer value", mtError, {mbOK});
  UpdatePorts();
  RebuildPinList();
}

// Brings stored pins back within the rules of this driver: limits symmetric around zero, mode 0 or
// 1, range 0 to 7. A stored range of 9 becomes 7.
void TLabJack_U12::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  TIOPort& analog = *Ports[static_cast<std::size_t>(TU12Role::AIn)];
  for (std::size_t n = 0; n < analog.Pins.size(); ++n) {
    TPin& p = *analog.Pins[n];
    p.Low = -p.High;
    p.Analog = n % 2 == 0;
    if (n % 2 == 0) {
      p.Mode1 = static_cast<std::uint8_t>(TLabJack_U12_AInPort::Mode(p));
      p.Extra[2] = TLabJack_U12_AInPort::Range(p);
    }
  }
  UpdatePorts();
  RebuildPinList();
}

// The ports need their control before the base start, because the analog input port packs its
// words in SimStart. Setting last_ puts the first exchange more than 100 ms after the start.
void TLabJack_U12::SimStart() {
  UpdatePorts();
  last_ = Clock().TickCount();
  TIOInterface::SimStart();
}

int TLabJack_U12::ExecuteKonfigDialog() {
  if (!control_) ShowDriverRequired("LabJack U12");
  return TIOInterface::ExecuteKonfigDialog();
}
