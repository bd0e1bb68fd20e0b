/*
 * Offers a serial port's handshake lines as digital pins through one output and one input port.
 * The driver owns the open device and GiveHandle lends both ports a raw pointer to it, so
 * GiveHandle has to run after a change of that device. SimStart opens the device and SimStop
 * closes it; in between, the ports move the pin values in their cycles. The COM number comes from
 * the dialog, a project stream or an INI section, and UpdatePorts passes it on to the ports.
 */
#include "hardware/framework/IO_Com_D.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_srial.h"
#include "platform/IniFiles.h"

namespace {

// Older projects stored the UART's base address; a COM number, up to the
// highest the port table holds, stays the port it names.
std::uint16_t ComFromAddress(std::uint16_t address) {
  switch (address) {
    case 0x3F8: return 1;
    case 0x2F8: return 2;
    case 0x3E8: return 3;
    case 0x2E8: return 4;
    // 0 means no port: the cycles and SimStart skip it.
    default: return address > kMaxComNumber ? 0 : address;
  }
}

// The port's own pins in place of the eight it was born with.
void SetPins(TIOPort& port, std::initializer_list<std::pair<const char*, const char*>> pins, bool input) {
  port.Pins.clear();
  for (const auto& [name, shortName] : pins) port.AddPin(name, shortName, 0, 5.0L, false);
  port.SetIsInput(input);
}

}  // namespace

TCOM_DOutPort::TCOM_DOutPort() {
  Name = ByLanguage("COM-Ausgänge", "COM outputs", "Sorties COM");
  SetPins(*this, {{"Data terminal ready", "DTR"}, {"Ready to send", "RTS"}, {"Transmit data", "TXD"}}, false);
}

void TCOM_DOutPort::MachEsJetzt() {
  if (BaseAddress == 0 || !Handle) return;
  // Every cycle, whatever the line was: a line changed from outside is set back.
  static constexpr TSerialLine kLines[3] = {TSerialLine::Dtr, TSerialLine::Rts, TSerialLine::Break};
  // Pins count as high above 2.5 V, half their 5 V span; kLines follows the order in which the
  // constructor adds them.
  for (std::size_t i = 0; i < Pins.size() && i < 3; ++i) Handle->SetLine(kLines[i], Pins[i]->GetValue() > 2.5L);
}

TCOM_DInPort::TCOM_DInPort() {
  Name = ByLanguage("COM-Eingänge", "COM inputs", "Entrées COM");
  SetPins(*this, {{"Clear to send", "CTS"}, {"Data set ready", "DSR"}, {"Ring indicator", "RI"}, {"Data carrier detect", "DCD"}},
          true);
}

void TCOM_DInPort::MachEsJetzt() {
  if (BaseAddress == 0 || !Handle) return;
  std::uint32_t status = 0;
  // A device that cannot report its lines leaves the pins as they are.
  if (!Handle->ModemStatus(status)) return;
  static constexpr std::uint32_t kBits[4] = {serial::kCts, serial::kDsr, serial::kRing, serial::kDcd};
  for (std::size_t i = 0; i < Pins.size() && i < 4; ++i) Pins[i]->SetLogic(status & kBits[i]);
}

TCOM_D::TCOM_D() {
  Name = "COM-Port";
  Ports.push_back(std::make_unique<TCOM_DOutPort>());
  Ports.push_back(std::make_unique<TCOM_DInPort>());
  RebuildPinList();
  NumOutputs = 3;
  BaseAddress = 0;
  UpdatePorts();
  HelpContext = 18755;
}

TCOM_D::~TCOM_D() {
  // The ports belong to the base class and outlive this body, so their pointers are cleared here.
  handle_.reset();
  GiveHandle();
}

std::string TCOM_D::BiboName() const {
  return ByLanguage("COM-Port\r(direkt)", "COM-Port\r(direct)", "Port COM\r(direct)");
}

void TCOM_D::GiveHandle() {
  for (auto& p : Ports) {
    if (auto* out = dynamic_cast<TCOM_DOutPort*>(p.get())) out->Handle = handle_.get();
    if (auto* in = dynamic_cast<TCOM_DInPort*>(p.get())) in->Handle = handle_.get();
  }
}

void TCOM_D::UpdatePorts() {
  TIOInterface::UpdatePorts();
  GiveHandle();
}

void TCOM_D::SimStart() {
  TIOInterface::SimStart();
  // An earlier device goes first, because the port is opened exclusively.
  handle_.reset();
  if (BaseAddress != 0) {
    const std::string path = ComDevicePath(BaseAddress & 0x7F);
    int error = 0;
    if (!path.empty()) handle_ = SerialBackend().Open(path, error);
  }
  GiveHandle();
}

void TCOM_D::SimStop() {
  TIOInterface::SimStop();
  handle_.reset();
  GiveHandle();
}

void TCOM_D::Reset() {
  // Read first, since SimStop clears it. A stopped driver opens the device just for the reset and
  // releases it again.
  const bool running = Running;
  if (running) SimStop();
  SimStart();
  TIOInterface::Reset();
  if (!running) SimStop();
}

void TCOM_D::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  comNames_ = ComRowEntries(comKept_, "COM ", 99, BaseAddress);
  AddressValue = comKept_.Shown();
  if (KonfigDlg) KonfigDlg->Rows().AddCombo("COM", AddressValue, comNames_, kComListWidth);
}

void TCOM_D::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(comKept_.Picked(AddressValue));
  TIOInterface::setKonfigData();
  UpdatePorts();
  Reset();
}

void TCOM_D::readFromStream(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  // Converted before UpdatePorts hands it on: a stored 0x2F8 reaches the ports as 2.
  BaseAddress = ComFromAddress(BaseAddress);
  UpdatePorts();
  TIOPort* out = Port(0);
  // Projects with two output pins get the transmit pin as the third, the place kLines drives as
  // break. AddPin sets no direction, and the flat list was built before the pin existed.
  if (out && out->Pins.size() <= 2) {
    out->AddPin("TXD", "TXD", 0, 5.0L, false).Direction = 1;
    RebuildPinList();
  }
}

void TCOM_D::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "COM", BaseAddress);
}

void TCOM_D::ReadSettings(TIniFile& ini, const std::string& section) {
  // A missing key gives 0, no port.
  BaseAddress = static_cast<std::uint16_t>(std::clamp(ini.ReadInteger(section, "COM", 0), 0, 100));
  UpdatePorts();
}
