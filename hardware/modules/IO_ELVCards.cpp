/*
 * Drives I/O cards by reading and writing ports at offsets from BaseAddress; the ports do nothing
 * while IsCardAddress refuses that address. The PIO32 moves all its 32 bits in one step, while the
 * converter ports walk through channels 0 to 7 and keep their place in Channel between steps. The
 * two ADA8 ports share ADA8ControlImage, the last value of a common control register, so neither
 * may disturb the other's bits. Where a channel needs more than one step, a flag remembers the
 * stage, and SimStart clears it.
 */
#include "hardware/modules/IO_ELVCards.h"

#include <algorithm>
#include <array>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_PortAccess.h"
#include "platform/ObjectStream.h"

using portcards::At;
using portcards::IsCardAddress;
using portcards::PinAt;

namespace {

std::vector<std::string> TVicBases(const char* own) { return {own, "TTVicInterface", "TIOInterface", "TIOPort"}; }

std::string ChannelName(int n) { return portcards::ByLang("Kanal ", "Channel ", "Canal ") + std::to_string(n); }

// Three sockets: a run of pin numbers on each, named "Bu s - Pin n" and s + letter + n.
struct TSocketRun {
  int Socket, First, Last;
};
void AddSocketPins(TIOPort& port, const std::array<TSocketRun, 3>& runs, const char* letter) {
  port.ClearPins();
  for (const TSocketRun& r : runs)
    for (int n = r.First; n <= r.Last; ++n)
      portcards::AddDigitalPin(port, "Bu " + std::to_string(r.Socket) + " - Pin " + std::to_string(n),
                               std::to_string(r.Socket) + letter + std::to_string(n));
}

void AddChannelPins(TIOPort& port, const char* stem, Extended low, Extended high, std::uint16_t rawMax, bool analog) {
  for (int n = 0; n < 8; ++n) port.AddPin(ChannelName(n), stem + std::to_string(n), low, high, analog).RawMax = rawMax;
}

std::string AnalogOutputs() { return ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques"); }
std::string AnalogInputs() { return ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques"); }

std::uint8_t Next8(std::uint8_t channel) { return static_cast<std::uint8_t>((channel + 1) & 7); }

// The register at offset 3 is written whole, so callers first change their own bits in the image:
// the outputs own bits 0 to 2 and bit 6, the inputs bits 3 to 5. Bit 7 is left alone by both.
void WriteImage(std::uint16_t base) { WritePortByte(At(base, 3), ADA8ControlImage); }

}  // namespace

// ---- PIO32 ----

TPIO32DOutPort::TPIO32DOutPort() {
  Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
  // The order of the runs sets the pin order: 16 + 8 + 8 = 32 pins, from 1A1 to 3A9. NumOutputs in
  // TPIO32 has to match this sum.
  AddSocketPins(*this, {{{1, 1, 16}, {2, 2, 9}, {3, 2, 9}}}, "A");
  SetIsInput(false);
}

void TPIO32DOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  const std::uint32_t bits = GetPortBits();
  // The low 16 bits go to the base address, the upper 16 two addresses on: 0x00018000 is written
  // as 0x8000 and then 0x0001.
  WritePortWord(BaseAddress, static_cast<std::uint16_t>(bits & 0xFFFF));
  WritePortWord(At(BaseAddress, 2), static_cast<std::uint16_t>(bits >> 16));
}

TPIO32DInPort::TPIO32DInPort() {
  Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
  AddSocketPins(*this, {{{1, 20, 35}, {2, 15, 22}, {3, 15, 22}}}, "E");
  SetIsInput(true);
}

void TPIO32DInPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  for (unsigned i = 0; i < 4; ++i) portcards::BitsToPins(*this, 8 * i, ReadPortByte(At(BaseAddress, i)));
}

TPIO32::TPIO32() {
  GreyInPalette = true;
  Name = ByLanguage("ELV-PIO32-Karte", "ELV-PIO32 extension card", "Carte d´extension ELV-PIO32");
  Ports.push_back(std::make_unique<TPIO32DOutPort>());
  Ports.push_back(std::make_unique<TPIO32DInPort>());
  NumOutputs = 32;
  UpdatePorts();
  RebuildPinList();
}

std::vector<std::string> TPIO32::BaseClassNames() const { return TVicBases("TPIO32"); }

int TPIO32::RequestPortAccess() { return portcards::GrantRange(BaseAddress, 4); }

void TPIO32::BuildInfo() {
  InfoLines.Clear();
  if (!IsCardAddress(BaseAddress)) {
    InfoLines.Add(Name + ": keine");
    return;
  }
  char hex[8];
  for (unsigned i = 0; i < 4; ++i) {
    std::snprintf(hex, sizeof hex, "$%04X", At(BaseAddress, i));
    InfoLines.Add(Name + ": " + hex);
  }
}

void TPIO32::getKonfigData() {
  portcards::BeginKonfig(*this);
}

void TPIO32::setKonfigData() {
  portcards::TakeBaseAddress(*this);
  UpdatePorts();
  TIOInterface::setKonfigData();
}

// ---- ADA8 ----

TADA8AOutPort::TADA8AOutPort() {
  Name = AnalogOutputs();
  AddChannelPins(*this, "DA", 0.0L, 2.55L, 255, true);
  SetIsInput(false);
}

void TADA8AOutPort::SimStart() {
  TAOutPort::SimStart();
  Channel = 0;
  // A run stopped between the two stages would otherwise begin by releasing the strobe instead of
  // sending channel 0.
  Phase = false;
}

// One channel every second step: strobe and channel with the value, then the
// strobe released.
void TADA8AOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  if (Phase) {
    ADA8ControlImage &= 0xBF;
    WriteImage(BaseAddress);
    Phase = false;
    return;
  }
  const TPin* pin = PinAt(*this, Channel);
  const auto raw = static_cast<std::uint8_t>(pin ? pin->GetRaw() : 0);
  // Bit 6 goes high while the old channel bits still stand, then the new channel enters bits 0 to
  // 2, then the value goes to offset 2. With image 0x05 and channel 3 the control writes are 0x45
  // and 0x43.
  ADA8ControlImage |= 0x40;
  WriteImage(BaseAddress);
  ADA8ControlImage = static_cast<std::uint8_t>((ADA8ControlImage & 0xF8) | (Channel & 7));
  WriteImage(BaseAddress);
  WritePortByte(At(BaseAddress, 2), raw);
  Channel = Next8(Channel);
  Phase = true;
}

TADA8AInPort::TADA8AInPort() {
  Name = AnalogInputs();
  AddChannelPins(*this, "AD", 0.0L, 2.55L, 255, true);
  SetIsInput(true);
}

void TADA8AInPort::SimStart() {
  TAInPort::SimStart();
  Channel = 0;
}

void TADA8AInPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  // Unlike the outputs, all eight channels run in one call. Channel goes into bits 3 to 5, so 5
  // becomes 0x28. It advances after SetRaw, which keeps a byte with its own pin, and after eight
  // rounds it is back where it began.
  for (int k = 0; k < 8; ++k) {
    ADA8ControlImage = static_cast<std::uint8_t>((ADA8ControlImage & 0xC7) | ((Channel * 8) & 0x38));
    WriteImage(BaseAddress);
    Delay(-0.1);
    WritePortByte(BaseAddress, 0);
    Delay(-0.3);
    const std::uint8_t raw = ReadPortByte(BaseAddress);
    if (TPin* p = PinAt(*this, Channel)) p->SetRaw(raw);
    Channel = Next8(Channel);
  }
}

TELVConverterCard::TELVConverterCard(std::string name, std::unique_ptr<TIOPort> outputs,
                                     std::unique_ptr<TIOPort> inputs) {
  GreyInPalette = true;
  Name = std::move(name);
  Ports.push_back(std::move(outputs));
  Ports.push_back(std::move(inputs));
  BaseAddress = 0x0300;
  NumOutputs = 8;
  UpdatePorts();
  RebuildPinList();
}

int TELVConverterCard::RequestPortAccess() { return portcards::GrantRange(BaseAddress, 6); }

void TELVConverterCard::SimStart() {
  TTVicInterface::SimStart();
  UpdatePorts();
}

void TELVConverterCard::getKonfigData() { portcards::BeginKonfig(*this); }

TADA8::TADA8()
    : TELVConverterCard(ByLanguage("ELV ADA8 Wandlerkarte", "ELV ADA8 extension card", "Carte d´exetension ELV ADA8"),
                        std::make_unique<TADA8AOutPort>(), std::make_unique<TADA8AInPort>()) {}

std::vector<std::string> TADA8::BaseClassNames() const { return TVicBases("TADA8"); }

void TADA8::setKonfigData() {
  TIOInterface::setKonfigData();
  portcards::TakeBaseAddress(*this);
  UpdatePorts();
}

// ---- ADA16-2 ----

TADA162AOutPort::TADA162AOutPort() {
  Name = AnalogOutputs();
  AddChannelPins(*this, "DA", -2.0L, 2.0L, 4095, false);
  SetIsInput(false);
}

void TADA162AOutPort::SimStart() {
  Channel = 0;
  TAOutPort::SimStart();
}

void TADA162AOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  const TPin* pin = PinAt(*this, Channel);
  const int raw = pin ? pin->GetRaw() : 0;
  // Offset 2 takes the channel in the high four bits and bits 8 to 11 of the value in the low
  // four; offset 1 takes the rest. Channel 3 with raw 0xABC is written as 0x3A, then 0xBC.
  WritePortByte(At(BaseAddress, 2), static_cast<std::uint8_t>(Channel * 16 + ((raw >> 8) & 0x0F)));
  WritePortByte(At(BaseAddress, 1), static_cast<std::uint8_t>(raw & 0xFF));
  Channel = Next8(Channel);
}

TADA162AInPort::TADA162AInPort() {
  Name = AnalogInputs();
  AddChannelPins(*this, "AD", 0.0L, 2.0L, 65535, false);
  SetIsInput(true);
  SetResolution(0);
}

// The index counts down from 16 bits: 0 gives 65535, 4 gives 4095 (12 bits), 7 gives 511 (9 bits).
// Another index is stored but leaves RawMax as it was.
void TADA162AInPort::SetResolution(int index) {
  static constexpr std::array<std::uint16_t, 8> kRawMax{65535, 32767, 16383, 8191, 4095, 2047, 1023, 511};
  Resolution = index;
  for (auto& p : Pins) {
    p->RawMin = 0;
    if (index >= 0 && index < 8) p->RawMax = kRawMax[static_cast<std::size_t>(index)];
  }
}

void TADA162AInPort::SimStart() {
  Channel = 0;
  Started = false;
  Status = 0;
  TAInPort::SimStart();
}

// The sign comes with the status, so the pin takes the signed value at once: a
// median filter never sees the magnitude.
void TADA162AInPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  // Resolution sits above the channel in one byte: resolution 4 and channel 3 make 0x43.
  const auto select = [this] { return static_cast<std::uint8_t>((static_cast<unsigned>(Resolution) << 4) + Channel); };
  // The first stage writes the selection and ends the step. Later steps poll status bit 0 and
  // leave again while it is clear, so a slow conversion doesn't block. After a result the next
  // channel is selected at once, but Started is false again, so the following step repeats that
  // selection before polling.
  if (!Started) {
    WritePortByte(BaseAddress, select());
    Delay(2.0);
    Started = true;
    return;
  }
  Status = ReadPortByte(At(BaseAddress, 2));
  if ((Status & 0x01) == 0) return;
  if (TPin* p = PinAt(*this, Channel)) {
    // With status bit 1 set the data bytes aren't read and RawMax stands in for them. Bit 2 gives
    // the sign: status 0x07 yields the positive full value, 0x03 the negative one.
    int raw = p->RawMax;
    if ((Status & 0x02) == 0) {
      const int high = ReadPortByte(At(BaseAddress, 1));
      raw = high * 256 + ReadPortByte(BaseAddress);
      if (raw == 65535) raw = 0;
    }
    const Extended magnitude = p->Low + p->RawStep() * (static_cast<Extended>(raw) - p->RawMin);
    p->SetValue(Status & 0x04 ? magnitude : -magnitude);
  }
  Channel = Next8(Channel);
  Started = false;
  WritePortByte(BaseAddress, select());
  Delay(1.0);
}

void TADA162AInPort::writeToStream(TStream& stream, TWriter& writer) {
  TAInPort::writeToStream(stream, writer);
  writer.WriteInteger(Resolution);
}

void TADA162AInPort::readFromStream(TStream& stream, TReader& reader) {
  TAInPort::readFromStream(stream, reader);
  // Goes through SetResolution instead of setting the field, so that RawMax of the pins follows.
  // The integer comes after the base record, as writeToStream puts it.
  SetResolution(reader.ReadInteger());
}

TADA162::TADA162()
    : TELVConverterCard(ByLanguage("ELV ADA16-2 Karte", "ELV ADA16-2 card", "Carte ELV ADA16-2"),
                        std::make_unique<TADA162AOutPort>(), std::make_unique<TADA162AInPort>()) {}

std::vector<std::string> TADA162::BaseClassNames() const { return TVicBases("TADA162"); }

void TADA162::getKonfigData() {
  TELVConverterCard::getKonfigData();
  if (ResolutionItems.empty())
    ResolutionItems = {"16 Bit", "15 Bit", "14 Bit", "13 Bit", "12 Bit", "11 Bit", "10 Bit", "  9 Bit"};
  // The list position is the index SetResolution expects, so the order of the items must match its
  // table: "12 Bit" is entry 4 and means 4095. Without a dialog no row is added.
  ResolutionValue = Inputs().Resolution;
  if (KonfigDlg) KonfigDlg->Rows().AddCombo(Translate("Auflösung"), ResolutionValue, ResolutionItems, 90);
}

void TADA162::setKonfigData() {
  portcards::TakeBaseAddress(*this);
  // Hands the chosen index to the input port; until then ResolutionValue is a separate copy and
  // the pins keep their old scale.
  Inputs().SetResolution(ResolutionValue);
  RebuildPinList();
  UpdatePorts();
  TIOInterface::setKonfigData();
}
