/*
 * A driver step serves one port, and that port finishes its whole transfer within the step: it
 * shifts a word of up to 16 bits out, or reads one back into its pins. The ports of a module share
 * one serial object and its lines, so the driver steps none of them while a pause is running.
 * Output ports keep what they last sent and stay off the lines until it changes, while input ports
 * read at every turn. A start runs the base start first and then brings the lines and the module
 * to rest.
 */
#include "hardware/modules/IO_KolterUSB.h"

#include "core/Translate.h"
#include "platform/Clock.h"

namespace {

// Every module port's step begins with this test and does nothing when no open serial object comes
// back.
bool OpenedPort(const TSerialPort& port) { return serialmod::Open(port) != nullptr; }

void DigitalPin(TIOPort& port, const std::string& name, const std::string& shortName) {
  port.AddPin(name, shortName, 0, 5.0L, false);
}

void Lines(TCate& c, TSerialLine line, bool on) {
  CommQuietly([&] {
    switch (line) {
      case TSerialLine::Dtr: c.SetDTR(on); break;
      case TSerialLine::Rts: c.SetRTS(on); break;
      case TSerialLine::Break: c.SetBreak(on); break;
    }
  });
}

// Bit i drives pin i, so the value 2 puts 0 V on the first pin and 5 V on the second. The limit of
// 16 is the width of the word; further pins keep their value.
void LogicPins(TIOPort& port, std::uint16_t bits) {
  for (std::size_t i = 0; i < port.Pins.size() && i < 16; ++i) port.Pins[i]->SetValue((bits >> i) & 1u ? 5.0L : 0.0L);
}

}  // namespace

// ---- base port ----

void TKolterUSBPort::Line(TSerialLine line, bool on) {
  // Without a serial object the call has no effect, so a transfer runs through to its end instead
  // of failing halfway.
  if (TCate* c = Comm()) Lines(*c, line, on);
}

void TKolterUSBPort::DataHigh() { Line(TSerialLine::Dtr, true); }
void TKolterUSBPort::DataLow() { Line(TSerialLine::Dtr, false); }

// The break is cleared first so that setting it makes a real edge even if the line was left on.
// The pulse ends with the line low, ready for the next bit.
void TKolterUSBPort::ClockPulse() {
  Line(TSerialLine::Break, false);
  Line(TSerialLine::Break, true);
  Delay(6);
  Line(TSerialLine::Break, false);
}

// The argument last is the index of the final bit, not a count: 1 sends two bits, 15 sends
// sixteen. The value 0x6000 with last 15 goes out as thirteen zeros, two ones and a zero.
void TKolterUSBPort::WriteBits(std::uint16_t value, int last) {
  Line(TSerialLine::Rts, true);
  Delay(1);
  for (int i = 0; i <= last; ++i) {
    if ((value >> i) & 1u) DataHigh();
    else DataLow();
    // The data line must already hold the bit when its clock pulse comes.
    ClockPulse();
  }
  Line(TSerialLine::Rts, false);
  Delay(1);
}

// The DTR pulse comes before any clock. A bit stays 0 when its line is low or no serial object is
// there; last may be at most 15, the width of the result.
std::uint16_t TKolterUSBPort::ReadBits(int last) {
  Line(TSerialLine::Dtr, true);
  Line(TSerialLine::Dtr, false);
  std::uint16_t v = 0;
  for (int i = 0; i <= last; ++i) {
    TCate* c = Comm();
    // Sampling comes before the clock pulse because bit 0 is read before anything has been
    // shifted.
    if (c && ReadModemLine(*c, 1)) v = static_cast<std::uint16_t>(v | (1u << i));
    ClockPulse();
  }
  return v;
}

// ---- base driver ----

TKolterUSBInterface::TKolterUSBInterface() {
  Name = "Kolter USB Interface";
  HelpContext = 38000;
}

// MachEsJetzt advances the index before using it, so with two ports the first step after a start
// serves the second one. ResetModule drives the lines itself and therefore follows the base start.
void TKolterUSBInterface::SimStart() {
  PortIndex = 0;
  TSerialInterface::SimStart();
  ResetModule();
}

void TKolterUSBInterface::MachEsJetzt() {
  for (const auto& p : Ports)
    if (p->InDelay) return;
  // With no ports the index would wrap to 0 and still reach into an empty list.
  if (Ports.empty()) return;
  ++PortIndex;
  if (PortIndex >= static_cast<int>(Ports.size())) PortIndex = 0;
  Ports[static_cast<std::size_t>(PortIndex)]->MachEsJetzt();
}

// The base setup runs first, so these values replace whatever it chose.
void TKolterUSBInterface::SetupComm() {
  TSerialInterface::SetupComm();
  TCate& c = GetComm();
  CommQuietly([&] { c.SetBaudRate(TBaudRate::_256000); });
  CommQuietly([&] { c.SetDatabits(TDataBits::_7); });
  CommQuietly([&] { c.SetParity(TParity::None); });
  CommQuietly([&] { c.SetStopbits(TStopBits::_1); });
}

// With DTR low, RTS is raised and dropped eight times without a clock pulse, so these frames shift
// no bits. The waits block the caller for 5 + 8 * 3 = 29 units of Sleep.
void TKolterUSBInterface::ResetModule() {
  TCate& c = GetComm();
  Lines(c, TSerialLine::Break, false);
  Lines(c, TSerialLine::Dtr, false);
  Lines(c, TSerialLine::Rts, false);
  Sleep(5);
  for (int i = 0; i < 8; ++i) {
    Lines(c, TSerialLine::Dtr, false);
    Lines(c, TSerialLine::Rts, true);
    Sleep(3);
    Lines(c, TSerialLine::Dtr, false);
    Lines(c, TSerialLine::Rts, false);
  }
}

// ---- counter ----

TMini_CounterInPort::TMini_CounterInPort() {
  Name = ByLanguage("Zähler", "Counter", "Compteur");
  AddPin(ByLanguage("Zählerstand", "Count", "Compteur"), "Z", 0, 4294967295.0L, true);
  SetIsInput(true);
}

// The word written before each read picks the half of the count: 0 for the low 16 bits, 0x8000 for
// the high ones. A high half of 1 and a low half of 5 give 65541; two halves of 65535 give
// 4294967295, the pin's upper limit, without overflow.
void TMini_CounterInPort::MachEsJetzt() {
  if (!OpenedPort(*this)) return;
  WriteBits(0, 15);
  const std::uint32_t low = ReadBits(15);
  WriteBits(0x8000, 15);
  const std::uint32_t high = ReadBits(15);
  if (!Pins.empty()) Pins[0]->SetValue(static_cast<Extended>(high * 65536u + low));
}

TMini_CounterOutPort::TMini_CounterOutPort() {
  Name = "Reset";
  DigitalPin(*this, "Reset", "RST");
  SetIsInput(false);
}

// Starting from low means that a pin already high at the start counts as a rise, and its later
// fall triggers the reset.
void TMini_CounterOutPort::SimStart() {
  TKolterUSBPort::SimStart();
  LastReset = false;
}

void TMini_CounterOutPort::MachEsJetzt() {
  if (!OpenedPort(*this) || Pins.empty()) return;
  // The threshold lies midway between the 0 V and 5 V of a digital pin.
  const bool state = Pins[0]->GetValue() > 2.5L;
  if (state == LastReset) return;
  LastReset = state;
  // The falling edge clears the count.
  if (state) return;
  // Bits 13 and 14 are raised by one word and dropped by the next, so the module is not left with
  // them set.
  WriteBits(0x6000, 15);
  WriteBits(0, 15);
}

TMini_Counter::TMini_Counter() {
  Name = "Kolter USB-Counter";
  AdoptPorts<TMini_CounterInPort, TMini_CounterOutPort>();
}

// ---- D/A converter ----

TMini_DACOutPort::TMini_DACOutPort() {
  Name = ByLanguage("DAC-Ausgang", "DAC output", "Sortie DAC");
  TPin& p = AddPin("DAC", "DAC", -10.0L, 10.0L, true);
  p.RawMin = 0;
  p.RawMax = 65535;
  SetIsInput(false);
}

void TMini_DACOutPort::MachEsJetzt() {
  if (!OpenedPort(*this) || Pins.empty()) return;
  TPin& p = *Pins[0];
  // A changed range never outlives a step.
  p.Low = -10.0L;
  p.High = 10.0L;
  p.RawMin = 0;
  p.RawMax = 65535;
  // The scale is inverted: raw 0 becomes 65535 and raw 65535 becomes 0.
  const auto word = static_cast<std::uint16_t>(65535 - p.GetRaw());
  if (word == LastWord) return;
  LastWord = word;
  WriteBits(word, 15);
}

TMini_DAC::TMini_DAC() {
  Name = "Kolter USB-DAC1";
  AdoptPorts<TMini_DACOutPort>();
}

// ---- outputs on change ----

void TKolterUSBOutPort::SimStart() {
  // The two-line and four-line ports mask their words to at most 3 and 15, which never equal
  // 0xFFFF, so their first step after a start sends the pins' state.
  TKolterUSBPort::SimStart();
  LastWord = 0xFFFF;
}

// The whole word is compared, so callers with fewer lines mask it first; otherwise a change in an
// unused bit would cause a transfer.
void TKolterUSBOutPort::WriteChanged(std::uint16_t word, int last) {
  if (word == LastWord) return;
  LastWord = word;
  WriteBits(word, last);
}

TMini_IOOutPort::TMini_IOOutPort() {
  Name = ByLanguage("Relaisausgänge", "Relay outputs", "Sorties relais");
  DigitalPin(*this, "Relais 1", "R1");
  DigitalPin(*this, "Relais 2", "R2");
  SetIsInput(false);
}

void TMini_IOOutPort::MachEsJetzt() {
  if (!OpenedPort(*this)) return;
  // The mask keeps two bits and the final index 1 sends exactly those two.
  WriteChanged(static_cast<std::uint16_t>(GetPortWord() & 3u), 1);
}

TMini_IOInPort::TMini_IOInPort() {
  Name = ByLanguage("Optoeingänge", "Opto inputs", "Entrées Opto");
  DigitalPin(*this, "Opto 1", "O1");
  DigitalPin(*this, "Opto 2", "O2");
  SetIsInput(true);
}

void TMini_IOInPort::MachEsJetzt() {
  if (!OpenedPort(*this)) return;
  LogicPins(*this, ReadBits(1));
}

TMini_IO::TMini_IO() {
  Name = "Kolter USB-IO";
  AdoptPorts<TMini_IOOutPort, TMini_IOInPort>();
}

TMini_ProtoOutPort::TMini_ProtoOutPort() {
  Name = ByLanguage("TTL-Ausgänge", "TTL outputs", "Sorties TTL");
  const std::string stem = ByLanguage("TTL-Ausgang ", "TTL output ", "Sortie TTL ");
  for (int n = 0; n < 16; ++n) DigitalPin(*this, stem + std::to_string(n), "O" + std::to_string(n));
  SetIsInput(false);
}

void TMini_ProtoOutPort::MachEsJetzt() {
  if (!OpenedPort(*this)) return;
  WriteChanged(GetPortWord(), 15);
}

TMini_ProtoInPort::TMini_ProtoInPort() {
  Name = ByLanguage("TTL-Eingänge", "TTL inputs", "Entrées TTL");
  const std::string stem = ByLanguage("TTL-Eingang ", "TTL input ", "Entrée TTL ");
  for (int n = 0; n < 16; ++n) DigitalPin(*this, stem + std::to_string(n), "I" + std::to_string(n));
  SetIsInput(true);
}

void TMini_ProtoInPort::MachEsJetzt() {
  if (!OpenedPort(*this)) return;
  // All 16 bits belong to pins here, so the word is set as a whole.
  SetPortWord(ReadBits(15));
}

TMini_Proto::TMini_Proto() {
  Name = "Kolter USB-Proto";
  AdoptPorts<TMini_ProtoOutPort, TMini_ProtoInPort>();
}

TOpto4OutOutPort::TOpto4OutOutPort() {
  Name = ByLanguage("Ausgänge", "Outputs", "Sorties");
  for (int n = 1; n <= 4; ++n) DigitalPin(*this, "Opto " + std::to_string(n), "O" + std::to_string(n));
  SetIsInput(false);
}

void TOpto4OutOutPort::MachEsJetzt() {
  if (!OpenedPort(*this)) return;
  // The word 5 goes out as 1, 0, 1, 0, one bit for each of the four outputs.
  WriteChanged(static_cast<std::uint16_t>(GetPortWord() & 0xFu), 3);
}

TOpto4Out::TOpto4Out() {
  Name = "Kolter USB Opto-4 Out";
  AdoptPorts<TOpto4OutOutPort>();
}

TOpto4InInPort::TOpto4InInPort() {
  Name = ByLanguage("Eingänge", "Inputs", "Entrées");
  for (int n = 1; n <= 4; ++n) DigitalPin(*this, "Opto " + std::to_string(n), "O" + std::to_string(n));
  SetIsInput(true);
}

void TOpto4InInPort::MachEsJetzt() {
  if (!OpenedPort(*this)) return;
  LogicPins(*this, ReadBits(3));
}

TOpto4In::TOpto4In() {
  Name = "Kolter USB Opto-4 In";
  AdoptPorts<TOpto4InInPort>();
}
