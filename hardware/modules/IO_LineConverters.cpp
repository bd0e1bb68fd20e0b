/*
 * Reads analog-to-digital converters by toggling a serial port's handshake lines and assembling
 * the answer bits into pin values. Each step, a port's MachEsJetzt builds a line object,
 * TRegisterLines or TComLines, and passes it to a sequence function that shifts out the channel
 * address, samples CTS and stores the result. Where a module has several channels, TConverterState
 * carries the next one from step to step. SimStart puts the lines into the idle state that some
 * sequences rely on without setting it themselves, above all the break state. The driver classes
 * at the end only name a module, hold its address or COM port and own its one port.
 */
#include "hardware/modules/IO_LineConverters.h"

#include <array>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/modules/IO_PortCards.h"
#include "platform/Clock.h"

namespace hslines {

// ---- register side ----

void TRegisterLines::WriteMcr(std::uint8_t value) {
  // Repeated writes are the Conrad module's only timing.
  for (int i = 0; i < repeat_; ++i) WritePortByte(static_cast<std::uint16_t>(base_ + 4), value);
}

// Read-modify-write, so the other modem-control bits keep their state. With a repeat count of 10,
// one line change costs one read and ten writes.
void TRegisterLines::McrBit(std::uint8_t bit, bool on) {
  const std::uint8_t v = ReadPortByte(static_cast<std::uint16_t>(base_ + 4));
  WriteMcr(static_cast<std::uint8_t>(on ? v | bit : v & ~bit));
}

// Unlike McrBit, this builds the value from nothing, so every MCR bit other than DTR and RTS
// becomes 0.
void TRegisterLines::Mcr(bool dtr, bool rts) { WriteMcr(static_cast<std::uint8_t>((dtr ? 1 : 0) | (rts ? 2 : 0))); }

void TRegisterLines::Break(bool on) {
  const std::uint8_t v = ReadPortByte(static_cast<std::uint16_t>(base_ + 3));
  WritePortByte(static_cast<std::uint16_t>(base_ + 3), static_cast<std::uint8_t>(on ? v | 0x40 : v & ~0x40));
}

void TRegisterLines::Lcr(std::uint8_t value) { WritePortByte(static_cast<std::uint16_t>(base_ + 3), value); }

// The mask may clear more than the break bit: 0xB0 keeps bits 7, 5 and 4 and clears bit 6 together
// with bits 0 to 3.
void TRegisterLines::BreakOffMasked(std::uint8_t mask) {
  const std::uint8_t v = ReadPortByte(static_cast<std::uint16_t>(base_ + 3));
  WritePortByte(static_cast<std::uint16_t>(base_ + 3), static_cast<std::uint8_t>(v & mask));
}

bool TRegisterLines::Cts() { return ReadPortByte(static_cast<std::uint16_t>(base_ + 6)) & 0x10; }
bool TRegisterLines::Dsr() { return ReadPortByte(static_cast<std::uint16_t>(base_ + 6)) & 0x20; }

// The argument is ignored: Pause(2) and Pause(0) take equally long here, namely two port reads.
void TRegisterLines::Pause(double) {
  for (int i = 0; i < 2; ++i) (void)ReadPortByte(base_);
}

// ---- twin side ----

void TComLines::Dtr(bool on) {
  CommQuietly([&] { c_.SetDTR(on); });
  // Remembered so that Mcr can leave out a line that already has the wanted level.
  dtr_ = on;
}
void TComLines::Rts(bool on) {
  CommQuietly([&] { c_.SetRTS(on); });
  rts_ = on;
}
void TComLines::Break(bool on) {
  CommQuietly([&] { c_.SetBreak(on); });
}
// Both remembered levels start as false in each new object, and the ports build one per step. The
// first call therefore touches only lines that are to go on, which fits Serai18Read because it
// ends with both lines off.
void TComLines::Mcr(bool dtr, bool rts) {
  if (dtr != dtr_) Dtr(dtr);
  if (rts != rts_) Rts(rts);
}
void TComLines::Pause(double twinMs) {
  if (twinMs != 0) port_.Delay(twinMs);
}

// Channel 1 has code 3, giving 0x8E + 48 = 0xBE. The largest result is 0xFE, so the byte cannot
// overflow, and the mask keeps the table index within 0 to 7.
std::uint8_t Serai812Control(int channel) {
  static constexpr std::array<std::uint8_t, 8> kCodes{7, 3, 6, 2, 5, 1, 4, 0};
  return static_cast<std::uint8_t>(0x8E + 16 * kCodes[static_cast<std::size_t>(channel & 7)]);
}

// Bit 0 of the channel lands in bit 6, bits 1 and 2 in bits 4 and 5. These are clear in 0x8E, so
// nothing carries: channel 5 gives 0x8E + 64 + 32 = 0xEE.
std::uint8_t Ads12Control(int channel) {
  return static_cast<std::uint8_t>(0x8E + 64 * (channel & 1) + 8 * (channel & 6));
}

// ConradStep sends the word from its last character to its first, so the strings must be read from
// right to left.
const char* ConradWord(int channel) {
  static constexpr std::array<const char*, 8> kWords{"111101110001", "111101110011", "111101111001", "111101111011",
                                                     "111101110101", "111101110111", "111101111101", "111101111111"};
  return kWords[static_cast<std::size_t>(channel & 7)];
}

// Characters 4 to 31 form a 28-bit number, highest bit first; the first two characters are not
// used. With '1' in character 2, '0' in character 3 and only character 4 set after that, r is
// 134217728, about half of full.
Extended LtcValue(const char* bits, Extended full) {
  std::int64_t r = 0;
  for (int i = 4; i < 32; ++i) r = r * 2 + (bits[i] == '1' ? 1 : 0);
  constexpr std::int64_t k28 = std::int64_t{1} << 28;
  // A '0' in character 2 means a negative value in two's complement: 28 ones become -1. Character
  // 3 counts only for positive values and lifts the result to full or above.
  if (bits[2] == '0') r -= k28;
  else if (bits[3] == '1') r += k28 - 1;
  return static_cast<Extended>(r) / 268435455.0L * full;
}

}  // namespace hslines

using namespace hslines;

namespace {

// Gives null for an index without a pin, so StoreRaw drops such a reading instead of writing past
// the list.
TPin* PinAt(TIOPort& port, int i) {
  return i >= 0 && i < static_cast<int>(port.Pins.size()) ? port.Pins[static_cast<std::size_t>(i)].get() : nullptr;
}
void StoreRaw(TIOPort& port, int i, std::uint16_t raw) {
  if (TPin* p = PinAt(port, i)) p->SetRaw(raw);
}

// Ties the converter's count range 0 to rawMax to the value range low to high. The sequences store
// bare counts and leave the scaling to the pin.
TPin& RangedPin(TIOPort& port, const std::string& name, const std::string& shortName, Extended low, Extended high,
                std::uint16_t rawMax, bool analog = true) {
  TPin& p = port.AddPin(name, shortName, low, high, analog);
  p.RawMin = 0;
  p.RawMax = rawMax;
  return p;
}

std::string Numbered(const char* de, const char* en, const char* fr, int n) {
  return std::string(ByLanguage(de, en, fr)) + std::to_string(n);
}

const char* AnalogCaption() { return ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques"); }
// Differs from AnalogCaption only in the German spelling.
const char* HyphenCaption() { return ByLanguage("Analog-Eingänge", "Analogue inputs", "Entrées analogiques"); }

// ---- pins per module ----

void Serai18Pins(TIOPort& port) {
  RangedPin(port, ByLanguage("Eingang E1", "Input E1", "Entrée E1"), "E1", 0, 5.0L, 255);
}

void Serai610Pins(TIOPort& port) {
  // Both tables are indexed by pin position, not by connector number: index 1 is K3 with 0 to
  // 10.0, index 2 is K4 with -10.0 to 10.0.
  static constexpr std::array<Extended, 6> kLow{-5.0L, 0, -10.0L, -10.0L, 0, -5.0L};
  static constexpr std::array<Extended, 6> kHigh{5.0L, 10.0L, 10.0L, 10.0L, 10.0L, 5.0L};
  for (int k = 0; k < 6; ++k)
    RangedPin(port, Numbered("Klemme ", "Connector ", "Connecteur ", k + 2), "K" + std::to_string(k + 2),
              kLow[static_cast<std::size_t>(k)], kHigh[static_cast<std::size_t>(k)], 1023);
}

void Serai812Pins(TIOPort& port, bool twin) {
  const std::string stem = twin ? ByLanguage("K", "CH", "C") : "CH";
  for (int n = 1; n <= 8; ++n)
    RangedPin(port, Numbered("Kanal ", "Channel ", "Canal ", n), stem + std::to_string(n), 0, 4.095L, 4095);
}

void ConradPins(TIOPort& port) {
  for (int n = 0; n < 8; ++n)
    RangedPin(port, Numbered("Kanal ", "Channel ", "Canal ", n), "K" + std::to_string(n), 0, 5.0L, 4096);
}

void Ads12Pins(TIOPort& port) {
  for (int n = 0; n < 8; ++n)
    RangedPin(port, Numbered("Kanal ", "Channel ", "Canal ", n), "IN" + std::to_string(n), 0, 4.095L, 4095, false);
}

// ---- sequences ----

void Serai18Read(ILines& l, TIOPort& port) {
  // A pulse on RTS with DTR off precedes the eight bits.
  l.Mcr(false, true);
  l.Pause(0);
  l.Mcr(false, false);
  l.Pause(0);
  std::uint16_t raw = 0;
  for (int weight = 128; weight >= 1; weight /= 2) {
    // CTS is sampled before the DTR pulse, so the highest bit is taken before the first clock and
    // each pulse brings up the next one. CTS set at the first and last sample only gives 128 + 1 =
    // 129.
    const bool cts = l.Cts();
    l.Mcr(true, false);
    l.Pause(2);
    l.Mcr(false, false);
    l.Pause(0);
    if (cts) raw = static_cast<std::uint16_t>(raw + weight);
  }
  StoreRaw(port, 0, raw);
  if (l.Twin()) port.Delay(5);
}

// True when the pacing interval passed (the tick counter's wrap included).
bool Paced(TConverterState& s, std::uint32_t ms) {
  // Unsigned subtraction carries over the wrap: LastRead 0xFFFFFFFE and now 1 give 3.
  const std::uint32_t now = GetTickCount();
  if (now - s.LastRead < ms) return false;
  s.LastRead = now;
  return true;
}

// The result belongs to the channel addressed before: channel 0 gets the last pin's.
void StorePrevious(TIOPort& port, TConverterState& s, int channels, std::uint16_t raw) {
  // With six channels, Channel 0 stores into pin 5 and Channel 3 into pin 2. The address must
  // therefore be sent before this call, which moves Channel on.
  StoreRaw(port, s.Channel == 0 ? channels - 1 : s.Channel - 1, raw);
  s.Channel = static_cast<std::uint8_t>(s.Channel + 1 >= channels ? 0 : s.Channel + 1);
}

void Serai610Step(ILines& l, TIOPort& port, TConverterState& s) {
  if (!Paced(s, 3)) return;
  // Paced has already noted the time, so a clear DSR postpones the next try by the full interval.
  // The channel stays the same.
  if (!l.Dsr()) return;
  l.Dtr(false);
  // Puts the channel into the upper half of an address byte: channel 5 gives 0x50, so RTS is on at
  // k = 1 and k = 3.
  const unsigned address = static_cast<unsigned>(s.Channel) * 16u;
  std::uint16_t result = 0;
  for (int k = 0; k < 10; ++k) {
    // Ten clocks are needed for the ten result bits, but the address has only eight; RTS stays off
    // for the last two.
    l.Rts(k < 8 && ((address >> (7 - k)) & 1u));
    l.Dtr(true);
    result = static_cast<std::uint16_t>(result * 2 + (l.Cts() ? 1 : 0));
    l.Dtr(false);
  }
  StorePrevious(port, s, 6, result);
}

// Serai610Step never touches the break state, so it has to be switched on here, before the first
// step.
void Serai610Lines(ILines& l) {
  l.Rts(false);
  l.Dtr(false);
  l.Break(true);
}

// Exchanges one byte in both directions, highest bit first: RTS carries the outgoing bit and stays
// steady while DTR pulses, then CTS is sampled after the falling edge.
std::uint8_t Serai812Byte(ILines& l, std::uint8_t b) {
  std::uint8_t answer = 0;
  for (int bit = 7; bit >= 0; --bit) {
    const bool rts = (b >> bit) & 1;
    l.Mcr(false, rts);
    l.Pause(0);
    l.Mcr(true, rts);
    l.Pause(0);
    l.Mcr(false, rts);
    l.Pause(0);
    answer = static_cast<std::uint8_t>(answer * 2 + (l.Cts() ? 1 : 0));
  }
  l.Mcr(false, false);
  return answer;
}

std::uint16_t Serai812Read(ILines& l, TIOPort& port, int channel) {
  const std::uint8_t control = Serai812Control(channel);
  if (!l.Twin()) {
    // The answer during the control byte carries no result and is dropped. The two zero bytes only
    // supply clocks: answers 0xAB and 0xC0 give 0xABC, the top 12 of 16 bits.
    Serai812Byte(l, control);
    const std::uint8_t b1 = Serai812Byte(l, 0);
    const std::uint8_t b2 = Serai812Byte(l, 0);
    return static_cast<std::uint16_t>(b1 * 16 + b2 / 16);
  }
  // The same exchange for the twin, with a wait after each line change.
  for (int bit = 7; bit >= 0; --bit) {
    l.Rts((control >> bit) & 1);
    port.Delay(-0.01);
    l.Dtr(true);
    port.Delay(-0.01);
    l.Dtr(false);
    port.Delay(-0.01);
  }
  l.Rts(false);
  port.Delay(0.01);
  std::uint16_t raw = 0;
  for (int k = 0; k < 16; ++k) {
    l.Dtr(true);
    port.Delay(-0.01);
    l.Dtr(false);
    port.Delay(-0.01);
    // The first 12 samples weigh 2048 down to 1. The last four clocks only complete the 16 that
    // the register side also gives.
    if (l.Cts() && k < 12) raw = static_cast<std::uint16_t>(raw + (2048 >> k));
  }
  return raw;
}

void Serai812Step(ILines& l, TIOPort& port, TConverterState& s) {
  // The result belongs to the channel addressed in the same call, so it goes to that pin directly
  // and not through StorePrevious.
  StoreRaw(port, s.Channel, Serai812Read(l, port, s.Channel));
  if (l.Twin()) port.Delay(1);
  s.Channel = static_cast<std::uint8_t>(s.Channel >= 7 ? 0 : s.Channel + 1);
}

void ConradStep(ILines& l, TIOPort& port, TConverterState& s, std::uint32_t pacing) {
  if (!Paced(s, pacing)) return;
  const char* word = ConradWord(s.Channel);
  std::uint16_t result = 0;
  for (int i = 1; i <= 12; ++i) {
    l.Dtr(false);
    l.Rts(word[12 - i] != '0');
    l.Dtr(true);
    // CTS is inverted here: a clear line is a 1. Clear at i = 1 only gives 1 << 11 = 2048. The
    // same clock sends word[11], so address and result overlap and the result is that of the
    // previous address.
    if (!l.Cts()) result = static_cast<std::uint16_t>(result | (1u << (12 - i)));
  }
  // The loop leaves DTR on, so this RTS change happens without a clock edge.
  l.Rts(false);
  l.Rts(true);
  StorePrevious(port, s, 8, result);
}

// The roles are swapped compared with the SERAI 8-12: DTR carries the data and RTS the clock.
// Break is off only while bits are shifted, here and in Ads12Read, and on in between.
void Ads12Start(ILines& l, int channel) {
  const std::uint8_t control = Ads12Control(channel);
  l.Break(true);
  l.Rts(false);
  l.Dtr(false);
  l.BreakOffMasked(0xB0);
  // On the register side the second call writes the same value again and only adds time.
  l.BreakOffMasked(0xB0);
  for (int bit = 7; bit >= 0; --bit) {
    l.Dtr((control >> bit) & 1);
    l.Rts(true);
    l.Rts(false);
  }
  l.Dtr(false);
  l.Break(true);
}

std::uint16_t Ads12Read(ILines& l, TIOPort& port) {
  l.Dtr(false);
  l.Break(false);
  std::uint16_t result = 0;
  for (int n = 15; n >= 0; --n) {
    l.Rts(true);
    port.Delay(-0.001);
    l.Rts(false);
    port.Delay(-0.001);
    if (l.Cts()) continue;  // the output is inverted: a clear line is a 1
    // Samples 15 to 4 become result bits 11 to 0. The last four samples must be 0; a 1 among them
    // replaces the result with 10000, which 12 bits cannot reach.
    if (n >= 4) result = static_cast<std::uint16_t>(result | (1u << (n - 4)));
    else result = 10000;
  }
  l.Break(true);
  l.Dtr(false);
  return result;
}

// Eight conversions; open() is asked before each start and each read (the twin
// stops as soon as its port is found closed).
template <class Open>
void Ads12Step(ILines& l, TIOPort& port, TConverterState& s, Open open) {
  for (int k = 0; k < 8; ++k) {
    if (!open()) return;
    Ads12Start(l, s.Channel);
    // Gives the conversion time between start and read; a full step contains eight of these waits.
    port.Delay(2);
    // Returning here leaves Channel unchanged, so the next step starts the same channel again.
    if (!open()) return;
    StoreRaw(port, s.Channel, Ads12Read(l, port));
    s.Channel = static_cast<std::uint8_t>(s.Channel >= 7 ? 0 : s.Channel + 1);
  }
}

}  // namespace

// ---- register ports ----

TSerai18AInPort::TSerai18AInPort() {
  Name = ByLanguage("Analog-Eingänge", "Analogue inputs", "Entrées analogiques");
  Serai18Pins(*this);
}
void TSerai18AInPort::MachEsJetzt() {
  // Built anew for each step, so a changed BaseAddress takes effect at the next one.
  TRegisterLines l(BaseAddress);
  Serai18Read(l, *this);
}
void TSerai18AInPort::SimStart() {
  TAInPort::SimStart();
  // Switches break on and clears the rest of the line control register. Serai18Read never sets
  // break itself and relies on this.
  TRegisterLines(BaseAddress).Lcr(0x40);
}

TSerai610AInPort::TSerai610AInPort() {
  Name = AnalogCaption();
  Serai610Pins(*this);
}
void TSerai610AInPort::MachEsJetzt() {
  TRegisterLines l(BaseAddress);
  Serai610Step(l, *this, State);
}
void TSerai610AInPort::SimStart() {
  TAInPort::SimStart();
  const auto at = [this](unsigned offset) { return static_cast<std::uint16_t>(BaseAddress + offset); };
  // 9600 Bd (divisor 12 at 1.8432 MHz), 8N1, interrupts off, lines low.
  WritePortByte(at(3), 0x80);
  // While bit 7 of the line control register is set, offsets 0 and 1 address the divisor: 1843200
  // / 16 / 12 = 9600. Writing 3 to offset 3 ends this, and only then does offset 1 mean the
  // interrupt enable register.
  WritePortByte(at(0), 12);
  WritePortByte(at(1), 0);
  WritePortByte(at(3), 3);
  WritePortByte(at(1), 0);
  WritePortByte(at(4), 0);
  // Reads away bytes left in the receiver.
  for (int i = 0; i < 3; ++i) (void)ReadPortByte(at(0));
  TRegisterLines l(BaseAddress);
  // Must follow the line control writes above, since writing 3 there would switch break off again.
  Serai610Lines(l);
}

TSerai812AInPort::TSerai812AInPort() {
  Name = AnalogCaption();
  Serai812Pins(*this, false);
}
void TSerai812AInPort::MachEsJetzt() {
  TRegisterLines l(BaseAddress);
  Serai812Step(l, *this, State);
}
void TSerai812AInPort::SimStart() {
  TAInPort::SimStart();
  TRegisterLines l(BaseAddress);
  l.Mcr(false, false);
  l.Lcr(0x40);
}

T8KanalInterfaceAInPort::T8KanalInterfaceAInPort() {
  Name = AnalogCaption();
  ConradPins(*this);
}
void T8KanalInterfaceAInPort::MachEsJetzt() {
  TRegisterLines l(BaseAddress, 10);
  ConradStep(l, *this, State, 3);
}

TADS12AInPort::TADS12AInPort() {
  Name = AnalogCaption();
  Ads12Pins(*this);
}
void TADS12AInPort::MachEsJetzt() {
  // An address of 0 counts as no port; without this test the sequence would write to the lowest
  // I/O ports.
  if (BaseAddress == 0) return;
  TRegisterLines l(BaseAddress);
  Ads12Step(l, *this, State, [] { return true; });
}

// ---- twin ports ----

TSerai18_APIAInPort::TSerai18_APIAInPort() {
  Name = AnalogCaption();
  Serai18Pins(*this);
}
void TSerai18_APIAInPort::MachEsJetzt() {
  TCate* c = serialmod::Open(*this);
  // Without a port object the step does nothing and the pin keeps its last reading.
  if (!c) return;
  TComLines l(*c, *this);
  Serai18Read(l, *this);
}
void TSerai18_APIAInPort::SimStart() {
  TLineTwinPort::SimStart();
  if (TCate* c = serialmod::Open(*this)) TComLines(*c, *this).Break(true);
}

TSerai610_APIAInPort::TSerai610_APIAInPort() {
  Name = AnalogCaption();
  Serai610Pins(*this);
}
void TSerai610_APIAInPort::MachEsJetzt() {
  TCate* c = serialmod::Open(*this);
  if (!c) return;
  TComLines l(*c, *this);
  Serai610Step(l, *this, State);
}
void TSerai610_APIAInPort::SimStart() {
  TLineTwinPort::SimStart();
  if (TCate* c = serialmod::Open(*this)) {
    TComLines l(*c, *this);
    Serai610Lines(l);
  }
}

TSerai812_APIAInPort::TSerai812_APIAInPort() {
  Name = AnalogCaption();
  Serai812Pins(*this, true);
}
void TSerai812_APIAInPort::MachEsJetzt() {
  TCate* c = serialmod::Open(*this);
  // Serai812Read waits between its clock edges. A second sequence begun on the same lines during
  // such a wait would mix its bits with the first, so the step is skipped while InDelay is set.
  if (!c || InDelay) return;
  TComLines l(*c, *this);
  Serai812Step(l, *this, State);
}
void TSerai812_APIAInPort::SimStart() {
  TLineTwinPort::SimStart();
  if (TCate* c = serialmod::Open(*this)) {
    TComLines l(*c, *this);
    l.Break(true);
    // DTR must be off before the first step, because Serai812Read counts on its first Dtr(true)
    // being a rising edge.
    l.Dtr(false);
    l.Rts(false);
  }
}

T8KanalInterface_APIAInPort::T8KanalInterface_APIAInPort() {
  Name = HyphenCaption();
  ConradPins(*this);
}
void T8KanalInterface_APIAInPort::MachEsJetzt() {
  TCate* c = serialmod::Open(*this);
  if (!c) return;
  TComLines l(*c, *this);
  ConradStep(l, *this, State, 2);
}

TADS12_APIAInPort::TADS12_APIAInPort() {
  Name = AnalogCaption();
  Ads12Pins(*this);
}
void TADS12_APIAInPort::MachEsJetzt() {
  TCate* c = serialmod::Open(*this);
  if (!c) return;
  TComLines l(*c, *this);
  // The line object refers to the port object, so the port is asked for again after the wait,
  // before the lines are used.
  Ads12Step(l, *this, State, [this] { return serialmod::Open(*this) != nullptr; });
}

TLTC2400AInPort::TLTC2400AInPort() {
  Name = AnalogCaption();
  // The raw range plays no part in the reading: 28 bits do not fit a 16-bit raw value, so
  // MachEsJetzt sets the pin's value directly.
  RangedPin(*this, ByLanguage("Eingang E1", "Input E1", "Entrée E1"), "E1", 0, 5.0L, 255);
}
void TLTC2400AInPort::SimStart() {
  TLineTwinPort::SimStart();
  TCate* c = serialmod::Open(*this);
  if (!c) return;
  TComLines l(*c, *this);
  // Leaves break on and RTS off, the state MachEsJetzt expects, since it never changes break.
  l.Break(true);
  l.Break(false);
  l.Break(true);
  Sleep(10);
  l.Rts(true);
  l.Rts(false);
}
void TLTC2400AInPort::MachEsJetzt() {
  TCate* c = serialmod::Open(*this);
  if (!c) return;
  TComLines l(*c, *this);
  // A set CTS: the conversion is not finished yet.
  if (l.Cts()) return;
  l.Rts(true);
  l.Rts(false);
  std::array<char, 32> bits{};
  for (char& b : bits) {
    // Sampled before the DTR pulse, so the first character is taken ahead of the first clock.
    // LtcValue depends on this order.
    b = l.Cts() ? '1' : '0';
    l.Dtr(true);
    l.Dtr(false);
  }
  // The pin's upper limit serves as full scale, so changing High rescales the reading.
  if (TPin* p = PinAt(*this, 0)) p->SetValue(LtcValue(bits.data(), p->High));
}

// ---- drivers ----

TLineRegisterInterface::TLineRegisterInterface() {
  BaseAddress = 0x03F8;
  // The text form of BaseAddress that the dialog edits; both must name the same address until
  // setKonfigData derives one from the other.
  AddressText = "03F8";
  GreyInPalette = true;
}

// Called at the end of each driver's constructor. The port has to be in the list before the pin
// list is rebuilt from it; there are no outputs to count.
void TLineRegisterInterface::Finish(std::unique_ptr<TIOPort> port) {
  Ports.push_back(std::move(port));
  RebuildPinList();
  NumOutputs = 0;
  UpdatePorts();
}

int TLineRegisterInterface::RequestPortAccess() { return portcards::GrantRange(BaseAddress, GrantedSpan); }

void TLineRegisterInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  // The pin panel is set up even without a dialog; only the address rows need one.
  if (!KonfigDlg) return;
  KonfigDlg->Rows().AddCaption("COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8");
  KonfigDlg->Rows().AddEdit(Translate("Adresse") + " [COM]", AddressText, 4, 50);
}

void TLineRegisterInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  BaseAddress = HexToWord(AddressText);
  // Has to come after the new BaseAddress is set, so that the ports are updated with it.
  UpdatePorts();
}

TSerai18::TSerai18() {
  Name = "SERAI 1-8";
  Finish(std::make_unique<TSerai18AInPort>());
}
TSerai610::TSerai610() {
  Name = "SERAI 6-10";
  Finish(std::make_unique<TSerai610AInPort>());
}
TSerai812::TSerai812() {
  Name = "SERAI 8-12";
  Finish(std::make_unique<TSerai812AInPort>());
}
T8KanalInterface::T8KanalInterface() {
  Name = ByLanguage("Conrad 8-Kanal-Interface", "Conrad 8-Channel-Interface", "Interface Conrad 8 Canaux");
  Finish(std::make_unique<T8KanalInterfaceAInPort>());
}
std::string T8KanalInterface::BiboName() const {
  return ByLanguage("CONRAD\r8-Kanal", "CONRAD\r8-Channel", "CONRAD\r8 Canaux");
}
TADS12::TADS12() {
  Name = ByLanguage("ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12");
  // Extends the granted range to BaseAddress + 8, which is 0x0400 at the default address.
  GrantedSpan = 8;
  Finish(std::make_unique<TADS12AInPort>());
}

// The same steps as in TLineRegisterInterface, repeated because the two driver families have
// different base classes.
void TLineTwinInterface::Finish(std::unique_ptr<TIOPort> port) {
  Ports.push_back(std::move(port));
  RebuildPinList();
  NumOutputs = 0;
  UpdatePorts();
}

TSerai18_API::TSerai18_API() {
  Name = "SERAI 1-8";
  GreyInPalette = true;
  Finish(std::make_unique<TSerai18_APIAInPort>());
}
TSerai610_API::TSerai610_API() {
  Name = "SERAI 6-10";
  Finish(std::make_unique<TSerai610_APIAInPort>());
}
TSerai812_API::TSerai812_API() {
  Name = "SERAI 8-12";
  SetComPort(0);
  Finish(std::make_unique<TSerai812_APIAInPort>());
}
T8KanalInterface_API::T8KanalInterface_API() {
  Name = ByLanguage("Conrad 8-Kanal", "Conrad 8 Channel", "8 canaux Conrad");
  GreyInPalette = true;
  Finish(std::make_unique<T8KanalInterface_APIAInPort>());
}
std::string T8KanalInterface_API::BiboName() const {
  return ByLanguage("CONRAD\r8-Kanal", "CONRAD\r8-Channel", "8 Canaux\rCONRAD");
}
TADS12_API::TADS12_API() {
  Name = ByLanguage("ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12");
  GreyInPalette = true;
  Finish(std::make_unique<TADS12_APIAInPort>());
}
// This module exists only as a twin. With a single input and its own ready signal on CTS, its port
// needs neither the channel nor the pacing time in TConverterState.
TLTC2400::TLTC2400() {
  Name = "LTC2400";
  GreyInPalette = true;
  Finish(std::make_unique<TLTC2400AInPort>());
}
