/*
 * Drives a family of Kolter plug-in cards by reading and writing I/O ports at offsets from each
 * card's base address. A card object builds its ports, then derives NumOutputs and the pin list
 * from them; the ports move values between pins and registers in MachEsJetzt(). Analog inputs
 * share a three-step scan that spreads select, start and fetch over successive calls, with the
 * card-specific part in four small overrides. Settings travel from getKonfigData() through dialog
 * values to setKonfigData(), and the stream methods must read in exactly the order they write.
 * Port access in the step methods is skipped while the base address is no card address.
 */
#include "hardware/modules/IO_KolterCards.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/framework/IO_PureTCP.h"
#include "platform/Dialogs.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

using portcards::At;
using portcards::ByLang;
using portcards::IsCardAddress;
using portcards::PinAt;

namespace {

// The conversion hardware is clocked by the duration of repeated writes.
void WriteSixTimes(std::uint16_t port, std::uint8_t value) {
  // The repetition stretches the signal, so the six writes must not be folded into one. Callers
  // count on each level lasting that long.
  for (int k = 0; k < 6; ++k) WritePortByte(port, value);
}

std::string AnalogName(int n) { return ByLang("Analog ", "Analogue ", "Analogique ") + std::to_string(n); }
std::string KolterCardsChannelName(int n) { return ByLang("Kanal ", "Channel ", "Canal ") + std::to_string(n); }

// Returns null when no dialog is open, so a caller that hooks OnChange must know that KonfigDlg is
// set or test the result. Callers pass members as value, because setKonfigData() reads the choice
// from them later.
TPropRow* AddRow(TIOInterface& d, const std::string& caption, int& value, const std::vector<std::string>& items,
                 int width) {
  return d.KonfigDlg ? d.KonfigDlg->Rows().AddCombo(caption, value, items, width) : nullptr;
}

}  // namespace

std::vector<std::string> TKolterCard::BaseClassNames() const {
  return {Facts.ClassName, "TKolterPortInterface", "TTVicInterface", "TIOInterface", "TIOPort"};
}

// The size of the range comes from the card's Facts, so a port that uses a higher register offset
// needs that number raised in the constructor too.
int TKolterCard::RequestPortAccess() { return portcards::GrantRange(BaseAddress, Facts.Registers); }

// One call does at most one stage: select the next channel, start its conversion, or fetch the
// result. A channel thus takes at least three calls and a round of 16 channels at least 48. While
// a started conversion is not ready, none of the branches applies and the pins keep their last
// values.
void TScanningAInPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  if (Ready() && Selected && Started) {
    // Clearing both flags before the fetch makes the following call move on to the next channel.
    Selected = Started = false;
    const std::uint16_t raw = Conversion();
    if (TPin* p = PinAt(*this, Channel)) p->SetRaw(raw);
  } else if (!Selected) {
    // The channel advances before it is selected and stays unchanged until the result is stored,
    // so Conversion() belongs to the same Channel. After 15 the count wraps to 0.
    Channel = static_cast<std::uint8_t>((Channel + 1) % 16);
    SelectChannel();
    Selected = true;
  } else if (!Started) {
    Started = true;
    StartConversion();
  }
}

// ---- AD12LC ----

TAD12AInPort::TAD12AInPort() {
  for (int n = 0; n < 16; ++n) AddPin(AnalogName(n), "A" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
  // Comes after the pins are added, since the range is set on pins that already exist.
  SetUnipolar(true);
}

// Both modes span 5 V and differ in where the span starts: 0 to 5 V or -2.5 to 2.5 V. 4095 is the
// highest value the 12 bits from Conversion() can give.
void TAD12AInPort::SetUnipolar(bool unipolar) {
  Unipolar = unipolar;
  portcards::SetPinRange(*this, unipolar ? 0.0L : -2.5L, unipolar ? 5.0L : 2.5L, 4095);
}

// Bit 7 of the register at offset 2 is high while the conversion runs; low means the result can be
// fetched.
bool TAD12AInPort::Ready() { return (ReadPortByte(At(BaseAddress, 2)) & 0x80) == 0; }

void TAD12AInPort::SelectChannel() { WritePortByte(At(BaseAddress, 1), Channel); }

// The read itself starts the conversion; its value carries nothing and is dropped.
void TAD12AInPort::StartConversion() { ReadPortByte(At(BaseAddress, 4)); }

// The 12 bits lie left-aligned in two registers: the upper eight at offset 6, the lower four in
// the high half of offset 7. With 0xAB and 0xC0 the result is 171 * 16 + 12 = 2748, or 0xABC.
std::uint16_t TAD12AInPort::Conversion() {
  const int high = ReadPortByte(At(BaseAddress, 6));
  const int low = ReadPortByte(At(BaseAddress, 7));
  return static_cast<std::uint16_t>(high * 16 + (low >> 4));
}

void TAD12AInPort::writeToStream(TStream& stream, TWriter& writer) {
  TAInPort::writeToStream(stream, writer);
  writer.WriteBoolean(Unipolar);
}

void TAD12AInPort::readFromStream(TStream& stream, TReader& reader) {
  TAInPort::readFromStream(stream, reader);
  // Goes through SetUnipolar() so that the pins' voltage range follows the restored flag.
  SetUnipolar(reader.ReadBoolean());
}

TAD12DigitalPort::TAD12DigitalPort() { Relabel(); }

// Numbers the short names from 1, so the pin at index 0 becomes P1.
void TAD12DigitalPort::Relabel() {
  Name = "IO-Port";
  for (std::size_t i = 0; i < Pins.size(); ++i) Pins[i]->ShortName = "P" + std::to_string(i + 1);
}

// The direction change runs first and the labels after it, so that this card's own names are the
// ones that remain.
void TAD12DigitalPort::SetAsInput() {
  T8255PortA::SetAsInput();
  Relabel();
}

void TAD12DigitalPort::SetAsOutput() {
  T8255PortA::SetAsOutput();
  Relabel();
}

void TAD12DigitalPort::readFromStream(TStream& stream, TReader& reader) {
  T8255PortA::readFromStream(stream, reader);
  // Only the port's name is set again after loading; the pins' short names stay as the base class
  // read them.
  Name = "IO-Port";
}

TAD12LC::TAD12LC() : TKolterCard({"TAD12LC", "AD12-", "Kolter\rAD12LC", "Kolter - AD12LC", 7}) {
  Name = "Kolter AD12LC";
  Ports.push_back(std::make_unique<TAD12AInPort>());
  Ports.push_back(std::make_unique<TAD12DigitalPort>());
  Digital().SetAsInput();
  // 0x98 is the 0x88 of setKonfigData() plus the input bit 0x10, so the word agrees with the
  // SetAsInput() call above it.
  ControlWord = 0x98;
  NumOutputs = 0;
  UpdatePorts();
  RebuildPinList();
}

// Puts the scan back to its first stage, so that no result of a conversion begun before the reset
// is fetched, and sends the control word to offset 3. While the card is stopped or has no card
// address nothing is written.
void TAD12LC::Reset() {
  if (!Running || !IsCardAddress(BaseAddress)) return;
  Analog().Selected = Analog().Started = false;
  WritePortByte(At(BaseAddress, 3), static_cast<std::uint8_t>(ControlWord));
  TIOInterface::Reset();
}

void TAD12LC::SimStart() {
  TKolterPortInterface::SimStart();
  // Reset() leaves at once unless Running is set, which is why it follows the base class's start.
  Reset();
}

void TAD12LC::getKonfigData() {
  portcards::BeginKonfig(*this);
  // The item lists are filled once and then kept. Their order is the meaning of the stored index:
  // 0 is input or unipolar, 1 is output or bipolar.
  if (DigitalItems.empty()) {
    DigitalItems = {Translate("Eingang"), Translate("Ausgang")};
    AnalogItems = {Translate("Unipolar"), Translate("Bipolar")};
  }
  AnalogValue = Analog().Unipolar ? 0 : 1;
  DigitalValue = ControlWord & 0x10 ? 0 : 1;
  AddRow(*this, Translate("Analog"), AnalogValue, AnalogItems, 100);
  AddRow(*this, Translate("Digital"), DigitalValue, DigitalItems, 100);
}

// Builds the control word anew from 0x88: choosing input gives 0x98, choosing output leaves 0x88.
// The port's direction is switched in the same branch, so word and pins stay in agreement.
void TAD12LC::setKonfigData() {
  ControlWord = 0x88;
  portcards::TakeBaseAddress(*this);
  Analog().SetUnipolar(AnalogValue == 0);
  if (DigitalValue == 0) {
    ControlWord += 0x10;
    Digital().SetAsInput();
  } else {
    Digital().SetAsOutput();
  }
  RebuildPinList();
  UpdatePorts();
  TIOInterface::setKonfigData();
  // Comes last so that a running card receives the new control word at once; a stopped one gets it
  // from SimStart().
  Reset();
}

void TAD12LC::writeToStream(TStream& stream, TWriter& writer) {
  TIOInterface::writeToStream(stream, writer);
  writer.WriteInteger(ControlWord);
}

void TAD12LC::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  // The control word is written to an 8-bit register, so anything above the low byte of the stored
  // integer is cut off.
  ControlWord = reader.ReadInteger() & 0xFF;
}

// ---- ADGVT ----

TADGVTAInPort::TADGVTAInPort() {
  Name = ByLanguage("ADGVT Analogeingänge", "ADGVT analogue inputs", "Entrées analogiques ADGVT");
  for (int n = 1; n <= 16; ++n) AddPin(KolterCardsChannelName(n), "K" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
  SetRange(2);
}

// Index 0 means 10/3 V, about 3.33 V, which the dialog shows as 3.3; 1 means 5 V and any other
// index 10 V. The range is symmetrical around zero over the full 16 bits, so index 1 runs from -5
// V at raw 0 to 5 V at raw 65535.
void TADGVTAInPort::SetRange(int index) {
  Range = static_cast<std::uint8_t>(index);
  const Extended span = index == 0 ? static_cast<Extended>(10.0 / 3.0) : index == 1 ? 5.0L : 10.0L;
  portcards::SetPinRange(*this, -span, span, 65535);
}

// Bit 0 of the base register is low when the result is waiting. The same register delivers the
// data bits in Conversion().
bool TADGVTAInPort::Ready() { return (ReadPortByte(BaseAddress) & 0x01) == 0; }

void TADGVTAInPort::SelectChannel() { WriteSixTimes(BaseAddress, Channel); }

// Gives one pulse on bit 1 of the control register, low, high, low, with bit 0 kept low.
// Conversion() keeps bit 0 high instead, which is what sets the two sequences apart.
void TADGVTAInPort::StartConversion() {
  const std::uint16_t control = At(BaseAddress, 1);
  WriteSixTimes(control, 0x00);
  WriteSixTimes(control, 0x02);
  WriteSixTimes(control, 0x00);
}

// Fetches the result bit by bit, highest first, while bit 0 of the control register stays high and
// bit 1 serves as the clock. One extra clock pulse precedes the data. A fetch costs 18 + 16 * 12 =
// 210 port writes, all within a single step.
std::uint16_t TADGVTAInPort::Conversion() {
  const std::uint16_t control = At(BaseAddress, 1);
  WriteSixTimes(control, 0x01);
  WriteSixTimes(control, 0x03);
  WriteSixTimes(control, 0x01);
  std::uint16_t value = 0;
  for (int bit = 0; bit < 16; ++bit) {
    WriteSixTimes(control, 0x03);
    // The data bit is read while the clock is high, and only a byte of exactly 0xFF counts as a
    // one.
    if (ReadPortByte(BaseAddress) == 0xFF) value |= 1u;
    // There is no shift after the last bit, or the value would end up doubled and lose its top
    // bit. A first and a third bit of one, with zeros elsewhere, give 0x8000 + 0x2000 = 0xA000.
    if (bit < 15) value = static_cast<std::uint16_t>(value << 1);
    WriteSixTimes(control, 0x01);
  }
  return value;
}

void TADGVTAInPort::writeToStream(TStream& stream, TWriter& writer) {
  TAInPort::writeToStream(stream, writer);
  writer.WriteInteger(Range);
}

void TADGVTAInPort::readFromStream(TStream& stream, TReader& reader) {
  TAInPort::readFromStream(stream, reader);
  // A stored index outside 0..2 is brought to the nearest valid one, so that the dialog's list has
  // an entry for it.
  SetRange(std::clamp(reader.ReadInteger(), 0, 2));
}

TADGVT::TADGVT() : TKolterCard({"TADGVT", "ADGVT-", "Kolter\rADGVT 12/16 (ISA)", "Kolter - ADGVT 12/16 Bit", 1}) {
  Name = "Kolter ADGVT";
  Ports.push_back(std::make_unique<TADGVTAInPort>());
  BaseAddress = 0x0300;
  NumOutputs = 0;
  UpdatePorts();
  RebuildPinList();
}

// Nothing is granted below the card addresses; reporting success there would
// switch direct access on for ports this driver never asked for.
int TADGVT::RequestPortAccess() {
  if (!IsCardAddress(BaseAddress)) return 1;
  return TKolterCard::RequestPortAccess();
}

void TADGVT::Reset() {
  // This card needs no register written on reset; restarting the scan with a fresh channel
  // selection is enough.
  Input().Selected = Input().Started = false;
  TIOInterface::Reset();
}

void TADGVT::SimStart() {
  TKolterPortInterface::SimStart();
  if (IsCardAddress(BaseAddress)) Reset();
}

void TADGVT::getKonfigData() {
  portcards::BeginKonfig(*this);
  if (RangeItems.empty()) RangeItems = {"+/- 3.3 Volt", "+/- 5 Volt", "+/- 10 Volt"};
  RangeValue = Input().Range;
  AddRow(*this, Translate("Bereich"), RangeValue, RangeItems, 160);
}

void TADGVT::setKonfigData() {
  portcards::TakeBaseAddress(*this);
  // The range is set on the pins before the pin list is rebuilt further down.
  Input().SetRange(std::clamp(RangeValue, 0, 2));
  TIOInterface::setKonfigData();
  UpdatePorts();
  RebuildPinList();
}

// ---- DAC-4 ----

TDAC4AOutPort::TDAC4AOutPort() {
  Name = ByLanguage("DAC4 Analogausgänge", "DAC4 Analogue outputs", "Sorties analogiques DAC4");
  for (int n = 1; n <= 4; ++n)
    AddPin(KolterCardsChannelName(n), "K" + std::to_string(n), -10.0L, 10.0L, false).RawMax = 4095;
  SetIsInput(false);
}

// Writes the four channels as words at offsets 0, 2, 4 and 6. The closing read comes after all of
// them and its value is dropped: it is done for its effect on the card, so it must neither go away
// nor move up.
void TDAC4AOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  for (std::size_t i = 0; i < Pins.size() && i < 4; ++i)
    WritePortWord(At(BaseAddress, 2 * static_cast<unsigned>(i)), static_cast<std::uint16_t>(Pins[i]->GetRaw()));
  ReadPortByte(BaseAddress);
}

TDAC4::TDAC4() : TKolterCard({"TDAC4", "DAC4-", "Kolter\rDAC-4", "DAC-4", 8}) {
  Name = "Kolter DAC4";
  Ports.push_back(std::make_unique<TDAC4AOutPort>());
  BaseAddress = 0x0300;
  NumOutputs = 4;
  UpdatePorts();
  RebuildPinList();
}

// There are no dialog rows to take over, and the base address stays at the 0x0300 set in the
// constructor.
void TDAC4::setKonfigData() { UpdatePorts(); }

void TDAC4::SimStart() {
  TKolterPortInterface::SimStart();
  TIOInterface::Reset();
}

// The card has nothing to set: the box only tells what it is.
int TDAC4::ExecuteKonfigDialog() {
  MessageBox(ByLanguage("4 Analogausgänge\rAusgangsspannung: -10V..+10V\rAuflösung: 12 Bit\rBasisadresse:   $300 (fest)",
                        "4 Anlogue outputs\rOutput range: -10V..+10V\rResolution: 12 Bit\rPort address:   $300 (fixed)",
                        "4 sorties analogiques\rPlage sortie: -10V..+10V\rRésolution: 12 Bits\rAdresse port:   $300 (fixed)"),
             "Kolter DAC-4", MB_OK | MB_ICONINFORMATION);
  // The message box has just an OK button, so the dialog always counts as accepted.
  return mrOk;
}

// ---- PCI analog card family ----

TADInPort::TADInPort() {
  for (int n = 0; n < 16; ++n) AddPin(AnalogName(n), "A" + std::to_string(n), -10.0L, 10.0L, false);
  SetIsInput(true);
  SetRange(0);
}

// The index is the position in RangeItems of TPCIAnalogkarte, so both lists must keep the same
// order. An index outside the table falls back to +/- 10 V. The last entry is in milliamperes,
// measured over a shunt, and not in volts.
void TADInPort::SetRange(int index) {
  static constexpr std::array<std::array<Extended, 2>, 6> kRanges{
      {{-10.0L, 10.0L}, {0.0L, 10.0L}, {-5.0L, 5.0L}, {0.0L, 5.0L}, {0.0L, 2.5L}, {0.0L, 25.0L}}};
  const auto& r = index >= 0 && index < 6 ? kRanges[static_cast<std::size_t>(index)] : kRanges[0];
  portcards::SetPinRange(*this, r[0], r[1], 65535);
}

// Here a set bit means ready, the reverse of the AD12LC and ADGVT cards.
bool TADInPort::Ready() { return (ReadPortByte(At(BaseAddress, 1)) & 0x01) != 0; }

void TADInPort::SelectChannel() {
  WritePortByte(At(BaseAddress, 4), Channel);
  // Waits after the channel switch before the conversion can start. BuildPorts() sets a time of
  // its own for card type 3.
  Delay(SettlingTime);
}

void TADInPort::StartConversion() {
  WritePortByte(BaseAddress, 1);
  WritePortByte(BaseAddress, 0);
}

// The value written to the base register chooses which half the next read returns: 1 for the high
// byte, 3 for the low one. Each write must therefore stay directly before its read. With 0x12 and
// 0x34 the result is 18 * 256 + 52 = 4660.
std::uint16_t TADInPort::Conversion() {
  WritePortByte(BaseAddress, 1);
  const int high = ReadPortByte(BaseAddress);
  WritePortByte(BaseAddress, 3);
  const int low = ReadPortByte(BaseAddress);
  return static_cast<std::uint16_t>(high * 256 + low);
}

TDigitalInPort::TDigitalInPort() {
  Name = ByLanguage("Digitaleingang", "Digital input", "Entrée digitale");
  // Drops the pins the base class made, so that the single digital pin is at index 0, where
  // MachEsJetzt() expects it.
  ClearPins();
  portcards::AddDigitalPin(*this, "Digital In", "DI");
  SetIsInput(true);
}

void TDigitalInPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress) || Pins.empty()) return;
  Pins[0]->SetLogic((ReadPortByte(At(BaseAddress, 0x11)) & 0x02) != 0);
}

namespace pcianalog {

TDAOutPort::TDAOutPort() {
  static constexpr const char* kLetters = "ABCD";
  for (int i = 0; i < 4; ++i)
    AddPin(std::string("DAC ") + kLetters[i] + " out", std::string("DA") + kLetters[i], -10.0L, 10.0L, false).RawMax = 4095;
  SetIsInput(false);
}

// Each converter takes 8 bytes of address space, with the low byte at 0x20 + 8 * i and the high
// byte at 0x24 + 8 * i; the fourth one uses 0x38 and 0x3C. A raw value of 4095 is sent as 0xFF and
// 0x0F. The final read, its value unused, must follow the last of these writes.
void TDAOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  for (std::size_t i = 0; i < Pins.size() && i < 4; ++i) {
    const int raw = Pins[i]->GetRaw();
    const auto k = static_cast<unsigned>(8 * i);
    WritePortByte(At(BaseAddress, 0x20 + k), static_cast<std::uint8_t>(raw & 0xFF));
    WritePortByte(At(BaseAddress, 0x24 + k), static_cast<std::uint8_t>(raw >> 8));
  }
  ReadPortByte(At(BaseAddress, 0x1D));
}

TDigitalOutPort::TDigitalOutPort() {
  Name = ByLanguage("Digitalausgang", "Digital output", "Sortie digitale");
  ClearPins();
  portcards::AddDigitalPin(*this, "Digital Out", "DO");
  SetIsInput(false);
}

void TDigitalOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress) || Pins.empty()) return;
  // The pin counts as on only above 2.5 V; exactly 2.5 V still writes 0.
  WritePortByte(At(BaseAddress, 0x10), Pins[0]->GetValue() > 2.5L ? 1 : 0);
}

}  // namespace pcianalog

TPCIAnalogkarte::TPCIAnalogkarte() : TKolterCard({"TPCIAnalogkarte", "PCI-A-", "", "", 60}) {
  Name = ByLanguage("Analoge Kolter PCI-Karte", "Analogue Kolter PCI card", "Carte analogique PCI Kolter");
  BuildPorts(CardType);
  RebuildPinList();
}

std::string TPCIAnalogkarte::BiboName() const {
  return ByLanguage("Kolter\rPCI-Analogkarte", "Kolter\rPCI-AD/DA card", "Carte PCI-AN/NA\rKolter");
}
std::string TPCIAnalogkarte::Beschriftung() const {
  return ByLanguage("Kolter PCI-Analog", "Kolter PCI-AD/DA", "Kolter PCI-AN/NA");
}
// Type 0 has analog inputs, type 1 inputs and outputs, type 2 outputs; these three also get one
// digital output and one digital input. Type 3 has analog inputs alone. NumOutputs becomes 1, 5, 5
// and 0 in that order. The analog input port must be added first, because ApplyRange() looks for
// it at the front. The old ports are freed, so pointers to them or their pins end here.
void TPCIAnalogkarte::BuildPorts(int cardType) {
  FreePorts();
  const bool inputs = cardType == 0 || cardType == 1 || cardType == 3;
  const bool outputs = cardType == 1 || cardType == 2;
  if (inputs) {
    auto in = std::make_unique<TADInPort>();
    if (cardType == 3) in->SettlingTime = 0.3;
    Ports.push_back(std::move(in));
  }
  if (outputs) Ports.push_back(std::make_unique<pcianalog::TDAOutPort>());
  if (cardType >= 0 && cardType <= 2) {
    Ports.push_back(std::make_unique<pcianalog::TDigitalOutPort>());
    Ports.push_back(std::make_unique<TDigitalInPort>());
  }
  NumOutputs = (outputs ? 4 : 0) + (cardType >= 0 && cardType <= 2 ? 1 : 0);
  UpdatePorts();
}

void TPCIAnalogkarte::ApplyRange() {
  // Type 2 has no analog input whose range could be set.
  if (CardType == 2 || Ports.empty()) return;
  if (auto* in = dynamic_cast<TADInPort*>(Ports.front().get())) in->SetRange(Range);
}

void TPCIAnalogkarte::getKonfigData() {
  TIOInterface::getKonfigData();
  if (TypeItems.empty()) {
    TypeItems = {"PCI-AD", "PCI-AD/DA", "PCI-DA", "PCI-ADGVT"};
    RangeItems = {"+/- 10,0 V", "0...10,0 V", "+/-  5,0 V", "0 .. 5,0 V", "0 .. 2,5 V", "0 .. 25 mA (Shunt)"};
  }
  SetPinPanelPorts(Ports);
  TypeRow = RangeRow = nullptr;
  // Set before the test for a dialog, so that setKonfigData() finds the current settings in these
  // values even when no rows were made.
  TypeValue = CardType;
  RangeValue = Range;
  if (!KonfigDlg) return;
  // The type can be changed only while editing. Otherwise TypeRow stays null and TypeChanged()
  // works with the present CardType.
  if (portcards::Editing(*this)) {
    TypeRow = AddRow(*this, Translate("Typ"), TypeValue, TypeItems, 130);
    TypeRow->OnChange = [this] { TypeChanged(); };
  }
  portcards::AddBaseAddressRow(*this);
  RangeRow = AddRow(*this, Translate("Bereich") + " [Jumper]", RangeValue, RangeItems, 130);
  RangeRow->OnChange = [this] { RangeChanged(); };
  // Both handlers are called once by hand to bring the range row and the pins panel in line with
  // the current settings.
  TypeChanged();
  RangeChanged();
}

// Switches the ports while the dialog is still open, so the pins panel shows those of the chosen
// type. The range is applied again because the new input port starts with its default one.
void TPCIAnalogkarte::TypeChanged() {
  const int type = TypeRow ? std::clamp(TypeRow->ItemIndex(), 0, 3) : CardType;
  if (TypeRow && portcards::Editing(*this) && type != CardType) {
    CardType = static_cast<std::uint8_t>(type);
    BuildPorts(CardType);
    ApplyRange();
  }
  if (RangeRow) {
    if (RangeRow->ItemIndex() != Range) RangeRow->SetItemIndex(Range);
    EnableRow(RangeRow, CardType != 2);
  }
  // The panel must be given the ports again, since BuildPorts() may just have freed the ones it
  // showed.
  SetPinPanelPorts(Ports);
}

void TPCIAnalogkarte::RangeChanged() {
  if (CardType == 2 || !RangeRow) return;
  // A row without a selection reports a negative index, which is taken as the first range.
  Range = static_cast<std::uint8_t>(std::max(0, RangeRow->ItemIndex()));
  ApplyRange();
  SetPinPanelPorts(Ports);
}

// The ports are rebuilt only for another type (here and in TypeChanged):
// rebuilding them for the same one would drop their pins' names and settings
// and, while running, leave them stopped.
void TPCIAnalogkarte::setKonfigData() {
  portcards::TakeBaseAddress(*this);
  const auto type = static_cast<std::uint8_t>(std::clamp(TypeValue, 0, 3));
  // If TypeChanged() already switched the type, CardType equals the chosen one and the ports it
  // built are kept.
  if (type != CardType || Ports.empty()) {
    CardType = type;
    BuildPorts(CardType);
  }
  if (CardType != 2) {
    Range = static_cast<std::uint8_t>(std::max(0, RangeValue));
    ApplyRange();
  }
  RebuildPinList();
  UpdatePorts();
  TIOInterface::setKonfigData();
}

// Type and range go ahead of the base class's data, because reading has to build the right ports
// before their contents can be loaded into them.
void TPCIAnalogkarte::writeToStream(TStream& stream, TWriter& writer) {
  writer.WriteInteger(CardType);
  writer.WriteInteger(Range);
  TIOInterface::writeToStream(stream, writer);
}

void TPCIAnalogkarte::readFromStream(TStream& stream, TReader& reader) {
  const std::int32_t type = reader.ReadInteger();
  // An unknown type is refused before any member is changed, so the card keeps its former type and
  // ports.
  if (type < 0 || type > 3) throw EReadError(readreason::Text(readreason::kAnalogCardType, {std::to_string(type)}));
  const std::int32_t range = reader.ReadInteger();
  CardType = static_cast<std::uint8_t>(type);
  // The clamp only makes the value fit its byte. An index above 5 is still possible and ends as
  // +/- 10 V in TADInPort::SetRange().
  Range = static_cast<std::uint8_t>(std::clamp(range, 0, 255));
  BuildPorts(CardType);
  TIOInterface::readFromStream(stream, reader);
  // Applied after the base class has loaded the pins, so that the card's range has the last word.
  ApplyRange();
}

// ---- PCI-DAC 416/412 ----

namespace dac416 {

TDAOutPort::TDAOutPort() {
  for (int n = 1; n <= 4; ++n)
    AddPin("DAC " + std::to_string(n) + " out", "DA" + std::to_string(n), -2.5L, 2.5L, true);
  SetIsInput(false);
  SetRange(0);
}

// Reads Unipolar, so that flag must be set before the call. Index 1 gives 0 to 5 V when unipolar
// and -5 to 5 V when bipolar; the 16-bit raw range is the same in both.
void TDAOutPort::SetRange(int index) {
  Span = index;
  const Extended span = index == 0 ? 2.5L : index == 1 ? 5.0L : 10.0L;
  portcards::SetPinRange(*this, Unipolar ? 0.0L : -span, span, 65535);
}

// Writes the four channels as words at offsets 0, 4, 8 and 12. The write to 0x38 belongs after
// them and closes the update.
void TDAOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  for (std::size_t i = 0; i < Pins.size() && i < 4; ++i)
    WritePortWord(At(BaseAddress, 4 * static_cast<unsigned>(i)), static_cast<std::uint16_t>(Pins[i]->GetRaw()));
  WritePortByte(At(BaseAddress, 0x38), 0);
}

void TDAOutPort::writeToStream(TStream& stream, TWriter& writer) {
  TAOutPort::writeToStream(stream, writer);
  writer.WriteInteger(Span);
  writer.WriteBoolean(Unipolar);
}

void TDAOutPort::readFromStream(TStream& stream, TReader& reader) {
  TAOutPort::readFromStream(stream, reader);
  // The span is held in a local until the polarity has been read as well, because SetRange() needs
  // both.
  const int span = std::clamp(reader.ReadInteger(), 0, 2);
  Unipolar = reader.ReadBoolean();
  SetRange(span);
}

TDigitalOutPort::TDigitalOutPort() {
  ClearPins();
  portcards::AddDigitalPin(*this, "Digital 0 out", "D0");
  portcards::AddDigitalPin(*this, "Digital 1 out", "D1");
  SetIsInput(false);
}

void TDigitalOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  WritePortByte(At(BaseAddress, 0x3C), static_cast<std::uint8_t>(GetPortWord() & 0x03));
}

}  // namespace dac416

TDAC416::TDAC416() : TKolterCard({"TDAC416", "DA", "Kolter\rPCI-DAC 416/412", "PCI-DAC 416/412", 80}) {
  Name = "Kolter PCI-DAC 416/412";
  Ports.push_back(std::make_unique<dac416::TDAOutPort>());
  Ports.push_back(std::make_unique<dac416::TDigitalOutPort>());
  // Four analog and two digital outputs.
  NumOutputs = 6;
  UpdatePorts();
  RebuildPinList();
}

void TDAC416::getKonfigData() {
  portcards::BeginKonfig(*this);
  if (SpanItems.empty()) {
    SpanItems = {"2,5 Volt", "5 Volt", "10 Volt"};
    ModeItems = {Translate("Unipolar"), Translate("Bipolar")};
  }
  SpanRow = ModeRow = nullptr;
  SpanValue = Outputs().Span;
  ModeValue = Outputs().Unipolar ? 0 : 1;
  SpanRow = AddRow(*this, Translate("Bereich"), SpanValue, SpanItems, 100);
  ModeRow = AddRow(*this, Translate("Modus"), ModeValue, ModeItems, 100);
  for (TPropRow* row : {SpanRow, ModeRow})
    if (row) row->OnChange = [this] { RangeChanged(); };
}

// Applies both rows to the output port while the dialog is open, so the panel shows the new
// limits. Polarity is set first, as SetRange() depends on it.
void TDAC416::RangeChanged() {
  if (!SpanRow || !ModeRow) return;
  Outputs().Unipolar = ModeRow->ItemIndex() == 0;
  Outputs().SetRange(std::max(0, SpanRow->ItemIndex()));
  SetPinPanelPorts(Ports);
}

void TDAC416::setKonfigData() {
  portcards::TakeBaseAddress(*this);
  Outputs().Unipolar = ModeValue == 0;
  Outputs().SetRange(std::clamp(SpanValue, 0, 2));
  RebuildPinList();
  UpdatePorts();
  TIOInterface::setKonfigData();
}

// ---- Opto-3 ----

namespace {

// The long name carries the connector's pin number and the short name the bit number: for the
// outputs, bit 0 is "Pin 11" and "OA0", bit 8 is "Pin 34" and "OA8". The order of the array is
// therefore the wiring; sorting it would attach names to the wrong bits.
void AddConnectorPins(TIOPort& port, const std::array<int, 16>& connector, const char* stem) {
  port.ClearPins();
  for (std::size_t i = 0; i < connector.size(); ++i)
    portcards::AddDigitalPin(port, "Pin " + std::to_string(connector[i]), stem + std::to_string(i));
}

}  // namespace

TOpto3DOutPort::TOpto3DOutPort() {
  AddConnectorPins(*this, {11, 30, 12, 31, 13, 32, 14, 33, 34, 16, 35, 17, 36, 18, 37, 19}, "OA");
  SetIsInput(false);
}

void TOpto3DOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  // Both ports of this card write 0 to offset 4 before they touch their data registers; the order
  // has to stay.
  WritePortByte(At(BaseAddress, 4), 0);
  WritePortWord(At(BaseAddress, 2), GetPortWord());
}

TOpto3DInPort::TOpto3DInPort() {
  AddConnectorPins(*this, {2, 21, 3, 22, 4, 23, 5, 24, 25, 7, 26, 8, 27, 9, 28, 10}, "OI");
  SetIsInput(true);
}

// The opto-couplers pull a line low when their input is active.
void TOpto3DInPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  WritePortByte(At(BaseAddress, 4), 0);
  // Two bytes fill pins 0 to 7 and 8 to 15. Because of the inversion a reading of 0xFE becomes
  // 0x01 and switches on the first pin alone.
  for (unsigned i = 0; i < 2; ++i)
    portcards::BitsToPins(*this, 8 * i, static_cast<std::uint8_t>(~ReadPortByte(At(BaseAddress, i))));
}

TOpto3::TOpto3() : TKolterCard({"TOpto3", "Opto3-", "Kolter\rOpto3", "Kolter - Opto3", 6}) {
  Name = ByLanguage("Kolter Opto-3 Karte", "Kolter Opto-3 card", "Carte Kolter Opto-3");
  Ports.push_back(std::make_unique<TOpto3DOutPort>());
  Ports.push_back(std::make_unique<TOpto3DInPort>());
  NumOutputs = 16;
  UpdatePorts();
  RebuildPinList();
}

void TOpto3::getKonfigData() {
  portcards::BeginKonfig(*this);
}

void TOpto3::setKonfigData() {
  portcards::TakeBaseAddress(*this);
  UpdatePorts();
  TIOInterface::setKonfigData();
}

// ---- PCI digital card family ----

namespace {

// The pins anew: a card type's port replaces the pins its base port made.
void NumberedPinsAnew(TIOPort& port, const std::string& stem, const std::string& shortStem, int first, int count) {
  port.ClearPins();
  port.AddNumberedPins(stem, shortStem, first, count, 0, 5.0L, false);
}

std::string RelayStem() { return ByLang("Relais ", "Relay ", "Relais "); }

}  // namespace

TRel16Port::TRel16Port() {
  NumberedPinsAnew(*this, RelayStem(), "R", 1, 16);
  SetIsInput(false);
}

void TRel16Port::MachEsJetzt() {
  if (IsCardAddress(BaseAddress)) WritePortWord(BaseAddress, GetPortWord());
}

TRel8Port::TRel8Port() {
  NumberedPinsAnew(*this, RelayStem(), "Re", 1, 8);
  SetIsInput(false);
}

void TRel8Port::MachEsJetzt() {
  // Still a word write, as on the 16-relay card, but with the upper byte forced to zero.
  if (IsCardAddress(BaseAddress)) WritePortWord(BaseAddress, static_cast<std::uint16_t>(GetPortWord() & 0xFF));
}

TTTL16OutPort::TTTL16OutPort() {
  NumberedPinsAnew(*this, "DATA-OUT ", "DO", 0, 16);
  SetIsInput(false);
}

TOpto16OutPort::TOpto16OutPort() {
  NumberedPinsAnew(*this, ByLang("Optokanal ", "Output ", "Sortie "), "OA", 0, 16);
  SetIsInput(false);
}

TOpto16InPort::TOpto16InPort() {
  NumberedPinsAnew(*this, ByLang("Optokanal ", "Input ", "Entrée "), "OI", 0, 16);
  SetIsInput(true);
}

// Reads offsets 4 and 5 and inverts them, so a low line shows as an active pin, as on the Opto-3
// card.
void TOpto16InPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  for (unsigned i = 0; i < 2; ++i)
    portcards::BitsToPins(*this, 8 * i, static_cast<std::uint8_t>(~ReadPortByte(At(BaseAddress, 4 + i))));
}

TTTL16InPort::TTTL16InPort() {
  NumberedPinsAnew(*this, "DATA-IN ", "DI", 0, 16);
  SetIsInput(true);
}

// Uses the same registers as the opto inputs but without the inversion: a high TTL level is a one.
void TTTL16InPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  for (unsigned i = 0; i < 2; ++i) portcards::BitsToPins(*this, 8 * i, ReadPortByte(At(BaseAddress, 4 + i)));
}

TPCIDigitalkarte::TPCIDigitalkarte() : TKolterCard({"TPCIDigitalkarte", "PCI-D-", "", "Kolter PCI-Digital", 5}) {
  Name = ByLanguage("Digitale Kolter PCI-Karte", "Digital Kolter PCI card", "Carte digitale PCI Kolter");
  // Must be set before BuildPorts(), which picks the ports by it.
  CardType = 4;
  BuildPorts();
}

std::string TPCIDigitalkarte::BiboName() const {
  return ByLanguage("Kolter\rPCI-Digitalkarte", "Kolter\rPCI-digital card", "Carte digitale PCI\rKolter");
}
// Replaces all ports with those of CardType and, unlike the analog card's method of the same name,
// rebuilds the pin list itself. A type outside 0..4 would leave the card without ports; the dialog
// clamps to that span and loading refuses anything else.
void TPCIDigitalkarte::BuildPorts() {
  FreePorts();
  const auto add = [this](std::unique_ptr<TIOPort> port, const char* de, const char* en, const char* fr) {
    port->Name = ByLanguage(de, en, fr);
    Ports.push_back(std::move(port));
  };
  const auto relays16 = [&] {
    add(std::make_unique<TRel16Port>(), "16 Relaisausgänge", "16 Relay outputs", "16 sorties relais");
  };
  const auto optoIn = [&] {
    add(std::make_unique<TOpto16InPort>(), "16 Optoeingänge", "16 Digital inputs", "16 entrées digitales");
  };
  switch (CardType) {
    case 0:
      add(std::make_unique<TRel8Port>(), "8 Relaisausgänge", "8 Relay outputs", "8 sorties relais");
      break;
    case 1:
      relays16();
      break;
    case 2:
      relays16();
      optoIn();
      break;
    case 3:
      add(std::make_unique<TTTL16InPort>(), "16 TTL-Eingänge", "16 TTL inputs", "16 entrées TTL");
      add(std::make_unique<TTTL16OutPort>(), "16 TTL-Ausgänge", "16 TTL outputs", "16 sorties TTL");
      break;
    case 4:
      optoIn();
      add(std::make_unique<TOpto16OutPort>(), "16 Optoausgänge", "16 Digital outputs", "16 sorties digitales");
      break;
    default:
      break;
  }
  UpdatePorts();
  RebuildPinList();
}

void TPCIDigitalkarte::getKonfigData() {
  TIOInterface::getKonfigData();
  if (TypeItems.empty())
    TypeItems = {"8 REL", "16 REL", "16 REL / 16 OPTO-IN", "16 IN  / 16 OUT (TTL)", "16 IN  / 16 OUT (OPTO)"};
  SetPinPanelPorts(Ports);
  TypeRow = nullptr;
  TypeValue = CardType;
  // Without a type row TypeValue keeps the present CardType, so setKonfigData() leaves the ports
  // alone.
  if (KonfigDlg && portcards::Editing(*this)) {
    TypeRow = AddRow(*this, Translate("Typ"), TypeValue, TypeItems, 160);
    TypeRow->OnChange = [this] { TypeChanged(); };
  }
  portcards::AddBaseAddressRow(*this);
}

void TPCIDigitalkarte::TypeChanged() {
  if (!TypeRow || !portcards::Editing(*this)) return;
  const int type = std::clamp(TypeRow->ItemIndex(), 0, 4);
  // Choosing the same type again must not rebuild the ports, as that would discard the pins' names
  // and settings.
  if (type == CardType) return;
  CardType = type;
  BuildPorts();
  SetPinPanelPorts(Ports);
}

void TPCIDigitalkarte::setKonfigData() {
  portcards::TakeBaseAddress(*this);
  const int type = std::clamp(TypeValue, 0, 4);
  if (type != CardType || Ports.empty()) {
    CardType = type;
    BuildPorts();
  }
  RebuildPinList();
  UpdatePorts();
  TIOInterface::setKonfigData();
}

void TPCIDigitalkarte::writeToStream(TStream& stream, TWriter& writer) {
  // Written first, since readFromStream() needs the type to build the ports that the base class
  // then fills.
  writer.WriteInteger(CardType);
  TIOInterface::writeToStream(stream, writer);
}

void TPCIDigitalkarte::readFromStream(TStream& stream, TReader& reader) {
  const std::int32_t type = reader.ReadInteger();
  if (type < 0 || type > 4) throw EReadError(readreason::Text(readreason::kDigitalCardType, {std::to_string(type)}));
  CardType = type;
  BuildPorts();
  TIOInterface::readFromStream(stream, reader);
}

// ---- PCI counter card ----

TCounter1CounterPort::TCounter1CounterPort() {
  Name = ByLanguage("Zählereingänge", "Counter inputs", "Entrées compteur");
  NumberedPinsAnew(*this, ByLang("Zähler ", "Counter ", "Compteur "), "Z", 1, 3);
  SetIsInput(true);
}

// Reading a counter's first register latches it; the sign comes with it, so the
// pin takes the signed count in one value.
void TCounter1CounterPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  for (unsigned i = 0; i < 3; ++i) {
    // The counters' register blocks lie 32 bytes apart, at offsets 0, 32 and 64.
    const unsigned c = 32 * i;
    ReadPortByte(At(BaseAddress, c));
    // The count is 24 bits, low byte first, so it fits the signed 32-bit value with room for the
    // sign. Bytes 0x10, 0x27 and 0 give 16 + 39 * 256 = 10000, or -10000 if the sign register is
    // not zero. C++ does not fix the order of the three reads, so the sum relies on the latch
    // above.
    const std::int32_t v = ReadPortByte(At(BaseAddress, c + 4)) + 256 * ReadPortByte(At(BaseAddress, c + 8)) +
                           65536 * ReadPortByte(At(BaseAddress, c + 12));
    const bool negative = ReadPortByte(At(BaseAddress, c + 16)) != 0;
    if (TPin* p = PinAt(*this, i)) p->SetValue(negative ? -v : v);
  }
}

TCounter1DigitalPort::TCounter1DigitalPort() {
  Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
  NumberedPinsAnew(*this, "Out ", "DIO", 1, 3);
  SetIsInput(false);
}

void TCounter1DigitalPort::MachEsJetzt() {
  if (IsCardAddress(BaseAddress)) WritePortByte(At(BaseAddress, 0xFC), static_cast<std::uint8_t>(GetPortWord() & 0xFF));
}

TCounter1::TCounter1() : TKolterCard({"TCounter1", "CNT", "Kolter\rPCI-Counter", "CNT", 255}) {
  Name = "Kolter PCI-COUNTER";
  Ports.push_back(std::make_unique<TCounter1CounterPort>());
  Ports.push_back(std::make_unique<TCounter1DigitalPort>());
  BaseAddress = 0xC000;
  NumOutputs = 3;
  UpdatePorts();
  RebuildPinList();
}

// Below the card addresses these writes would reach the PC's own ports.
void TCounter1::Reset() {
  if (IsCardAddress(BaseAddress)) {
    // The register takes 1 to 3 for the list positions 0 to 2.
    WritePortByte(At(BaseAddress, 0xF8), static_cast<std::uint8_t>(Oscillator + 1));
    // Writes 0 to the first register of each counter block, the same one whose reading latches the
    // count.
    for (unsigned i = 0; i < 3; ++i) WritePortByte(At(BaseAddress, 32 * i), 0);
  }
  TIOInterface::Reset();
}

void TCounter1::SimStart() {
  TKolterPortInterface::SimStart();
  Reset();
}

void TCounter1::getKonfigData() {
  portcards::BeginKonfig(*this);
  if (OscillatorItems.empty()) OscillatorItems = {"Ext. via [21]", "4 MHz (Option)", "20MHz"};
  OscillatorValue = Oscillator;
  AddRow(*this, Translate("Oszillator"), OscillatorValue, OscillatorItems, 100);
}

void TCounter1::setKonfigData() {
  portcards::TakeBaseAddress(*this);
  // The choice is just stored here; Reset() is where it is written to the card.
  Oscillator = std::clamp(OscillatorValue, 0, 2);
  UpdatePorts();
  TIOInterface::setKonfigData();
}

void TCounter1::writeToStream(TStream& stream, TWriter& writer) {
  TIOInterface::writeToStream(stream, writer);
  writer.WriteInteger(Oscillator);
}

void TCounter1::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  // The clamp keeps the value written by Reset() within 1 to 3, whatever number was stored.
  Oscillator = std::clamp(reader.ReadInteger(), 0, 2);
}
