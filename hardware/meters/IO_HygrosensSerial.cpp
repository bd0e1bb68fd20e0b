/*
 * Reads serial sensor instruments and puts their readings on input pins. The line reader gathers
 * waiting bytes in text_ and passes lines ended by a carriage return to HandleLine, where each
 * kind of port picks hex values out of fixed columns. On the temperature bus an "I" line selects
 * the sensor and the "V" lines after it carry its values, so the order of lines matters there; the
 * humidity and weather ports find the channel number in the "V" line itself. The Dostmann port
 * works the other way round: a timer sends a request and the reply is collected byte by byte up to
 * a newline. The driver classes set the line parameters and keep their pin list in step with the
 * port's pins.
 */
#include "hardware/meters/IO_HygrosensSerial.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/ByteSequence.h"
#include "core/Format.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/Timer.h"

namespace {

// Sizes the stack buffer and limits the read in MachEsJetzt, so both have to use this one
// constant.
constexpr int kHygrosensSerialReadPerCycle = 1000;
constexpr std::size_t kHygrosensSerialMaxLine = 50;
// Limits SetPinCount as well as the spin row in the dialog.
constexpr int kMaxSensors = 64;
constexpr int kDefaultSensors = 20;
constexpr std::size_t kMaxP500Line = 255;

void SetupHygrosensLine(TSerialInterface& d) {
  SetupInstrumentLine(d, TBaudRate::___4800, TDataBits::_8, TParity::None, TStopBits::_1, false);
}

constexpr std::size_t kIdentityLength = 12;

// Plain ASCII ranges do not depend on the locale. Characters such as '#' and '?' fall outside them
// and so count as the edge of an identity.
bool IdentityChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The name holds the identity as a whole, not as a piece of a longer one.
bool NamesIdentity(std::string_view name, std::string_view id) {
  // The search resumes one character after a rejected hit, so a later whole match is still found.
  // "0123456789AB" is found in "#0123456789AB" but not in "#0123456789ABC", where an identity
  // character follows.
  for (std::size_t at = name.find(id); at != std::string_view::npos; at = name.find(id, at + 1)) {
    const std::size_t end = at + id.size();
    if ((at == 0 || !IdentityChar(name[at - 1])) && (end == name.size() || !IdentityChar(name[end]))) return true;
  }
  return false;
}

// An index outside the pins is ignored, so line handlers need not check the pin count first.
void HygrosensSerialSetPin(TIOPort& port, int i, Extended v) {
  if (i >= 0 && i < static_cast<int>(port.Pins.size())) port.Pins[static_cast<std::size_t>(i)]->SetValue(v);
}

}  // namespace

// ---- the line reader ----

void THygrosensLinePort::SimStart() {
  TSerialPort::SimStart();
  // Drops a partial line of the previous run, which would otherwise be joined to the first new
  // bytes.
  text_.Clear();
}

void THygrosensLinePort::MachEsJetzt() {
  std::uint8_t buffer[kHygrosensSerialReadPerCycle];
  const int n = ReadWaiting(*this, buffer, kHygrosensSerialReadPerCycle);
  if (n <= 0) return;
  text_.Append(buffer, n, '\r', true);
  std::string_view line;
  // At most one line is handled per call, and only in a call that received bytes.
  if (text_.TakeLine('\r', kHygrosensSerialMaxLine, 0, line)) HandleLine(line);
}

// ---- temperature bus ----

THT_Temp16AInPort::THT_Temp16AInPort() {
  Name = ByLanguage("Temperatursensoren", "Temperature sensors", "Capteurs température");
  SetPinCount(kDefaultSensors);
}

void THT_Temp16AInPort::SetPinCount(int n) {
  // Pins are added and removed at the end only, so the remaining ones keep their names and with
  // them the sensors bound to them.
  n = std::clamp(n, 1, kMaxSensors);
  while (static_cast<int>(Pins.size()) > n) Pins.pop_back();
  while (static_cast<int>(Pins.size()) < n) {
    const std::string k = std::to_string(Pins.size() + 1);
    // The default name holds no '#', which marks the pin as free for HandleLine to bind.
    TPin& p = AddPin("Sensor " + k, "T" + k, -55, 125, false);
    p.RawMin = 0;
    p.RawMax = 65535;
  }
  SetIsInput(true);
  // A selection beyond the new end is dropped; otherwise enlarging the list later would let it
  // point at an unrelated pin.
  if (CurrentSensor >= n) CurrentSensor = -1;
}

void THT_Temp16AInPort::SimStart() {
  // Values are ignored until an "I" line of this run has named a sensor.
  CurrentSensor = -1;
  THygrosensLinePort::SimStart();
}

void THT_Temp16AInPort::HandleLine(std::string_view line) {
  // Seven characters make the four value digits complete and keep substr(7) within its allowed
  // range.
  if (line.size() < 7) return;
  if (line[0] == 'I') {
    const std::string_view id = line.substr(7, kIdentityLength);
    // A line cut inside the identity names no sensor: a piece of one identity is
    // found in another sensor's pin name (every bound name holds "#", many share
    // their first digits), and the reading after it is nobody's.
    if (id.size() < kIdentityLength) {
      CurrentSensor = -1;
      return;
    }
    const int count = static_cast<int>(Pins.size());
    // A pin already bound to this identity is looked for before a free one is taken, so a known
    // sensor returns to its own pin and is not bound twice.
    int found = -1;
    for (int i = 0; i < count && found < 0; ++i)
      if (NamesIdentity(Pins[static_cast<std::size_t>(i)]->Name, id)) found = i;
    if (found >= 0) {
      std::string& name = Pins[static_cast<std::size_t>(found)]->Name;
      // '#' is the mark of a bound pin. A name that holds the identity with '?' must get it too,
      // or the search for a free pin would give this pin to another sensor.
      std::replace(name.begin(), name.end(), '?', '#');
    } else {
      for (int i = 0; i < count && found < 0; ++i)
        if (Pins[static_cast<std::size_t>(i)]->Name.find('#') == std::string::npos) found = i;
      if (found >= 0) {
        std::string& name = Pins[static_cast<std::size_t>(found)]->Name;
        name.assign(1, '#');
        name.append(id);
      }
    }
    // Stays -1 when the identity is new and no pin is free; the values that follow are then
    // dropped.
    CurrentSensor = found;
    // The driver's list shows the new name too.
    if (found >= 0 && Driver && found < static_cast<int>(Driver->Pins.size()))
      Driver->Pins[static_cast<std::size_t>(found)]->Name = Pins[static_cast<std::size_t>(found)]->Name;
  } else if (line[0] == 'V' && CurrentSensor >= 0) {
    // The word is signed, in hundredths of a degree: "V0109C4" holds 09C4, which is 2500 and gives
    // 25.00.
    HygrosensSerialSetPin(*this, CurrentSensor, SignedHexWord(line.substr(3, 4)) / 100.0L);
  }
}

THT_FeuchteAInPort::THT_FeuchteAInPort() {
  Name = ByLanguage("Feuchte/Temperatursensor", "Humidity/temperature sensor", "Capteur Humidité/température");
  // HandleLine writes to pins 0 and 1 by number, so the list has to start empty.
  Pins.clear();
  AddPin(ByLanguage("Temperatur", "Temperature", "Température"), "T", -55, 125, false);
  AddPin(ByLanguage("Feuchte", "Humidity", "Humidité"), ByLanguage("F", "H", "H"), 0, 100, false);
  SetIsInput(true);
}

// Leading blanks and control characters are removed first, so that the columns count from the 'V'.
// The unsigned cast keeps bytes above 0x7F from passing as negative and being stripped.
void THT_FeuchteAInPort::HandleLine(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= ' ') line.remove_prefix(1);
  if (line.size() < 7 || line[0] != 'V') return;
  const int channel = HexToWord(line.substr(1, 2));
  const int value = SignedHexWord(line.substr(3, 4));
  if (channel == 1) HygrosensSerialSetPin(*this, 0, value / 100.0L);
  // Humidity comes in steps of 1/200: "V021770" holds 6000 and gives 30 %.
  if (channel == 2) HygrosensSerialSetPin(*this, 1, value / 200.0L);
}

THT_Temp16::THT_Temp16() {
  Name = BiboName();
  HelpContext = 18830;
  AdoptPorts<THT_Temp16AInPort>();
}

std::string THT_Temp16::BiboName() const {
  return ByLanguage("HYGROSENS\rTemperatursystem", "HYGROSENS\rtemperature system", "Température sys.\rHYGROSENS");
}

THT_Temp16AInPort* THT_Temp16::SensorPort() const { return dynamic_cast<THT_Temp16AInPort*>(Port(0)); }

void THT_Temp16::SetupComm() { SetupHygrosensLine(*this); }

// The port is resized first, because the driver's pin list is rebuilt from it and HandleLine
// copies names between the two by index.
void THT_Temp16::ApplyChannels(int n) {
  if (THT_Temp16AInPort* p = SensorPort()) p->SetPinCount(n);
  RebuildPinList();
}

void THT_Temp16::getKonfigData() {
  TInstrumentInterface::getKonfigData();
  const THT_Temp16AInPort* p = SensorPort();
  DlgChannels = p ? static_cast<int>(p->Pins.size()) : 1;
  ChannelRow = nullptr;
  if (!KonfigDlg) return;
  ChannelRow = KonfigDlg->Rows().AddSpin(Translate("Kanäle"), DlgChannels, 1, kMaxSensors, 90);
  TPropRow* spin = ChannelRow;
  // A change takes effect at once, while the dialog is still open, so the pin panel can show the
  // new pins.
  spin->OnChange = [this, spin] {
    DlgChannels = spin->Value();
    ApplyChannels(DlgChannels);
    SetPinPanelPorts(Ports);
  };
}

void THT_Temp16::setKonfigData() {
  TInstrumentInterface::setKonfigData();
  ApplyChannels(DlgChannels);
  // The row belongs to the dialog, so the pointer is not kept once the settings are taken over.
  ChannelRow = nullptr;
}

void THT_Temp16::readFromStream(TStream& stream, TReader& reader) {
  TInstrumentInterface::readFromStream(stream, reader);
  // Passing the loaded count through ApplyChannels brings it into the range 1 to 64 and rebuilds
  // the pin list.
  if (THT_Temp16AInPort* p = SensorPort()) ApplyChannels(static_cast<int>(p->Pins.size()));
}

THT_Feuchte::THT_Feuchte() {
  Name = "HYGROSENS";
  // The base constructor has already adopted a temperature port, which must go before the humidity
  // port takes its place.
  FreePorts();
  AdoptPorts<THT_FeuchteAInPort>();
}

std::string THT_Feuchte::BiboName() const {
  return ByLanguage("HYGROSENS Feuchte-\rTemperatursensor", "HYGROSENS humidity-\rtemperature sens.",
                    "Capteur humidité-\rtempérature HYGROSENS");
}

void THT_Feuchte::getKonfigData() {
  THT_Temp16::getKonfigData();
  // The row is shown but locked, since this sensor has two fixed pins; it is null when there is no
  // dialog.
  if (ChannelRow) ChannelRow->SetEnabled(false);
}

void THT_Feuchte::setKonfigData() {
  // Skips THT_Temp16's version on purpose: that one would apply a channel count.
  TInstrumentInterface::setKonfigData();
  ChannelRow = nullptr;
}

void THT_Feuchte::readFromStream(TStream& stream, TReader& reader) {
  TInstrumentInterface::readFromStream(stream, reader);
  // Two fixed pins, whatever a damaged record held.
  if (Ports.empty() || Ports[0]->Pins.size() != 2) {
    FreePorts();
    Ports.push_back(std::make_unique<THT_FeuchteAInPort>());
  }
  RebuildPinList();
}

// ---- weather station ----

THT_WetterAInPort::THT_WetterAInPort() {
  Name = Translate("Kanäle");
  struct TChannel {
    const char* Name;
    const char* Short;
    Extended Low, High;
  };
  // The order is part of the protocol: channel n of a line goes to pin n - 1, and the scaling in
  // HandleLine goes by the same numbers.
  static constexpr TChannel kChannels[] = {
      {"Air temperature [°C]", "TA", -300, 300}, {"Rel. humidity [%]", "RH", 0, 100},
      {"Dew point [°C]", "TD", -300, 300},       {"Abs. humidity [g/m3]", "AH", 0, 100},
      {"Light1/AUX1 [Lx]", "L1", 0, 65535},      {"Light2/AUX2 [Lx]", "L2", 0, 65535},
      {"Light3/AUX3 [Lx]", "L3", 0, 65535},      {"Light4/AUX4 [Lx]", "L4", 0, 65535},
      {"Air pressure [Pa]", "PA", 0, 1000000}};
  for (const TChannel& c : kChannels) AddPin(c.Name, c.Short, c.Low, c.High, false);
  SetIsInput(true);
}

void THT_WetterAInPort::HandleLine(std::string_view line) {
  if (line.size() < 7 || line[0] != 'V') return;
  const int channel = HexToWord(line.substr(1, 2)) & 0xFF;
  if (channel == 0 || channel > static_cast<int>(Pins.size())) return;
  const std::uint16_t raw = HexToWord(line.substr(3, 4));
  // The same word is read both ways: FF38 is 65336 unsigned but -200 signed, which as a
  // temperature is -2.00. Channels 5 to 8 take the unsigned word unscaled.
  const int signedRaw = static_cast<std::int16_t>(raw);
  Extended v = raw;
  switch (channel) {
    case 1:
    case 3: v = signedRaw / 100.0L; break;
    case 2: v = signedRaw / 200.0L; break;
    case 4: v = raw / 100.0L; break;
    case 9: {
      // The low half of the single follows in characters 8..11; a shorter line carries none.
      if (line.size() < 11) return;
      // Air pressure is an IEEE single sent high half first: in "V0947C5E680" the halves 47C5 and
      // E680 join to 47C5E680, which is 101325.
      const std::uint32_t bits = (static_cast<std::uint32_t>(raw) << 16) | HexToWord(line.substr(7, 4));
      const Extended x = std::bit_cast<float>(bits);
      if (std::isnan(x)) return;
      // Singles this large are whole numbers already.
      v = std::fabs(x) < 1e18L ? static_cast<Extended>(DelphiRound(x)) : x;
      break;
    }
    default: break;
  }
  HygrosensSerialSetPin(*this, channel - 1, v);
}

THT_Wetter::THT_Wetter() {
  Name = "HYGROSENS " + Translate("Wetter");
  GreyInPalette = true;
  AdoptPorts<THT_WetterAInPort>();
}

std::string THT_Wetter::BiboName() const { return "HYGROSENS\r" + Translate("Wetter"); }

void THT_Wetter::SetupComm() { SetupHygrosensLine(*this); }

// ---- Dostmann thermometer ----

TP500InPort::TP500InPort() {
  Name = ByLanguage("Temperaturfühler", "Temperature sensors", "Capteurs de température");
  TPin& p = AddPin(ByLanguage("Temperatur 1", "Temperature 1", "Température 1"), "T1", 0, 5.0L, false);
  p.RawMax = 255;
  SetIsInput(true);
}

TP500InPort::~TP500InPort() {
  // The timer's callback holds this object's address and must not run after its destruction.
  if (timer_) timer_->Stop();
}

void TP500InPort::StartPolling() {
  // Made at the first start: a driver that never runs holds no timer.
  if (!timer_) timer_ = TimerFactory().Create(TTickThread::Main, [this] { Poll(); });
  timer_->Start(1000);
}

void TP500InPort::StopPolling() {
  if (timer_) timer_->Stop();
}

bool TP500InPort::Polling() const { return timer_ && timer_->Running(); }

// Only sends the request; the reply is picked up later by MachEsJetzt.
void TP500InPort::Poll() { WriteText(*this, "A"); }

// Takes one byte per call and sets the pin only when the newline arrives, so a reply in progress
// leaves the old reading in place.
void TP500InPort::MachEsJetzt() {
  std::uint8_t byte = 0;
  if (ReadWaiting(*this, &byte, 1) != 1) return;
  // A reply that never ends is dropped rather than kept growing.
  if (byte != '\n' && text_.Size() >= kMaxP500Line) text_.Clear();
  text_.Push(static_cast<char>(byte));
  if (byte != '\n') return;
  HygrosensSerialSetPin(*this, 0, StrToValue(text_.View()));
  text_.Clear();
}

TP500::TP500() {
  Name = ByLanguage("Dostmann Thermometer", "Dostmann thermometer", "Thermomètre Dostmann");
  GreyInPalette = true;
  AdoptPorts<TP500InPort>();
}

std::string TP500::BiboName() const {
  return ByLanguage("Dostmann\rThermometer", "Dostmann\rthermometer", "Thermomètre\rDostmann");
}

TP500InPort* TP500::ProbePort() const { return dynamic_cast<TP500InPort*>(Port(0)); }

void TP500::SetupComm() {
  SetupInstrumentLine(*this, TBaudRate::___2400, TDataBits::_8, TParity::None, TStopBits::_2, false);
}

void TP500::SimStart() {
  TInstrumentInterface::SimStart();
  TP500InPort* p = ProbePort();
  TCate& c = GetComm();
  if (!p || !InstrumentPortOpen(*p)) return;
  // A failure to set the control lines is ignored, and polling starts all the same.
  try {
    c.SetRTS(true);
    c.SetDTR(false);
  } catch (const ECommError&) {
  }
  // Cleared before the first request, so the rest of an old reply cannot run into the new one.
  p->ClearText();
  p->StartPolling();
}

void TP500::SimStop() {
  // Polling ends before the base class stops, the reverse of SimStart, so the timer sends no
  // request into a stopped driver.
  if (TP500InPort* p = ProbePort()) p->StopPolling();
  TInstrumentInterface::SimStop();
}
