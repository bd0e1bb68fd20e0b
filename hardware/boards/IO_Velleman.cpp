/*
 * Drives the Velleman K8055 and K8061 USB boards and the K8000 printer-port card through their
 * libraries. A board owns a list of ports, and in each cycle a port copies library readings to its
 * pins or its pins to the library, doing nothing while the library is not loaded. Output ports
 * remember what they last sent and write only changes, with start values set in SimStart to bring
 * about a first write. SimStart loads the library and opens the hardware before the ports start;
 * SimStop stops the ports first. Boards loaded from a stream are checked against their fixed pin
 * counts and rebuilt if they differ.
 */
#include "hardware/boards/IO_Velleman.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DLL_Velleman_K8055d.h"
#include "hardware/boards/DLL_Velleman_K8061.h"
#include "hardware/boards/DLL_Velleman_K8D.h"
#include "hardware/framework/IO_PortAccess.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

// Passed to Delay after a transfer, so that a port does not call the library again in the very
// next cycle.
constexpr double kK8055Wait = 10;
constexpr double kK8061Wait = 2;
// Least time in milliseconds between two steps of the K8000 ports.
constexpr std::uint32_t kK8000Gate = 500;

// Caption names the port, Pin is the text before a pin's number, each in German, English and
// French; Short is the same prefix for the short name in every language.
struct TPortTexts {
  TLanguageTexts Caption;
  TLanguageTexts Pin;
  const char* Short;
};

const TPortTexts& TextsOf(TVellemanPortKind kind) {
  // Indexed by the enum value, so the rows must stay in the order of TVellemanPortKind; a new kind
  // needs its row at the matching place.
  static const TPortTexts texts[] = {
      {{"Analogeingänge", "Analogue inputs", "Entrées analogiques"},
       {"Analogeingang ", "Analogue input ", "Entrée analogique "},
       "AI"},
      {{"Digitaleingänge", "Digital inputs", "Entrées digitales"},
       {"Digitaleingang ", "Digital input ", "Entrée digitale "},
       "DI"},
      {{"Analogausgänge", "Analogue outputs", "Sorties analogiques"},
       {"Analogausgang ", "Analogue output ", "Sortie analogique "},
       "AO"},
      {{"Digitalausgänge", "Digital outputs", "Sorties digitales"},
       {"Digitalausgang ", "Digital output ", "Sortie digitale "},
       "DO"},
      {{"Zähler", "Counter", "Compteur"}, {"Zähler ", "Counter ", "Compteur "}, "C"},
      {{"Zähler Reset", "Counter control", "Compteur reset"},
       {"Reset Zähler", "Reset counter ", "Compteur reset "},
       "/RC"},
  };
  return texts[static_cast<int>(kind)];
}

// CounterReset is not an input: the simulation drives it to reset a counter.
bool IsInputKind(TVellemanPortKind kind) {
  return kind == TVellemanPortKind::AIn || kind == TVellemanPortKind::DIn || kind == TVellemanPortKind::Counter;
}

// digits is the least width, not a limit: 0x378 with 4 gives "0378". The mask keeps the result to
// four digits, which fit the buffer for the widths 2 and 4 used here.
std::string VellemanHex(unsigned v, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, v & 0xFFFFu);
  return text;
}

// A missing pin reads as 0, and SetRawOf ignores one, so the port steps need no range checks of
// their own.
std::uint16_t VellemanRawOf(const TIOPort& port, std::size_t k) {
  return k < port.Pins.size() ? static_cast<std::uint16_t>(port.Pins[k]->GetRaw()) : 0;
}

void SetRawOf(TIOPort& port, std::size_t k, std::int64_t raw) {
  if (k < port.Pins.size()) port.Pins[k]->SetRaw(static_cast<std::uint16_t>(raw & 0xFFFF));
}

// True when every port holds the board's pin count; a record that stored
// others gets the board's own ports back, so that no step reaches past a port.
bool PinsMatch(const std::vector<std::unique_ptr<TIOPort>>& ports, const std::vector<std::size_t>& counts) {
  // Equal sizes are checked first, so the index in the loop stays within ports.
  if (ports.size() != counts.size()) return false;
  std::size_t i = 0;
  for (std::size_t n : counts)
    if (ports[i++]->Pins.size() != n) return false;
  return true;
}

void WriteDevice(TIniFile& ini, const std::string& section, const std::string& name, unsigned device, int digits) {
  ini.WriteString(section, "Name", name);
  ini.WriteString(section, "Device", VellemanHex(device, digits));
}

// Creates one port per type, in the order of the type list. That order is the index used in Ports
// and in the pin counts.
template <class... P>
std::vector<std::unique_ptr<TIOPort>> MakePorts() {
  std::vector<std::unique_ptr<TIOPort>> ports;
  (ports.push_back(std::make_unique<P>()), ...);
  return ports;
}

void BuildPorts(TIOInterface& board, TVellemanPortMaker makePorts) {
  // The old ports go first, and the pin list is rebuilt last, from the new ones.
  board.FreePorts();
  board.Ports = makePorts();
  board.RebuildPinList();
}

}  // namespace

// Sets up name, pins and direction in one go. Pins are numbered from 1, so the third analogue
// input gets the short name "AI3". The pins are cleared first, so a second call does not double
// them.
void BuildVellemanPort(TIOPort& port, TVellemanPortKind kind, int count, Extended low, Extended high, bool analog,
                       std::uint16_t rawMax) {
  const TPortTexts& t = TextsOf(kind);
  port.Name = ByLanguage(t.Caption, t.Caption[0]);
  port.Pins.clear();
  const std::string text = ByLanguage(t.Pin, t.Pin[0]);
  for (int n = 1; n <= count; ++n) {
    TPin& pin = port.AddPin(text + std::to_string(n), t.Short + std::to_string(n), low, high, analog);
    // Replaces the raw full scale of the pin, for example 1023 for the analogue inputs of the
    // K8061.
    pin.RawMax = rawMax;
  }
  port.SetIsInput(IsInputKind(kind));
}

// ---- USB boards ----

TVellemanUsbBoard::TVellemanUsbBoard(std::string name, int maxCard, TVellemanPortMaker makePorts,
                                     std::vector<std::size_t> pinCounts)
    : TDeviceNumberDriver(static_cast<std::uint16_t>(maxCard)),
      makePorts_(makePorts),
      pinCounts_(std::move(pinCounts)) {
  Name = std::move(name);
  // Uses the member, which the initialiser list has already set; readFromStream calls the same
  // maker again when ports must be restored.
  BuildPorts(*this, makePorts_);
  BaseAddress = 0;
  UpdatePorts();
}

// The dialog row works on cardCopy_, a member, because it is still edited after this method has
// returned. BaseAddress changes only in setKonfigData.
void TVellemanUsbBoard::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  cardCopy_ = BaseAddress;
  KonfigDlg->Rows().AddSpin(Translate("Adresse") + " [0.." + std::to_string(Highest()) + "]", cardCopy_, 0, Highest(),
                            50);
}

void TVellemanUsbBoard::setKonfigData() {
  // Clamped before the cast, so a negative entry becomes 0 instead of a large unsigned number.
  BaseAddress = static_cast<std::uint16_t>(std::clamp(cardCopy_, 0, Highest()));
  TIOInterface::setKonfigData();
  UpdatePorts();
}

// The order matters: the base fills the ports from the record, wrong ones are replaced, the card
// number is limited, and UpdatePorts then works on the final state. A stored card 9 becomes 3 on a
// K8055.
void TVellemanUsbBoard::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  if (!PinsMatch(Ports, pinCounts_)) BuildPorts(*this, makePorts_);
  BaseAddress = std::min(BaseAddress, static_cast<std::uint16_t>(Highest()));
  UpdatePorts();
}

// ---- K8055 ----

namespace {
bool K8055Bound() { return k8055::Binding().Loaded(); }
}  // namespace

TK8055_AInPort::TK8055_AInPort() { BuildVellemanPort(*this, TVellemanPortKind::AIn, 2, 0, 5.0L, true); }
void TK8055_AInPort::MachEsJetzt() {
  if (!K8055Bound()) return;
  // Both start at 0, so a call that fills in nothing yields 0 and not an undefined value.
  k8055::Int a = 0, b = 0;
  k8055::ReadAllAnalog.Call(&a, &b);
  SetRawOf(*this, 0, a);
  SetRawOf(*this, 1, b);
  Delay(kK8055Wait);
}

TK8055_DInPort::TK8055_DInPort() { BuildVellemanPort(*this, TVellemanPortKind::DIn, 5, 0, 5.0L, false); }
void TK8055_DInPort::MachEsJetzt() {
  if (!K8055Bound()) return;
  // Only the five inputs the board has.
  SetPortWord(static_cast<std::uint16_t>(k8055::ReadAllDigital.Call(0) & 0x1F));
  Delay(kK8055Wait);
}

TK8055_AOutPort::TK8055_AOutPort() { BuildVellemanPort(*this, TVellemanPortKind::AOut, 2, 0, 5.0L, true); }
void TK8055_AOutPort::SimStart() {
  // Makes the first step write the outputs, unless both raw values are 0xFFFF themselves.
  Sent = {0xFFFF, 0xFFFF};
  TIOPort::SimStart();
}
void TK8055_AOutPort::MachEsJetzt() {
  if (!K8055Bound()) return;
  const std::array<std::uint16_t, 2> raw{VellemanRawOf(*this, 0), VellemanRawOf(*this, 1)};
  // One call sets both channels, so a change in one sends the other again with its present value.
  if (raw == Sent) return;
  k8055::OutputAllAnalog.Call(k8055::Int{raw[0]}, k8055::Int{raw[1]});
  Sent = raw;
  Delay(kK8055Wait);
}

TK8055_DOutPort::TK8055_DOutPort() { BuildVellemanPort(*this, TVellemanPortKind::DOut, 8, 0, 5.0L, false); }
void TK8055_DOutPort::SimStart() {
  // Eight pins give at most 0xFF, so the first step sends the word even when all outputs are low.
  Sent = 0xFFFF;
  TIOPort::SimStart();
}
void TK8055_DOutPort::MachEsJetzt() {
  if (!K8055Bound()) return;
  const std::uint16_t word = GetPortWord();
  if (word == Sent) return;
  k8055::WriteAllDigital.Call(k8055::Int{word});
  Sent = word;
  Delay(kK8055Wait);
}

TK8055_CInPort::TK8055_CInPort() { BuildVellemanPort(*this, TVellemanPortKind::Counter, 2, 0, 65535.0L, true, 65535); }
void TK8055_CInPort::MachEsJetzt() {
  if (!K8055Bound()) return;
  // The library numbers the counters from 1, the pins count from 0.
  for (std::size_t n = 0; n < 2 && n < Pins.size(); ++n)
    Pins[n]->SetValue(static_cast<Extended>(k8055::ReadCounter.Call(0, static_cast<k8055::Int>(n + 1))));
  Delay(kK8055Wait);
}

TK8055_CCPort::TK8055_CCPort() { BuildVellemanPort(*this, TVellemanPortKind::CounterReset, 2, 0, 5.0L, false); }
void TK8055_CCPort::SimStart() {
  // An input low at the first step resets its counter once.
  Low = {false, false};
  TIOPort::SimStart();
}
void TK8055_CCPort::MachEsJetzt() {
  if (!K8055Bound()) return;
  for (std::size_t n = 0; n < 2 && n < Pins.size(); ++n) {
    // A reset happens on the change from high to low, with 2.5 V as the threshold. Going from 5 V
    // to 1 V resets once, staying at 1 V does nothing, and going back to 5 V only makes the next
    // reset possible.
    const bool low = Pins[n]->GetValue() < 2.5L;
    if (low == Low[n]) continue;
    if (low) k8055::ResetCounter.Call(static_cast<k8055::Int>(n + 1));
    Low[n] = low;
    Delay(kK8055Wait);
    // The simulation may have ended during the Delay; the second counter is then left alone.
    if (!Running) return;
  }
}

// The numbers at the end are the pin counts of the ports in the same order. They must agree with
// what the port constructors build, or each loaded record would have its ports replaced.
TK8055::TK8055()
    : TVellemanUsbBoard(
          "Velleman K8055", 3,
          MakePorts<TK8055_AInPort, TK8055_DInPort, TK8055_AOutPort, TK8055_DOutPort, TK8055_CInPort, TK8055_CCPort>,
          {2, 5, 2, 8, 2, 2}) {}

void TK8055::SimStart() {
  // Without the library the ports are not started either.
  if (!LoadK8055Library()) return;
  // The card must be open before the ports start and make their first calls.
  k8055::OpenDevice.Call(0, k8055::Int{BaseAddress});
  UpdatePorts();
  TIOInterface::SimStart();
}

void TK8055::SimStop() {
  // The ports stop while the device is still open; closing it comes after.
  TIOInterface::SimStop();
  if (K8055Bound()) k8055::CloseDevice.Call();
}

// ---- K8061 ----

namespace {
bool K8061Bound() { return k8061::Binding().Loaded(); }
// The K8061 calls name the card each time. It is taken from the port's own BaseAddress, which is
// why SimStart calls UpdatePorts before the ports start.
k8061::Int CardOf(const TIOPort& port) { return port.BaseAddress; }
}  // namespace

TK8061_AInPort::TK8061_AInPort() { BuildVellemanPort(*this, TVellemanPortKind::AIn, 8, 0, 10.0L, true, 1023); }
void TK8061_AInPort::MachEsJetzt() {
  if (!K8061Bound()) return;
  // One entry per channel, since the call gets no length. Channels it does not fill read as 0.
  std::array<k8061::Int, 8> buffer{};
  k8061::ReadAllAnalog.Call(CardOf(*this), buffer.data());
  for (std::size_t n = 0; n < buffer.size(); ++n) SetRawOf(*this, n, buffer[n]);
  Delay(kK8061Wait);
}

TK8061_DInPort::TK8061_DInPort() { BuildVellemanPort(*this, TVellemanPortKind::DIn, 8, 0, 5.0L, false); }
void TK8061_DInPort::MachEsJetzt() {
  if (!K8061Bound()) return;
  SetPortWord(static_cast<std::uint16_t>(k8061::ReadAllDigital.Call(0, CardOf(*this)) & 0xFF));
  Delay(kK8061Wait);
}

TK8061_AOutPort::TK8061_AOutPort() { BuildVellemanPort(*this, TVellemanPortKind::AOut, 8, 0, 10.0L, true); }
void TK8061_AOutPort::SimStart() {
  // Raw values lie in 0..65535, so -1 matches none of them. One such entry is enough, since a
  // single difference sends all eight channels.
  Sent[0] = -1;
  TIOPort::SimStart();
}
void TK8061_AOutPort::MachEsJetzt() {
  if (!K8061Bound()) return;
  std::array<k8061::Int, 8> buffer{};
  bool changed = false;
  // Runs through all channels even after a change is found, because the call below sends the whole
  // buffer.
  for (std::size_t n = 0; n < buffer.size(); ++n) {
    buffer[n] = VellemanRawOf(*this, n);
    if (buffer[n] != Sent[n]) {
      Sent[n] = buffer[n];
      changed = true;
    }
  }
  if (changed) k8061::OutputAllAnalog.Call(CardOf(*this), buffer.data());
  Delay(kK8061Wait);
}

TK8061_DOutPort::TK8061_DOutPort() { BuildVellemanPort(*this, TVellemanPortKind::DOut, 8, 0, 5.0L, false); }
void TK8061_DOutPort::SimStart() {
  // As on the K8055, a value that eight pins cannot produce forces the first write.
  Sent = 0xFFFF;
  TIOPort::SimStart();
}
void TK8061_DOutPort::MachEsJetzt() {
  if (!K8061Bound()) return;
  const std::uint16_t word = GetPortWord();
  if (word == Sent) return;
  k8061::OutputAllDigital.Call(CardOf(*this), static_cast<k8061::Int>(word));
  Sent = word;
  Delay(kK8061Wait);
}

TK8061_PWMPort::TK8061_PWMPort() {
  Name = "PWM";
  // The pin shows percent while the library gets the raw value, with 1023 as full scale.
  AddPin("Pulse width [%]", "PWM", 0, 100.0L, false).RawMax = 1023;
  SetIsInput(false);
}
void TK8061_PWMPort::SimStart() {
  // Outside the range of the 16-bit raw value, so the first step sets the pulse width even if it
  // is 0.
  Sent = -1;
  TIOPort::SimStart();
}
void TK8061_PWMPort::MachEsJetzt() {
  if (!K8061Bound()) return;
  const std::int32_t raw = VellemanRawOf(*this, 0);
  if (raw == Sent) return;
  Sent = raw;
  k8061::OutputPWM.Call(CardOf(*this), raw);
  Delay(kK8061Wait);
}

TK8061::TK8061()
    : TVellemanUsbBoard("Velleman K8061", 7,
                        MakePorts<TK8061_AInPort, TK8061_DInPort, TK8061_AOutPort, TK8061_DOutPort, TK8061_PWMPort>,
                        {8, 8, 8, 8, 1}) {}

void TK8061::SimStart() {
  if (!LoadK8061Library()) return;
  // One call per card the library may find.
  for (int i = 0; i < 8; ++i) k8061::OpenDevice.Call(0);
  UpdatePorts();
  TIOInterface::SimStart();
}

// Ports first, then the cards, then the library: closing needs the library still loaded. SimStart
// loads it again for the next run.
void TK8061::SimStop() {
  TIOInterface::SimStop();
  if (!K8061Bound()) return;
  k8061::CloseDevices.Call();
  UnloadK8061Library();
}

// ---- K8000 ----

namespace {

bool K8DBound() { return k8d::Binding().Loaded(); }

void BuildK8000DOut(TIOPort& port) {
  BuildVellemanPort(port, TVellemanPortKind::DOut, 16, 0, 5.0L, false);
  // Overwrites the "DO" short names with IO1 to IO16. The input port uses the same names, because
  // StepDOut and StepDIn address the same two chips of a card.
  for (std::size_t n = 0; n < port.Pins.size(); ++n) port.Pins[n]->ShortName = "IO" + std::to_string(n + 1);
}
void BuildK8000DIn(TIOPort& port) {
  BuildVellemanPort(port, TVellemanPortKind::DIn, 16, 0, 5.0L, false);
  for (std::size_t n = 0; n < port.Pins.size(); ++n) port.Pins[n]->ShortName = "IO" + std::to_string(n + 1);
}
void BuildK8000AIn(TIOPort& port) {
  port.Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
  port.Pins.clear();
  port.AddNumberedPins("AD ", "AD", 1, 4, 0, 5.0L, true);
  port.SetIsInput(true);
}
// The order of the pins is used by StepAOut: indexes 0 to 7 are the DAC channels with 64 raw
// steps, index 8 is DA1.
void BuildK8000AOut(TIOPort& port) {
  port.Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
  port.Pins.clear();
  for (int n = 1; n <= 8; ++n)
    port.AddPin("DAC " + std::to_string(n), "DAC" + std::to_string(n), 0, 10.0L, true).RawMax = 63;
  port.AddPin("DA1", "DA1", 0, 2.55L, true);
  port.SetIsInput(false);
}

// The port steps of both drivers; the card decides channels and chips.
void StepDOut(TIOPort& port, int card, std::uint16_t& sent) {
  // Each card has two 8-bit chips, numbered card * 2 and card * 2 + 1, so card 1 uses chips 2 and
  // 3.
  if (!K8DBound()) return;
  const std::uint16_t word = port.GetPortWord();
  // Each half is written only if it changed: from 0x00FF to 0x01FF only the upper chip gets a
  // call.
  if ((word & 0xFF) != (sent & 0xFF)) k8d::IOoutput.Call(card * 2, word & 0xFF);
  if ((word >> 8) != (sent >> 8)) k8d::IOoutput.Call(card * 2 + 1, word >> 8);
  sent = word;
}
void StepDIn(TIOPort& port, int card) {
  if (!K8DBound()) return;
  const auto low = static_cast<std::uint16_t>(k8d::ReadIOchip.Call(0, card * 2) & 0xFF);
  const auto high = static_cast<std::uint16_t>(k8d::ReadIOchip.Call(0, card * 2 + 1) & 0xFF);
  // The second chip supplies inputs 9 to 16: low 0x05 and high 0x01 give 0x0105.
  port.SetPortWord(static_cast<std::uint16_t>(high * 256 + low));
}
void StepAIn(TIOPort& port, int card) {
  // Channels count from 1 through all cards, four per card: card 2 reads channels 9 to 12.
  if (!K8DBound()) return;
  for (int n = 1; n <= 4; ++n)
    SetRawOf(port, static_cast<std::size_t>(n - 1), k8d::ReadADchannel.Call(0, card * 4 + n));
}
void StepAOut(TIOPort& port, int card, std::array<std::uint16_t, 9>& sent) {
  if (!K8DBound()) return;
  // Compares pin by pin, so only changed channels cause a call. DAC channels run on over the
  // cards, eight each: pin 0 of card 1 is channel 9. Pin 8 is the card's single DA channel, number
  // card + 1.
  for (std::size_t k = 0; k < sent.size(); ++k) {
    const std::uint16_t raw = VellemanRawOf(port, k);
    if (raw == sent[k]) continue;
    sent[k] = raw;
    if (k < 8) k8d::OutputDACchannel.Call(card * 8 + static_cast<int>(k) + 1, raw);
    else k8d::OutputDAchannel.Call(card + 1, raw);
  }
}

}  // namespace

TK8000_DOutPort::TK8000_DOutPort() { BuildK8000DOut(*this); }
void TK8000_DOutPort::SimStart() {
  // At the first step, a half of the word that is not 0xFF is sent to its chip.
  Sent = 0xFFFF;
  TIOPort::SimStart();
}
void TK8000_DOutPort::MachEsJetzt() { StepDOut(*this, Card(), Sent); }
TK8000_DInPort::TK8000_DInPort() { BuildK8000DIn(*this); }
void TK8000_DInPort::MachEsJetzt() { StepDIn(*this, Card()); }
TK8000_AInPort::TK8000_AInPort() { BuildK8000AIn(*this); }
void TK8000_AInPort::MachEsJetzt() { StepAIn(*this, Card()); }
TK8000_AOutPort::TK8000_AOutPort() { BuildK8000AOut(*this); }
void TK8000_AOutPort::MachEsJetzt() { StepAOut(*this, Card(), Sent); }

// These ports share the build and step functions with the TK8000 ones; their card comes from
// CardNumber, which TK8000N::UpdatePorts sets.
TK8000N_DOutPort::TK8000N_DOutPort() { BuildK8000DOut(*this); }
void TK8000N_DOutPort::SimStart() {
  Sent = 0xFFFF;
  TIOPort::SimStart();
}
void TK8000N_DOutPort::MachEsJetzt() { StepDOut(*this, Card(), Sent); }
TK8000N_DInPort::TK8000N_DInPort() { BuildK8000DIn(*this); }
void TK8000N_DInPort::MachEsJetzt() { StepDIn(*this, Card()); }
TK8000N_AInPort::TK8000N_AInPort() { BuildK8000AIn(*this); }
void TK8000N_AInPort::MachEsJetzt() { StepAIn(*this, Card()); }
TK8000N_AOutPort::TK8000N_AOutPort() { BuildK8000AOut(*this); }
void TK8000N_AOutPort::MachEsJetzt() { StepAOut(*this, Card(), Sent); }

TK8000Base::TK8000Base(TVellemanPortMaker makePorts) : makePorts_(makePorts) {
  Name = "Velleman K8000";
  GreyInPalette = true;
  BuildPorts(*this, makePorts_);
}

void TK8000Base::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  // Pin counts in the order in which both drivers list their ports: digital out, digital in,
  // analogue in, analogue out.
  if (!PinsMatch(Ports, {16, 16, 4, 9})) BuildPorts(*this, makePorts_);
}

// Lets the ports step once 500 ms have passed: after a step at 1000, a call at 1499 returns and
// one at 1500 runs. The difference is taken in 64 bits without sign, so a tick counter that wraps
// round to a small number gives a large distance and the step runs at once.
void TK8000Base::MachEsJetzt() {
  const std::uint32_t now = GetTickCount();
  if (std::llabs(static_cast<long long>(now) - static_cast<long long>(lastTick_)) < kK8000Gate) return;
  lastTick_ = now;
  TIOInterface::MachEsJetzt();
}

// Common start of both drivers. The port is selected after Start_K8000 and before the first chip
// access, which is ConfigAllIOasOutput.
void TK8000Base::StartCard() {
  LoadK8DLibrary();
  UpdatePorts();
  if (K8DBound()) {
    k8d::Start_K8000.Call();
    // Resolved by the driver class: TK8000 passes a port number, TK8000N an address.
    SelectPort();
    k8d::ConfigAllIOasOutput.Call();
  }
  // The first step of the ports therefore comes 500 ms after the start. Without the library the
  // interface still starts, and the port steps do nothing.
  lastTick_ = GetTickCount();
  TTVicInterface::SimStart();
}

void TK8000Base::SimStop() {
  TTVicInterface::SimStop();
  if (K8DBound()) k8d::Stop_K8000.Call();
}

namespace {
const std::vector<std::string>& CardList() {
  // Built at the first call and then kept, so the texts stay in the language that was set at that
  // time.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l;
    for (int n = 0; n < 4; ++n) l.push_back(Translate("Karte") + " #" + std::to_string(n));
    return l;
  }();
  return list;
}
}  // namespace

TK8000::TK8000() : TK8000Base(MakePorts<TK8000_DOutPort, TK8000_DInPort, TK8000_AInPort, TK8000_AOutPort>) {
  UpdatePorts();
}

// 0 stands for "no port"; RequestPortAccess tests for it.
std::uint16_t TK8000::PortAddress() const {
  static constexpr std::uint16_t addresses[] = {0x378, 0x278, 0x3BC};
  return LptIndex() <= 2 ? addresses[LptIndex()] : 0;
}

void TK8000::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  // An LPT index above 2 (a settings file's) selects no port: shown as such and kept.
  ports_ = lptKept_.Entries({"LPT 1 ($378)", "LPT 2 ($278)", "LPT 3 ($3BC)"}, LptIndex(),
                            "LPT " + std::to_string(LptIndex() + 1) + NotPresentHere());
  lptCopy_ = lptKept_.Shown();
  // Limited to the four entries of the card list.
  cardCopy_ = std::min(Card(), 3);
  if (!KonfigDlg) return;
  KonfigDlg->Rows().AddCombo("Port [LPT]", lptCopy_, ports_, 140);
  KonfigDlg->Rows().AddCombo(Translate("Karte"), cardCopy_, CardList(), 140);
}

void TK8000::setKonfigData() {
  // Packs both choices into one number: the LPT index in the low four bits, the card above them.
  // LPT 2 (index 1) with card 2 gives 1 + 32 = 0x21.
  BaseAddress = static_cast<std::uint16_t>(lptKept_.Picked(lptCopy_) + 16 * std::clamp(cardCopy_, 0, 3));
  TIOInterface::setKonfigData();
  UpdatePorts();
}

void TK8000::readFromStream(TStream& stream, TReader& r) {
  TK8000Base::readFromStream(stream, r);
  // The card field holds 0..3; an LPT index above 2 stays, and selects no port.
  BaseAddress = static_cast<std::uint16_t>((BaseAddress & 0x0F) | (std::min(Card(), 3) << 4));
  UpdatePorts();
}

// Asks for the four registers from the base address on, for example 0x378 to 0x37B. With no port
// selected it returns 1 without asking.
int TK8000::RequestPortAccess() {
  if (PortAddress() == 0) return 1;
  return NT40().SetPortAccess(PortAddress(), static_cast<std::uint16_t>(PortAddress() + 3), true);
}

void TK8000::SelectPort() {
  // The library's numbers differ from the index: LPT 1 is 1, LPT 2 is 2 and the port at 0x3BC is
  // 0.
  static constexpr k8d::Int numbers[] = {1, 2, 0};
  if (LptIndex() <= 2) k8d::SelectI2CprinterPort.Call(numbers[LptIndex()]);
}

void TK8000::SimStart() { StartCard(); }

void TK8000::WriteSettings(TIniFile& ini, const std::string& section) {
  // Two hex digits hold both fields, card first: "21" is card 2 on LPT 2.
  WriteDevice(ini, section, Name, BaseAddress & 0xFF, 2);
}

void TK8000::ReadSettings(TIniFile& ini, const std::string& section) {
  // A missing entry reads as LPT 1 and card 0. The card is limited to 3 while the LPT digit is
  // kept as it is: "71" becomes 0x31.
  const std::uint16_t device = HexToWord(ini.ReadString(section, "Device", "00"));
  BaseAddress = static_cast<std::uint16_t>((device & 0x0F) | (std::min((device >> 4) & 0x0F, 3) << 4));
  UpdatePorts();
}

TK8000N::TK8000N() : TK8000Base(MakePorts<TK8000N_DOutPort, TK8000N_DInPort, TK8000N_AInPort, TK8000N_AOutPort>) {
  // The ports must already exist here, because CardField looks into Ports[1].
  UpdatePorts();
}

// The card number is kept in Extra[9] of the first digital input pin, as BaseAddress is taken up
// by the full port address. A port list that is replaced thus brings its own card number with it.
std::int32_t& TK8000N::CardField() {
  // Only a port list that lacks the pin (while a record is replaced) gets the stand-in.
  static std::int32_t none = 0;
  // The assignment clears what an earlier caller may have written through the reference.
  if (Ports.size() < 2 || Ports[1]->Pins.empty()) return none = 0;
  return Ports[1]->Pins[0]->Extra[9];
}

// Limits the stored card to 0..3, writes it back and hands it to the ports. It has to run after
// each change of the card or the port list, or the ports go on using the old card.
void TK8000N::UpdatePorts() {
  const std::int32_t card = std::clamp(CardField(), 0, 3);
  CardField() = card;
  for (auto& p : Ports)
    if (auto* port = dynamic_cast<TK8000N_Port*>(p.get())) port->CardNumber = card;
  TIOInterface::UpdatePorts();
}

void TK8000N::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  // A member, since the edit row changes it after this method has returned; setKonfigData turns it
  // back into a number.
  addressText_ = VellemanHex(BaseAddress, 4);
  KonfigDlg->Rows().AddEdit(Translate("Adresse") + " [hex]", addressText_, 4, 50);
  // A copy: the pins panel may replace the pin while the dialog is open.
  cardCopy_ = std::clamp(CardField(), 0, 3);
  KonfigDlg->Rows().AddCombo(Translate("Karte"), cardCopy_, CardList(), 140);
}

void TK8000N::setKonfigData() {
  BaseAddress = HexToWord(addressText_);
  // Comes before UpdatePorts, which reads the card from this field and passes it on.
  CardField() = std::clamp(cardCopy_, 0, 3);
  TIOInterface::setKonfigData();
  UpdatePorts();
}

void TK8000N::readFromStream(TStream& stream, TReader& r) {
  TK8000Base::readFromStream(stream, r);
  // Runs after the base has replaced unfitting ports, so that the final port objects get their
  // card.
  UpdatePorts();
}

int TK8000N::RequestPortAccess() {
  // The four registers must lie within the port space.
  if (BaseAddress > 0xFFFC) return 1;
  // 0xFFFC is the highest usable base, as its last register is 0xFFFF. From 0xFFFD on, the sum
  // would wrap round to 0 in 16 bits.
  return NT40().SetPortAccess(BaseAddress, static_cast<std::uint16_t>(BaseAddress + 3), true);
}

// Takes the address itself, so ports other than the three of TK8000 can be used.
void TK8000N::SelectPort() { k8d::SetI2CprinterPortAddress.Call(static_cast<k8d::Int>(BaseAddress)); }

void TK8000N::SimStart() { StartCard(); }
