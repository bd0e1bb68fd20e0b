/*
 * Moves values between component pins and hardware ports for the printer port and for plain 8 and
 * 16-bit registers. The base class TTVicInterface settles at start how ports are reached; after
 * that each port object transfers its own pins through the read and write functions of
 * IO_PortAccess. The printer port transfers whenever its port objects are run, while a register
 * driver waits for a falling clock edge. Each driver can also request access to just the range of
 * ports it uses.
 */
#include "hardware/framework/IO_Ports.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/IO_PortAccess.h"
#include "platform/Dialogs.h"
#include "platform/PortIo.h"

namespace {

// Addresses below this count as not set and cause no port access; 255 itself is already used.
constexpr std::uint16_t kNoAddress = 255;

std::string PortDataName() { return ByLanguage("Daten", "Data", "Données"); }

void AddDataPins(TIOPort& port, int count, const char* longStem) {
  port.Pins.clear();
  port.AddNumberedPins(longStem, "D", 0, count, 0, 5.0L, false);
}

}  // namespace

// ---- port access at start ----

void TTVicInterface::SimStart() {
  TIOInterface::SimStart();
  // Cards above the ports the grant reaches (PCI cards) go through the library
  // even while the printer-port range below was granted.
  if (DirectPortAccess && (BaseAddress < 255 || portio::IsGranted(BaseAddress))) return;
  // Reached when direct access is off or the card's address is not granted.
  if (LoadTVicPortLibrary()) {
    OpenPortLibrary();
    return;
  }
  // The flag is shared by all drivers, so several failing ones give one message per run; SimStop
  // arms it again.
  if (PortWarningShown) return;
  MessageBox("Port access failed!", Name, MB_OK | MB_ICONWARNING);
  PortWarningShown = true;
}

void TTVicInterface::SimStop() {
  TIOInterface::SimStop();
  if (PortLibraryLoaded) ClosePortLibrary();
  PortWarningShown = false;
}

// ---- printer port ----

TLPTInterfaceDOutPort::TLPTInterfaceDOutPort() {
  // MachEsJetzt picks pins by position: 0 to 7 are the data bits, 8 is AUTOFEED, 9 INIT and 10
  // SELECT IN. A new order here would need new indexes there.
  Pins.clear();
  for (int n = 0; n < 8; ++n)
    AddPin("Pin " + std::to_string(n + 2) + "  - DATA " + std::to_string(n), "D" + std::to_string(n), 0, 5.0L, false);
  AddPin("Pin 14 - AUTOFEED", "AF", 0, 5.0L, false);
  AddPin("Pin 16 - INIT", "IT", 0, 5.0L, false);
  AddPin("Pin 17 - SELECT IN", "SLI", 0, 5.0L, false);
  SetIsInput(false);
}

void TLPTInterfaceDOutPort::MachEsJetzt() {
  // The pin count is checked because the pins can also come from a stored record.
  if (BaseAddress < kNoAddress || Pins.size() < 11) return;
  std::uint8_t data = 0;
  // A pin counts as high above 2.5, half of its 5.0 level; exactly 2.5 is low.
  for (int n = 0; n < 8; ++n)
    if (Pins[static_cast<std::size_t>(n)]->GetValue() > 2.5L) data = static_cast<std::uint8_t>(data | (1u << n));
  WritePortByte(BaseAddress, data);
  const auto control = static_cast<std::uint16_t>(BaseAddress + 2);
  // The control register sits two above the data register. Its upper four bits are written back as
  // read, while the lower four are built anew with bit 0 left at 0. All three pins high give 0x04,
  // all three low give 0x0A.
  std::uint8_t c = ReadPortByte(control) & 0xF0;
  // AUTOFEED and SELECT IN are inverted at the connector, INIT is not.
  if (Pins[8]->GetValue() <= 2.5L) c |= 0x02;
  if (Pins[9]->GetValue() > 2.5L) c |= 0x04;
  if (Pins[10]->GetValue() <= 2.5L) c |= 0x08;
  WritePortByte(control, c);
}

void TLPTInterfaceDOutPort::readFromStream(TStream& stream, TReader& reader) {
  // The pins are filtered only after loading, since it is the record that brings the extra one in.
  TDOutPort::readFromStream(stream, reader);
  // Older records carried a strobe pin.
  std::erase_if(Pins, [](const std::unique_ptr<TPin>& p) { return p->ShortName == "STR"; });
}

TLPTInterfaceDInPort::TLPTInterfaceDInPort() {
  // The order follows the status register: pins 0 to 3 take bits 3 to 6, and BUSY as pin 4 takes
  // bit 7.
  Pins.clear();
  AddPin("Pin 15 - ERROR", "ERR", 0, 5.0L, false);
  AddPin("Pin 13 - SELECT", "SLT", 0, 5.0L, false);
  AddPin("Pin 12 - PE", "PE", 0, 5.0L, false);
  AddPin("Pin 10 - ACK", "ACK", 0, 5.0L, false);
  AddPin("Pin 11 - BUSY", "BSY", 0, 5.0L, false);
  SetIsInput(true);
}

void TLPTInterfaceDInPort::MachEsJetzt() {
  if (BaseAddress < kNoAddress || Pins.size() < 5) return;
  const std::uint8_t status = ReadPortByte(static_cast<std::uint16_t>(BaseAddress + 1));
  // For n = 0 the mask is 0x08, for n = 3 it is 0x40.
  for (int n = 0; n < 4; ++n) Pins[static_cast<std::size_t>(n)]->SetValue(status & (0x08u << n) ? 5.0L : 0.0L);
  // BUSY is inverted at the connector, so a set bit means a low pin. A status of 0x88 therefore
  // sets ERROR to 5 and the other four pins to 0.
  Pins[4]->SetValue(status & 0x80 ? 0.0L : 5.0L);
}

TLPTInterface::TLPTInterface() {
  Name = ByLanguage("LPT-Port", "LPT port", "Port LPT");
  Ports.push_back(std::make_unique<TLPTInterfaceDOutPort>());
  Ports.push_back(std::make_unique<TLPTInterfaceDInPort>());
  RebuildPinList();
  // The eight data and three control pins of the output port.
  NumOutputs = 11;
  BaseAddress = 0;
  UpdatePorts();
  HelpContext = 18750;
  GreyInPalette = true;
}

void TLPTInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  KonfigDlg->PropScrollbox->AddCaption("LPT1=0378 LPT2=0278 LPT3=03BC");
  KonfigDlg->PropScrollbox->AddEdit(Translate("Adresse") + " [LPT]", AddressText, 4, 50);
}

void TLPTInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  // The address is taken from the hex text before UpdatePorts, as the port objects do their access
  // with their own BaseAddress.
  BaseAddress = HexToWord(AddressText);
  UpdatePorts();
}

int TLPTInterface::RequestPortAccess() {
  // Covers data, status and control register and the one after: 0x0378 to 0x037B for a base of
  // 0x0378.
  return NT40().SetPortAccess(BaseAddress, static_cast<std::uint16_t>(BaseAddress + 3), true);
}

void TLPTInterface::BuildInfo() {
  InfoLines.Clear();
  if (BaseAddress == 0x0378)
    InfoLines.Add(Name + ": LPT 1");
  else if (BaseAddress == 0x0278)
    InfoLines.Add(Name + ": LPT 2");
  else if (BaseAddress < kNoAddress)
    InfoLines.Add(Name + ": keine");
}

// ---- register drivers ----

TwPortDOutPort::TwPortDOutPort() {
  Name = PortDataName();
  AddDataPins(*this, 8, "Bit ");
  SetIsInput(false);
}
void TwPortDOutPort::MachEsJetzt() {
  if (BaseAddress >= kNoAddress) WritePortByte(BaseAddress, static_cast<std::uint8_t>(GetPortWord() & 0xFF));
}

TwPort16DOutPort::TwPort16DOutPort() {
  Name = PortDataName();
  AddDataPins(*this, 16, "Bit ");
  SetIsInput(false);
}
void TwPort16DOutPort::MachEsJetzt() {
  // One word access rather than two byte accesses; the direct way thus needs a grant on the
  // following port too.
  if (BaseAddress >= kNoAddress) WritePortWord(BaseAddress, GetPortWord());
}

TrPortDInPort::TrPortDInPort() {
  Name = PortDataName();
  AddDataPins(*this, 8, "Bit ");
  SetIsInput(true);
}
void TrPortDInPort::MachEsJetzt() {
  // If the port can't be reached, the read gives 3 and that value is passed on to the pins like a
  // real one.
  if (BaseAddress >= kNoAddress) SetPortWord(ReadPortByte(BaseAddress));
}

TrPort16DInPort::TrPort16DInPort() {
  Name = PortDataName();
  AddDataPins(*this, 16, globals::LanguageIndex == 2 ? "Bits " : "Bit ");
  SetIsInput(true);
}
void TrPort16DInPort::MachEsJetzt() {
  if (BaseAddress >= kNoAddress) SetPortWord(ReadPortWord(BaseAddress));
}

// Takes ownership of the port. The drivers' constructors call it as their last step, with the port
// that fits their width and direction.
void TRegisterPort::Build(TIOPort* port) {
  Ports.push_back(std::unique_ptr<TIOPort>(port));
  RebuildPinList();
  NumOutputs = HostInputs();
  BaseAddress = 0;
  UpdatePorts();
  HelpContext = 42000;
}

void TRegisterPort::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (KonfigDlg) KonfigDlg->PropScrollbox->AddEdit(Translate("Adresse") + " [hex]", AddressText, 4, 50);
}

void TRegisterPort::setKonfigData() {
  // The new address is set before the base class applies its settings, and NumOutputs is counted
  // again after it, so that pin changes made there are included.
  BaseAddress = HexToWord(AddressText);
  UpdatePorts();
  TIOInterface::setKonfigData();
  NumOutputs = HostInputs();
}

// The record is read with the clock left out, so that afterwards NumOutputs
// counts the real output pins plus the clock.
void TRegisterPort::writeToStream(TStream& stream, TWriter& writer) {
  --NumOutputs;
  TIOInterface::writeToStream(stream, writer);
  ++NumOutputs;
}

void TRegisterPort::readFromStream(TStream& stream, TReader& reader) {
  --NumOutputs;
  TIOInterface::readFromStream(stream, reader);
  ++NumOutputs;
}

void TRegisterPort::SimStart() {
  // The clock is taken as low at start and an open transfer from the last run is forgotten. A
  // clock that is high from the beginning must therefore fall once before anything moves.
  LastClock = false;
  TransferPending = false;
  TTVicInterface::SimStart();
}

std::string TRegisterPort::GetOutputPinShortName(int i) const {
  if (i == ClockIndex()) return "|CK";
  // A reading register takes no data from the circuit, so only the clock has a name here.
  if (Reads()) return {};
  return TTVicInterface::GetOutputPinShortName(i);
}

// The clock is handled here and never reaches a real pin. Levels of 5, 5, 0 arm one transfer at
// the third call, which MachEsJetzt then carries out; this way the data inputs can settle first.
// Values for other pins are passed on only by writing registers.
void TRegisterPort::SetPinValue(int i, Extended x) {
  if (i == ClockIndex()) {
    const bool high = x > 2.5L;
    if (high != LastClock) {
      LastClock = high;
      // A flag, not a counter: several falling edges before the next MachEsJetzt give a single
      // transfer.
      if (!high) TransferPending = true;
    }
    return;
  }
  if (!Reads()) TTVicInterface::SetPinValue(i, x);
}

void TRegisterPort::SetPinUsed(int i, bool b) {
  // The clock has no pin object behind it, so the base class must not be asked to mark it.
  if (i != ClockIndex()) TTVicInterface::SetPinUsed(i, b);
}

void TRegisterPort::MachEsJetzt() {
  if (!TransferPending) return;
  if (TIOPort* port = Port(0)) port->MachEsJetzt();
  TransferPending = false;
}

int TRegisterPort::RequestPortAccess() {
  // The last port is included, hence the minus 1: a width of 2 at 0x300 asks for 0x300 and 0x301.
  return NT40().SetPortAccess(BaseAddress, static_cast<std::uint16_t>(BaseAddress + Width() - 1), true);
}

TwPort::TwPort() {
  Name = ByLanguage("8-Bit-Register (write)", "Port write (8 bit)", "Ecriture port (8 bits)");
  Build(new TwPortDOutPort());
}
std::string TwPort::BiboName() const { return ByLanguage("Port-WRITE", "Port-WRITE", "Port-Ecriture"); }

TrPort::TrPort() {
  Name = ByLanguage("8-Bit-Register (read)", "Port read (8 bit)", "Lecture port (8 bits)");
  Build(new TrPortDInPort());
}
std::string TrPort::BiboName() const { return ByLanguage("Port-READ", "Port-READ", "Port-Lecture"); }

TwPort16::TwPort16() {
  Name = ByLanguage("16-Bit-Register (write)", "Port write (16 bit)", "Ecriture port (16 bits)");
  Build(new TwPort16DOutPort());
}
std::string TwPort16::BiboName() const {
  return ByLanguage("Port-WRITE\r(16)", "Port-WRITE\r(16)", "Port-Ecriture\r(16)");
}
std::string TwPort16::Beschriftung() const {
  return ByLanguage("Port-WRITE (16)", "Port-WRITE (16)", "Port-Ecriture (16)");
}

TrPort16::TrPort16() {
  Name = ByLanguage("16-Bit-Register (read)", "Port read (16 bit)", "Lecture Port (16 bits)");
  Build(new TrPort16DInPort());
}
std::string TrPort16::BiboName() const { return ByLanguage("Port-READ\r(16)", "Port-READ\r(16)", "Port-Lecture\r(16)"); }
std::string TrPort16::Beschriftung() const {
  return ByLanguage("Port-READ (16)", "Port-READ (16)", "Port-Lecture (16)");
}
