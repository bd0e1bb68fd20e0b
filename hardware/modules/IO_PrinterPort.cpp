/*
 * Drives four devices on a PC printer port. The first relay card sends its byte through the
 * system's printer device and uses BaseAddress as a printer number; the other three treat it as an
 * I/O address, with data at offset 0, status at 1 and control at 2. Their ports turn pins into
 * register writes, or status bits into pins, and stay idle below the card addresses. Several steps
 * wait inside Delay between writes, so state such as Running can change in the middle of a step
 * and is tested again where it matters.
 */
#include "hardware/modules/IO_PrinterPort.h"

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/modules/IO_PortCards.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"
#include "platform/PrinterDevice.h"

using portcards::At;
using portcards::IsCardAddress;

namespace {

constexpr int kHelpRelayCards = 37000;

// Replaces the port's pins with a run numbered from first, using the same number in the long and
// the short name: first 1 and count 12 with stem "A" give A1 to A12.
void PrinterPortNumberedPins(TIOPort& port, const std::string& name, const std::string& stem, int first, int count) {
  port.ClearPins();
  for (int n = first; n < first + count; ++n)
    portcards::AddDigitalPin(port, name + std::to_string(n), stem + std::to_string(n));
}

bool ActiveLow(std::uint8_t status) { return (status & 0x40) == 0; }

}  // namespace

// ---- relay card on the printer device ----

TRelaiskarteOutPort::TRelaiskarteOutPort() {
  Name = ByLanguage("Relais der Relaiskarte", "Relay outputs", "Sorties relais");
  ClearPins();
  const std::string name = ByLanguage("Relais an D", "Relay at D", "Relais en D");
  // The long name counts data lines from 0 and the short name counts relays from 1, so D0 is RL1
  // and D7 is RL8.
  for (int n = 0; n < 8; ++n) portcards::AddDigitalPin(*this, name + std::to_string(n), "RL" + std::to_string(n + 1));
  SetIsInput(false);
}

// Writes only when the pin byte differs from the last one. LastByte is an int so that -1 can
// differ from every byte, 0 included.
void TRelaiskarteOutPort::MachEsJetzt() {
  if (BaseAddress == 0) return;
  const int b = GetPortWord() & 0xFF;
  if (b == LastByte) return;
  // A device that refused the byte counts as written too: the card is not
  // asked again until the pins change.
  LastByte = b;
  if (BaseAddress > 3) return;
  PrinterDevice().WriteByte(BaseAddress, static_cast<std::uint8_t>(b));
  ProcessEvents();
}

// Forgets the last byte, so the next step writes the relays again even if no pin has changed.
void TRelaiskarteOutPort::Reset() {
  LastByte = -1;
  TDOutPort::Reset();
}

TRelaiskarte::TRelaiskarte() {
  GreyInPalette = true;
  Name = ByLanguage("LPT-Relaiskarte", "Relay card (LPT)", "Carte relais (LPT)");
  Ports.push_back(std::make_unique<TRelaiskarteOutPort>());
  NumOutputs = 8;
  BaseAddress = 0;
  UpdatePorts();
  RebuildPinList();
  HelpContext = kHelpRelayCards;
}

std::string TRelaiskarte::BiboName() const {
  return ByLanguage("Relaiskarte\ran LPT", "Relay card\r(parallel)", "Carte relais\r(parallèle)");
}
std::string TRelaiskarte::Beschriftung() const {
  return ByLanguage("Relaiskarte an LPT", "Relay card (LPT)", "Carte relais (LPT)");
}

// Leaves the run state as it found it: a running card is stopped and started again, while an idle
// one is started just for the reset and then stopped.
void TRelaiskarte::Reset() {
  const bool wasRunning = Running;
  if (wasRunning) SimStop();
  SimStart();
  TIOInterface::Reset();
  if (!wasRunning) SimStop();
}

void TRelaiskarte::getKonfigData() {
  TIOInterface::getKonfigData();
  // A number above 3 (a settings file's or an older project's) names no printer:
  // shown as such and kept.
  LptItems = lptKept_.Entries({Translate("Kein"), "LPT 1", "LPT 2", "LPT 3"}, BaseAddress,
                              "LPT " + std::to_string(BaseAddress) + NotPresentHere());
  AddressValue = lptKept_.Shown();
  SetPinPanelPorts(Ports);
  if (KonfigDlg) KonfigDlg->Rows().AddCombo("LPT", AddressValue, LptItems, 130);
}

// The number is taken from the list choice first, then UpdatePorts hands it on, because the output
// port tests its own BaseAddress.
void TRelaiskarte::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(lptKept_.Picked(AddressValue));
  TIOInterface::setKonfigData();
  UpdatePorts();
}

// A number above 3 adds no line, since it names no printer.
void TRelaiskarte::BuildInfo() {
  InfoLines.Clear();
  if (BaseAddress == 0) InfoLines.Add(Name + ": keine");
  else if (BaseAddress <= 3) InfoLines.Add(Name + ": LPT " + std::to_string(BaseAddress));
}

void TRelaiskarte::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "LPT", BaseAddress);
}

void TRelaiskarte::ReadSettings(TIniFile& ini, const std::string& section) {
  // The range is tested before the cast, which would otherwise wrap: 65537 would turn into LPT 1.
  // A missing key reads as 0, no printer.
  const int lpt = ini.ReadInteger(section, "LPT", 0);
  // A number the field cannot hold names no printer.
  BaseAddress = static_cast<std::uint16_t>(lpt >= 0 && lpt <= 0xFFFF ? lpt : 0);
  UpdatePorts();
}

// ---- analyser interface ----

TELVAnalyserDOutPort::TELVAnalyserDOutPort() {
  Name = ByLanguage("Digitalausgänge", "Digital outputs", "Sorties digitales");
  PrinterPortNumberedPins(*this, Translate("Ausgang") + " A", "A", 1, 12);
  SetIsInput(false);
}

void TELVAnalyserDOutPort::MachEsJetzt() {
  if (!Running || !IsCardAddress(BaseAddress)) return;
  // Twelve outputs share eight data lines, so the word goes out in two parts, each put on the
  // lines before its own control sequence. A word of 0x0A05 sends 0x05 first and then 0x0A.
  const std::uint16_t word = GetPortWord();
  const std::uint16_t control = At(BaseAddress, 2);
  WritePortByte(BaseAddress, static_cast<std::uint8_t>(word & 0xFF));
  WritePortByte(control, 0);
  WritePortByte(control, 6);
  WritePortByte(BaseAddress, static_cast<std::uint8_t>(word >> 8));
  WritePortByte(control, 5);
  WritePortByte(control, 6);
  Delay(1.0);
  // A stop during the wait ends the step here, so the data lines are not written after SimStop has
  // set the control register.
  if (!Running) return;
  WritePortByte(BaseAddress, 0);
}

TELVAnalyserDInPort::TELVAnalyserDInPort() {
  Name = ByLanguage("Digitaleingänge", "Digital inputs", "Entrées digitales");
  PrinterPortNumberedPins(*this, Translate("Eingang") + " E", "E", 1, 12);
  SetIsInput(true);
}

void TELVAnalyserDInPort::MachEsJetzt() {
  if (!Running || !IsCardAddress(BaseAddress)) return;
  const std::uint16_t control = At(BaseAddress, 2);
  unsigned bits = 0;
  // Counts down because each sample shifts the earlier ones up: input E12 is read first and ends
  // in bit 11, E1 is read last and ends in bit 0. The pins are set only after all twelve are in.
  for (int n = 11; n >= 0; --n) {
    WritePortByte(BaseAddress, TELVAnalyser::SelectCode(n));
    WritePortByte(control, 0);
    WritePortByte(control, 6);
    Delay(1.0);
    // A stop inside the wait leaves the pins as they were.
    if (!Running) return;
    bits = bits * 2 + (ActiveLow(ReadPortByte(At(BaseAddress, 1))) ? 1 : 0);
    WritePortByte(BaseAddress, 0);
  }
  for (std::size_t n = 0; n < Pins.size() && n < 12; ++n) Pins[n]->SetValue((bits >> n) & 1u ? 5.0L : 0.0L);
}

TELVAnalyser::TELVAnalyser() {
  Name = "ELV-Analyzer";
  // The list is emptied first so that the outputs are Ports[0] and the inputs Ports[1], the
  // positions MachEsJetzt relies on.
  FreePorts();
  Ports.push_back(std::make_unique<TELVAnalyserDOutPort>());
  Ports.push_back(std::make_unique<TELVAnalyserDInPort>());
  NumOutputs = 12;
  UpdatePorts();
  RebuildPinList();
}

// Inputs 0 to 7 give 0x80 to 0x87. From 8 on the number moves to the upper half of the byte: 8
// gives 128 - 120 = 0x08 and 11 gives 176 - 120 = 0x38.
std::uint8_t TELVAnalyser::SelectCode(int n) { return static_cast<std::uint8_t>(n <= 7 ? 0x80 + n : n * 16 - 0x78); }

// Runs one side per call and then flips Toggle. While the side whose turn it is still waits in a
// Delay, the call returns without flipping, so that side is neither entered twice nor skipped.
void TELVAnalyser::MachEsJetzt() {
  TIOPort& outputs = *Ports[0];
  TIOPort& inputs = *Ports[1];
  if (Toggle) {
    if (outputs.InDelay) return;
    outputs.MachEsJetzt();
  } else {
    if (inputs.InDelay) return;
    inputs.MachEsJetzt();
  }
  Toggle = Toggle ? 0 : 1;
}

void TELVAnalyser::SimStart() { TTVicInterface::SimStart(); }

// The early return keeps a second stop from writing to the control register again.
void TELVAnalyser::SimStop() {
  if (!Running) return;
  TTVicInterface::SimStop();
  if (IsCardAddress(BaseAddress)) WritePortByte(At(BaseAddress, 2), 4);
}

// An idle analyser is started for the reset and stopped again; a running one is reset without a
// restart.
void TELVAnalyser::Reset() {
  const bool wasRunning = Running;
  if (!wasRunning) SimStart();
  TIOInterface::Reset();
  if (!wasRunning) SimStop();
}

// ---- relay and opto card ----

TCSI7001DOutPort::TCSI7001DOutPort() {
  Name = ByLanguage("Relaisaugänge", "Relay outputs", "Sorties relais");
  PrinterPortNumberedPins(*this, Translate("Relais") + " ", "R", 1, 8);
  SetIsInput(false);
}

void TCSI7001DOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  WritePortByte(BaseAddress, static_cast<std::uint8_t>(GetPortWord() & 0xFF));
}

// The pins are filtered after the base class has read the record, since a pin that came with the
// record has to be there to be removed.
void TCSI7001DOutPort::readFromStream(TStream& stream, TReader& reader) {
  TDOutPort::readFromStream(stream, reader);
  // Older records carried a strobe pin here.
  std::erase_if(Pins, [](const std::unique_ptr<TPin>& p) { return p->ShortName == "STR"; });
}

TCSI7001DInPort::TCSI7001DInPort() {
  Name = ByLanguage("Optoeingänge", "Opto inputs", "Entrées opto");
  PrinterPortNumberedPins(*this, ByLanguage("Optoeingang ", "Input ", "Entrée "), "IN", 1, 8);
  SetIsInput(true);
}

void TCSI7001DInPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  const std::uint16_t control = At(BaseAddress, 2);
  // Read, modify, write: bits in orMask are set, then bits missing from andMask are cleared. The
  // masks 0x0D and 0x0E also clear the upper four bits.
  const auto change = [control](std::uint8_t orMask, std::uint8_t andMask) {
    const std::uint8_t c = ReadPortByte(control);
    WritePortByte(control, static_cast<std::uint8_t>((c | orMask) & andMask));
  };
  // Load pulse: the register takes the opto lines.
  change(0x02, 0xFF);
  change(0x00, 0x0D);
  // The first bit is on the status line right after the load pulse, so each pass samples before it
  // clocks. The first sample ends in bit 7 and the last in bit 0. With control at 0x04, one clock
  // writes 0x05 and then 0x04.
  unsigned bits = 0;
  for (int k = 0; k < 8; ++k) {
    bits = bits * 2 + (ActiveLow(ReadPortByte(At(BaseAddress, 1))) ? 1 : 0);
    change(0x01, 0xFF);
    change(0x00, 0x0E);
  }
  SetPortWord(static_cast<std::uint16_t>(bits));
}

TCSI7001::TCSI7001() {
  Name = "ELV-CSI 7001";
  FreePorts();
  Ports.push_back(std::make_unique<TCSI7001DOutPort>());
  Ports.push_back(std::make_unique<TCSI7001DInPort>());
  NumOutputs = 8;
  UpdatePorts();
  RebuildPinList();
}

// ---- relay card with watchdog ----

TWatchdogRelOutPort::TWatchdogRelOutPort() {
  Name = ByLanguage("Relais", "Relays", "Relais");
  PrinterPortNumberedPins(*this, ByLanguage("Relais ", "Relay ", "Relais "), "R", 1, 8);
  SetIsInput(false);
}

void TWatchdogRelOutPort::SimStart() {
  TDOutPort::SimStart();
  LastTick = GetTickCount();
}

// Writes the relays even when no pin has changed, because the strobe that follows is what keeps
// the card's watchdog content. A refresh needs more than 5 ms since the last one.
void TWatchdogRelOutPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress)) return;
  const std::uint32_t now = GetTickCount();
  // The difference, so a counter that wrapped or went back refreshes at once.
  if (now - LastTick <= 5u) return;
  // Taken before the wait, so the interval runs from the start of one refresh to the start of the
  // next.
  LastTick = now;
  WritePortByte(BaseAddress, static_cast<std::uint8_t>(GetPortWord() & 0xFF));
  const std::uint16_t strobe = At(BaseAddress, 2);
  WritePortByte(strobe, 1);
  Delay(2.0);
  WritePortByte(strobe, 0);
}

TWatchdogRelInPort::TWatchdogRelInPort() {
  Name = ByLanguage("Eingänge (220V!)", "Inputs (220V!)", "Entrées (220V!)");
  PrinterPortNumberedPins(*this, ByLanguage("Eingang ", "Input ", "Entrée "), ByLanguage("E", "I", "I"), 1, 4);
  SetIsInput(true);
}

void TWatchdogRelInPort::MachEsJetzt() {
  if (!IsCardAddress(BaseAddress) || Pins.size() < 4) return;
  const std::uint8_t status = ReadPortByte(At(BaseAddress, 1));
  // The status bits are not in pin order, and the third input is inverted: a status of 0x00 sets
  // input 3 alone, and 0x80 sets none.
  const bool levels[4] = {(status & 0x20) != 0, (status & 0x10) != 0, (status & 0x80) == 0, (status & 0x08) != 0};
  for (std::size_t i = 0; i < 4; ++i) Pins[i]->SetLogic(levels[i]);
}

TWatchdogRel::TWatchdogRel() {
  GreyInPalette = true;
  Name = ByLanguage("Relaiskarte mit Watchdog", "Relay card with watchdog", "Carte relais avec watchdog");
  Ports.push_back(std::make_unique<TWatchdogRelOutPort>());
  Ports.push_back(std::make_unique<TWatchdogRelInPort>());
  NumOutputs = 8;
  BaseAddress = 0;
  UpdatePorts();
  RebuildPinList();
  HelpContext = kHelpRelayCards;
}

std::string TWatchdogRel::BiboName() const {
  return ByLanguage("HYGROSENS-Relais\rmit Watchdog", "HYGROSENS-Relay\rwith Watchdog",
                    "Relais HYGROSENS\ravec Watchdog");
}
std::string TWatchdogRel::Beschriftung() const {
  return ByLanguage("HYGROSENS Relais", "HYGROSENS relay", "Relais HYGROSENS");
}

// The hex text becomes the address, "0378" giving 0x378, and UpdatePorts passes it to both ports
// before the base class takes over.
void TWatchdogRel::setKonfigData() {
  BaseAddress = HexToWord(AddressText);
  UpdatePorts();
  TIOInterface::setKonfigData();
}

void TWatchdogRel::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  KonfigDlg->Rows().AddCaption("LPT1=0378 LPT2=0278 LPT3=03BC");
  KonfigDlg->Rows().AddEdit(Translate("Adresse") + " [LPT]", AddressText, 4, 50);
}

void TWatchdogRel::SimStart() { TTVicInterface::SimStart(); }

// Covers base to base + 3; the ports use the first three of these registers.
int TWatchdogRel::RequestPortAccess() { return portcards::GrantRange(BaseAddress, 3); }
