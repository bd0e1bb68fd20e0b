/*
 * Drives plug-in cards through I/O registers at offsets from a base address, and holds the helpers
 * such drivers share for pins, port access and dialog rows. The 8255 driver owns four ports in a
 * fixed order (A, B, lower C, upper C); its register offsets, InputBits and dialog rows are
 * indexed by that order. On each step a port moves data between its pins and its register. Port
 * directions and ControlWord have to agree: setKonfigData derives both from the same choices, and
 * Reset sends the word to the chip.
 */
#include "hardware/modules/IO_PortCards.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_PortAccess.h"
#include "platform/ObjectStream.h"

namespace portcards {

// The sum is formed wider than 16 bits, so it cannot wrap before the clip: base 0xFFFE with n = 3
// gives 0x10001 and ends at 0xFFFF.
int GrantRange(std::uint16_t base, unsigned n) {
  const auto last = static_cast<std::uint16_t>(std::min<unsigned>(0xFFFFu, base + n));
  return NT40().SetPortAccess(base, last, true);
}

std::string ByLang(const std::string& german, const std::string& english, const std::string& french) {
  return ByLanguage(german.c_str(), english.c_str(), french.c_str());
}

void AddBaseAddressRow(TIOInterface& driver) {
  if (driver.KonfigDlg)
    driver.KonfigDlg->Rows().AddEdit(Translate("Basisadresse") + " [hex]", driver.AddressText, 4, 50);
}

// The base call is qualified on purpose: a driver's getKonfigData override calls this function, so
// a virtual call would recurse.
void BeginKonfig(TIOInterface& driver) {
  driver.TIOInterface::getKonfigData();
  SetPinPanelPorts(driver.Ports);
  AddBaseAddressRow(driver);
}

void AddDigitalPin(TIOPort& port, const std::string& name, const std::string& shortName) {
  port.AddPin(name, shortName, 0, 5.0L, false);
}

// Bit k goes to pin first + k, and PinAt drops bits past the last pin. With first = 8 and b =
// 0x05, pins 8 and 10 go to 5.0 and the other six to 0.
void BitsToPins(TIOPort& port, std::size_t first, std::uint8_t b) {
  for (std::size_t k = 0; k < 8; ++k)
    if (TPin* p = PinAt(port, first + k)) p->SetValue((b >> k) & 1u ? 5.0L : 0.0L);
}

void SetPinRange(TIOPort& port, Extended low, Extended high, std::uint16_t rawMax) {
  for (auto& p : port.Pins) {
    p->RawMin = 0;
    p->RawMax = rawMax;
    p->Low = low;
    p->High = high;
  }
}

}  // namespace portcards

using portcards::At;
using portcards::IsCardAddress;

// ---- ports ----

T8255Port::T8255Port(std::string label, std::string stem, int firstBit, int count, std::string suffix)
    : Label(std::move(label)), Stem(std::move(stem)), Suffix(std::move(suffix)), FirstBit(firstBit) {
  // Numbering starts at FirstBit, so the upper half of C (first bit 4, count 4) gets C4 to C7. The
  // caption is built last because it depends on the direction.
  ClearPins();
  for (int i = 0; i < count; ++i)
    portcards::AddDigitalPin(*this, "Port " + Stem + " - Bit " + std::to_string(FirstBit + i),
                             Stem + std::to_string(FirstBit + i));
  SetIsInput(false);
  ApplyCaption();
}

void T8255Port::ApplyCaption() {
  const std::string head = "8255 " + Label;
  Name = IsInput ? portcards::ByLang(head + " als Eingang" + Suffix, head + " as input" + Suffix,
                                     head + " comme entrée" + Suffix)
                 : portcards::ByLang(head + " als Ausgang" + Suffix, head + " as output" + Suffix,
                                     head + " comme sortie" + Suffix);
}

void T8255Port::ShortNames() {
  for (std::size_t i = 0; i < Pins.size(); ++i) Pins[i]->ShortName = Stem + std::to_string(FirstBit + static_cast<int>(i));
}

void T8255Port::SetAsInput() {
  SetIsInput(true);
  ApplyCaption();
  ShortNames();
}

void T8255Port::SetAsOutput() {
  SetIsInput(false);
  ApplyCaption();
  ShortNames();
}

// Moves one whole byte per step in the current direction. The port does nothing while its address
// is below the first card address.
void T8255Port::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  if (IsInput)
    SetPortWord(ReadPortByte(BaseAddress));
  else
    WritePortByte(BaseAddress, static_cast<std::uint8_t>(GetPortWord() & 0xFF));
}

T8255PortA::T8255PortA() : T8255Port("Port A", "A", 0, 8, "") {}
T8255PortB::T8255PortB() : T8255Port("Port B", "B", 0, 8, "") {}
T8255PortCL::T8255PortCL() : T8255Port("Port C", "C", 0, 4, " (Bit 0..3)") {}
T8255PortCH::T8255PortCH() : T8255Port("Port C", "C", 4, 4, " (Bit 4..7)") {}

namespace {

// A half of port C: read from port C below the control register, written as
// bit set/reset commands.
void StepPortCHalf(T8255Port& half, int firstBit) {
  if (!IsCardAddress(half.BaseAddress)) return;
  const std::size_t n = std::min<std::size_t>(4, half.Pins.size());
  if (half.IsInput) {
    // Both halves of C hold the address of the control register, so the data register is one
    // below: with the card at 0x300 they sit at 0x303 and read 0x302.
    const std::uint8_t c = ReadPortByte(static_cast<std::uint16_t>(half.BaseAddress - 1));
    for (std::size_t i = 0; i < n; ++i) half.Pins[i]->SetValue((c >> (firstBit + static_cast<int>(i))) & 1u ? 5.0L : 0.0L);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int b = firstBit + static_cast<int>(i);
    // A control byte with bit 7 clear sets or resets a single bit of port C: twice the bit number,
    // plus 1 for high. C5 high sends 2 * 5 + 1 = 11.
    WritePortByte(half.BaseAddress, static_cast<std::uint8_t>(2 * b + (half.Pins[i]->GetValue() > 2.5L ? 1 : 0)));
  }
}

}  // namespace

void T8255PortCL::MachEsJetzt() { StepPortCHalf(*this, 0); }
void T8255PortCH::MachEsJetzt() { StepPortCHalf(*this, 4); }

// ---- driver ----

T8255Interface::T8255Interface() {
  GreyInPalette = true;
  Name = "8255-Chip";
  Ports.push_back(std::make_unique<T8255PortA>());
  Port8255(0).SetAsOutput();
  Ports.push_back(std::make_unique<T8255PortB>());
  Port8255(1).SetAsInput();
  Ports.push_back(std::make_unique<T8255PortCL>());
  Port8255(2).SetAsOutput();
  Ports.push_back(std::make_unique<T8255PortCH>());
  Port8255(3).SetAsInput();
  NumOutputs = 12;
  BaseAddress = 0;
  UpdatePorts();
  // 0x80 plus 0x02 (B input) and 0x08 (upper C input), which matches the directions given to the
  // ports above. Change one and the other has to follow.
  ControlWord = 0x8A;
  RebuildPinList();
  HelpContext = 18760;
}

std::string T8255Interface::BiboName() const { return ByLanguage("8255-Port", "8255 port", "Port 8255"); }

void T8255Interface::UpdatePorts() {
  // Ports A and B use their own data registers; both halves of C get the control register at
  // offset 3, as StepPortCHalf expects.
  static constexpr std::array<unsigned, 4> kOffsets{0, 1, 3, 3};
  for (std::size_t i = 0; i < Ports.size() && i < kOffsets.size(); ++i) Ports[i]->BaseAddress = At(BaseAddress, kOffsets[i]);
}

int T8255Interface::RequestPortAccess() { return portcards::GrantRange(BaseAddress, 3); }

// Writing the mode word to a system port (an address below the cards') would
// reprogram the PC itself, so the guard of the ports holds here too.
void T8255Interface::Reset() {
  if (IsCardAddress(BaseAddress)) WritePortByte(At(BaseAddress, 3), ControlWord);
  TIOInterface::Reset();
}

// Sends the mode word at every start, so the chip's directions are set to those of ControlWord.
void T8255Interface::SimStart() {
  TTVicInterface::SimStart();
  Reset();
}

void T8255Interface::getKonfigData() {
  portcards::BeginKonfig(*this);
  if (Directions.empty()) Directions = {Translate("Eingang"), Translate("Ausgang")};
  // Row pointers of an earlier dialog must not be used again. Null also marks a row not built yet,
  // which makes DirectionChanged return early.
  DirectionRows.fill(nullptr);
  if (!KonfigDlg) return;
  // 0 is input and 1 is output, the order of the texts in Directions. 0x8A gives 1, 0, 1, 0 for A,
  // B, lower C and upper C.
  for (std::size_t i = 0; i < 4; ++i) DirectionValues[i] = ControlWord & InputBits[i] ? 0 : 1;
  if (!portcards::Editing(*this)) return;
  IPropertySink& sheet = KonfigDlg->Rows();
  sheet.AddCaption(Translate("Richtung"));
  static const std::array<const char*, 4> kRows{"Port A", "Port B", "Port CL", "Port CH"};
  for (std::size_t i = 0; i < 4; ++i) {
    DirectionRows[i] = sheet.AddCombo(kRows[i], DirectionValues[i], Directions, 100);
    DirectionRows[i]->OnChange = [this] { DirectionChanged(); };
  }
  DirectionChanged();
}

// Applies the combo choices to the ports at once so that the pins panel shows them. ControlWord
// stays as it is until setKonfigData.
void T8255Interface::DirectionChanged() {
  if (!portcards::Editing(*this)) return;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!DirectionRows[i]) return;
    if (DirectionRows[i]->ItemIndex() == 0)
      Port8255(i).SetAsInput();
    else
      Port8255(i).SetAsOutput();
  }
  SetPinPanelPorts(Ports);
}

void T8255Interface::setKonfigData() {
  TIOInterface::setKonfigData();
  // Bit 7 marks a mode word, and the zero mode bits select plain input and output. Each input then
  // adds its bit: A and lower C as inputs give 0x80 | 0x10 | 0x01 = 0x91.
  ControlWord = 0x80;
  portcards::TakeBaseAddress(*this);
  for (std::size_t i = 0; i < 4; ++i) {
    if (DirectionValues[i] == 0) {
      ControlWord = static_cast<std::uint8_t>(ControlWord | InputBits[i]);
      Port8255(i).SetAsInput();
    } else {
      Port8255(i).SetAsOutput();
    }
  }
  UpdatePorts();
  RebuildPinList();
}

void T8255Interface::writeToStream(TStream& stream, TWriter& writer) {
  TIOInterface::writeToStream(stream, writer);
  writer.WriteInteger(ControlWord);
}

// The control word follows the base record, as writeToStream puts it. Captions are rebuilt last,
// from the directions the ports have by then.
void T8255Interface::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  ControlWord = static_cast<std::uint8_t>(reader.ReadInteger());
  for (std::size_t i = 0; i < 4; ++i) Port8255(i).ApplyCaption();
}
