/*
 * Exchanges port data with USB modules through vendor libraries that address a device by index.
 * SimPrepare loads the library and searches for the index whose id matches the configured card;
 * SimStart hands that index to the ports and opens the device; the ports then exchange in
 * MachEsJetzt until SimStop closes it. On the relay card and the 8841 the digital output call also
 * brings back the input byte, which reaches the digital input port through the owner's InputByte.
 * Index 255 means no device and keeps the ports silent.
 */
#include "hardware/boards/IO_HygrosensUSB.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "hardware/boards/DLL_HygroSens_USB_32In_32Out.h"
#include "hardware/boards/DLL_HygroSens_USB_8841.h"
#include "hardware/boards/DLL_HygroSens_USB_Relaiskarte.h"
#include "hardware/boards/DeviceSettings.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

constexpr std::uint32_t kExchangeMs = 100;
constexpr int kCards = 32;
constexpr hygrosens::Int kConverter = 0x90;
const char* const kDeviceName = "EZUSB";

const TLanguageTexts kDigitalOutputs{"Digitalausgänge", "Digital outputs", "Sorties digitales"};
const TLanguageTexts kDigitalInputs{"Digitaleingänge", "Digital inputs", "Entrées digitales"};

void AddDigitalPins(TIOPort& port, const TLanguageTexts& text, const char* shortName, int first, int count) {
  const std::string name = ByLanguage(text, text[0]);
  port.AddNumberedPins(name, shortName, first, count, 0, 5.0L, false);
}

}  // namespace

// A true result also stamps the time, so ask once per exchange: a second call in the same cycle
// gets false. With a stamp of 1000, a call at 1100 is refused and one at 1101 passes.
bool THygrosensPort::Due() {
  if (!Running || Device == 255) return false;
  const std::uint32_t now = GetTickCount();
  // A counter found below the stamp (it wrapped) starts the interval again.
  if (now < last_) {
    last_ = now;
    return false;
  }
  if (now - last_ <= kExchangeMs) return false;
  last_ = now;
  return true;
}

// The exchange entry is kept by reference, so it has to outlive the port.
THygrosensDOutPort::THygrosensDOutPort(const TExchange& exchange, const TLanguageTexts& pin, const char* shortName,
                                       int count)
    : exchange_(exchange) {
  Name = ByLanguage(kDigitalOutputs, kDigitalOutputs[0]);
  AddDigitalPins(*this, pin, shortName, 1, count);
  SetIsInput(false);
}

void THygrosensDOutPort::MachEsJetzt() {
  // The owner is tested first, so a port without one does not use up its interval.
  if (!Owner || !Due()) return;
  const auto out = static_cast<hygrosens::Int>(GetPortWord() & 0xFF);
  Owner->InputByte = static_cast<std::uint8_t>(exchange_.Call(Owner->InputByte, Device, out));
}

THygrosensDInPort::THygrosensDInPort(const TLanguageTexts& pin, const char* shortName, int count) {
  Name = ByLanguage(kDigitalInputs, kDigitalInputs[0]);
  AddDigitalPins(*this, pin, shortName, 0, count);
  SetIsInput(true);
}

// Makes no device call and needs no interval of its own. It copies the byte the output port left
// in the owner, so its pins are as old as that port's last exchange.
void THygrosensDInPort::MachEsJetzt() {
  if (Owner && Running && Device != 255) SetPortWord(Owner->InputByte);
}

THygrosens32OutPort::THygrosens32OutPort() {
  Name = ByLanguage(kDigitalOutputs, kDigitalOutputs[0]);
  AddDigitalPins(*this, {"OUT ", "OUT ", "OUT "}, "DO", 1, 32);
  SetIsInput(false);
}

void THygrosens32OutPort::MachEsJetzt() {
  if (!Due()) return;
  const std::uint32_t bits = GetPortBits();
  // The outputs go out lowest byte first, followed by two zero bytes: 0x01020304 becomes 04 03 02
  // 01 00 00.
  std::uint8_t block[6] = {static_cast<std::uint8_t>(bits),
                           static_cast<std::uint8_t>(bits >> 8),
                           static_cast<std::uint8_t>(bits >> 16),
                           static_cast<std::uint8_t>(bits >> 24),
                           0,
                           0};
  usb32io::PB_WriteBlockInc.Call(0, Device, 0, block, 6);
}

THygrosens32InPort::THygrosens32InPort() {
  Name = ByLanguage(kDigitalInputs, kDigitalInputs[0]);
  AddDigitalPins(*this, {"IN ", "IN ", "IN "}, "DI", 0, 32);
  SetIsInput(true);
}

void THygrosens32InPort::MachEsJetzt() {
  if (!Due()) return;
  // Zeroed first, so a call that fills nothing reads as all inputs low. The first byte is the
  // lowest: 01 02 00 80 gives 0x80000201.
  std::uint8_t block[4] = {};
  usb32io::PB_ReadBlockInc.Call(0, Device, 0, block, 4);
  SetPortBits(static_cast<std::uint32_t>(block[0]) | static_cast<std::uint32_t>(block[1]) << 8 |
              static_cast<std::uint32_t>(block[2]) << 16 | static_cast<std::uint32_t>(block[3]) << 24);
}

// The row index is the mode number used by SetMode, the stored record and the control byte, so
// rows must keep their order. The clamps to 0..3 elsewhere fit these four rows.
const std::vector<THygrosensMode>& HygrosensModes() {
  static const std::vector<THygrosensMode> modes{
      {"4 SINGLE ENDED", {{"AD0", "AD0", false}, {"AD1", "AD1", false}, {"AD2", "AD2", false}, {"AD3", "AD3", false}}},
      {"3 DIFFERENTIAL", {{"AD0-AD3", "AD03", true}, {"AD1-AD3", "AD13", true}, {"AD2-AD3", "AD23", true}}},
      {"2 SE / 1 DIFF", {{"AD0", "AD0", false}, {"AD1", "AD1", false}, {"AD2-AD3", "AD23", true}}},
      {"2 DIFFERENTIAL", {{"AD0-AD1", "AD01", true}, {"AD2-AD3", "AD23", true}}},
  };
  return modes;
}

const std::vector<std::string>& HygrosensModeTexts() {
  // Built from the mode table, so the combo index and the mode are the same number.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (const THygrosensMode& m : HygrosensModes()) t.push_back(m.Text);
    return t;
  }();
  return texts;
}

THygrosensAInPort::THygrosensAInPort() {
  Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
  SetIsInput(true);
  SetMode(0);
}

// Replaces the pins, after which the driver's pin list is out of date; ModeChanged, setKonfigData
// and readFromStream rebuild it after their call. Single-ended pins span 0..255, differential ones
// -128..127.
void THygrosensAInPort::SetMode(int mode) {
  Mode = std::clamp(mode, 0, 3);
  Pins.clear();
  for (const auto& row : HygrosensModes()[static_cast<std::size_t>(Mode)].Pins)
    AddPin(row.Name, row.Short, row.Signed ? -128.0L : 0.0L, row.Signed ? 127.0L : 255.0L, true);
}

void THygrosensAInPort::MachEsJetzt() {
  if (!Due()) return;
  // The converter first sends the byte of the conversion before this one.
  std::array<std::uint8_t, 5> block{};
  // One byte more than there are pins is read because of the leading old one: mode 1 has three
  // pins, so four bytes are fetched and block[1] to block[3] are used.
  const std::size_t n = std::min<std::size_t>(Pins.size(), 4);
  usb8ioadd::I2C_ReadBlock.Call(0, Device, kConverter, block.data(), static_cast<hygrosens::Int>(n + 1));
  const auto& rows = HygrosensModes()[static_cast<std::size_t>(std::clamp(Mode, 0, 3))].Pins;
  for (std::size_t k = 0; k < n; ++k) {
    const bool isSigned = k < rows.size() && rows[k].Signed;
    // Flipping the top bit turns a two's complement byte into one that rises steadily with the
    // input: -128 (0x80) becomes 0, 0 becomes 128 and 127 (0x7F) becomes 255.
    Pins[k]->SetRaw(static_cast<std::uint16_t>(isSigned ? block[k + 1] ^ 0x80 : block[k + 1]));
  }
}

THygrosensAOutPort::THygrosensAOutPort() {
  Name = ByLanguage("Analogausgänge", "Analogue outputs", "Sorties analogiques");
  AddPin("DA", "DA", 0, 2.5L, true);
  SetIsInput(false);
}

void THygrosensAOutPort::MachEsJetzt() {
  if (!Due() || Pins.empty()) return;
  // The control byte goes ahead of the output value. It holds the input mode as well, and this
  // write is what carries the mode to the converter, since the input port just reads. Without a
  // linked input port the byte for mode 0 is sent.
  std::uint8_t block[2] = {Inputs ? Inputs->Control : static_cast<std::uint8_t>(0x44),
                           static_cast<std::uint8_t>(Pins[0]->GetRaw())};
  usb8ioadd::I2C_WriteBlock.Call(0, Device, kConverter, block, 2);
}

// ---- The driver base ----

THygrosensUSB::THygrosensUSB(const hygrosens::TDeviceCalls& calls, std::uint16_t idBase)
    : TDeviceNumberDriver(kCards - 1), calls_(calls), idBase_(idBase) {}

void THygrosensUSB::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  if (!KonfigDlg) return;
  // The spin row works on this copy; BaseAddress changes when setKonfigData takes it over.
  cardCopy_ = BaseAddress;
  KonfigDlg->Rows().AddSpin(Translate("Karte") + " # [0..31]", cardCopy_, 0, kCards - 1, 60);
}

void THygrosensUSB::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(std::clamp(cardCopy_, 0, kCards - 1));
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

void THygrosensUSB::readFromStream(TStream& stream, TReader& r) {
  TIOInterface::readFromStream(stream, r);
  const std::vector<std::size_t> counts = PinCounts();
  // A record whose port or pin counts do not fit the module is answered with newly built ports.
  // The port count is compared first, so Ports[i] is indexed only when the sizes agree.
  bool same = Ports.size() == counts.size();
  for (std::size_t i = 0; same && i < counts.size(); ++i) same = Ports[i]->Pins.size() == counts[i];
  if (!same) BuildPorts();
  BaseAddress = std::min<std::uint16_t>(BaseAddress, kCards - 1);
  UpdatePorts();
}

// Opens each index in turn, takes the id the open call returns, closes the device again and stops
// at the first match. The wanted id is the module's base plus the card number: relay card 3 is
// looked for as 0x103. SimStart reopens the match for the run.
void THygrosensUSB::Locate() {
  DeviceNumber = 255;
  if (!calls_.Binding().Loaded()) return;
  for (hygrosens::Int i = 0; i < kCards; ++i) {
    const auto id = static_cast<std::uint16_t>(calls_.OpenDevice.Call(0, i, kDeviceName, 0, 0));
    if (calls_.GetDeviceError.Call(-1, i) != 0) continue;
    calls_.CloseDevice.Call(0, i);
    if (id == idBase_ + BaseAddress) {
      DeviceNumber = static_cast<std::uint8_t>(i);
      return;
    }
  }
}

void THygrosensUSB::SimPrepare() {
  calls_.Load();
  Locate();
}

void THygrosensUSB::SimStart() {
  UpdatePorts();
  for (auto& p : Ports)
    if (auto* port = dynamic_cast<THygrosensPort*>(p.get())) {
      // BuildPorts creates ports with no owner and device 255, and a load or an earlier search can
      // change either side, so both are handed over at every start.
      port->Owner = this;
      port->Device = DeviceNumber;
    }
  // The device is opened before the base start and closed after the base stop, so it is open for
  // the whole span between them.
  if (DeviceNumber != 255) {
    calls_.OpenDevice.Call(0, DeviceNumber, kDeviceName, 0, 0);
    calls_.SetDeviceEnabled.Call(0, DeviceNumber, 1);
  }
  TIOInterface::SimStart();
}

void THygrosensUSB::SimStop() {
  TIOInterface::SimStop();
  if (DeviceNumber != 255) calls_.CloseDevice.Call(0, DeviceNumber);
}

// ---- The three modules ----

THT_USB_REL::THT_USB_REL() : THygrosensUSB(usb8io::Calls(), 0x100) {
  Name = ByLanguage("USB-Relaiskarte", "USB relay card", "Carte relais USB");
  HelpContext = 37000;
  BuildPorts();
  UpdatePorts();
}

void THT_USB_REL::BuildPorts() {
  FreePorts();
  auto out =
      std::make_unique<THygrosensDOutPort>(usb8io::PB_ReadByte, TLanguageTexts{"Relais ", "Relay ", "Relais "}, "R", 8);
  out->Name = ByLanguage("Relais", "Relays", "Relais");
  Ports.push_back(std::move(out));
  Ports.push_back(
      std::make_unique<THygrosensDInPort>(TLanguageTexts{"Digital IN ", "Digital IN ", "Digital IN "}, "DI", 8));
  RebuildPinList();
}

THT_USB_32In32Out::THT_USB_32In32Out() : THygrosensUSB(usb32io::Calls(), 0x200) {
  Name = "USB IN32-OUT32";
  BuildPorts();
  UpdatePorts();
}

void THT_USB_32In32Out::BuildPorts() {
  FreePorts();
  Ports.push_back(std::make_unique<THygrosens32OutPort>());
  Ports.push_back(std::make_unique<THygrosens32InPort>());
  RebuildPinList();
}

void THT_USB_32In32Out::SimStart() {
  // Every run begins with the output port.
  inputTurn_ = false;
  THygrosensUSB::SimStart();
}

void THT_USB_32In32Out::MachEsJetzt() {
  // One port per cycle, output first.
  for (const auto& p : Ports)
    if (p->InDelay) return;
  // The turn passes on even if the port called was not due yet, so the cycles simply alternate
  // between output and input.
  if (TIOPort* port = Port(inputTurn_ ? 1 : 0)) port->MachEsJetzt();
  inputTurn_ = !inputTurn_;
}

THT_USB_8841::THT_USB_8841() : THygrosensUSB(usb8ioadd::Calls(), 0x400) {
  Name = "OUT8-IN8-AD4-DA";
  BuildPorts();
  UpdatePorts();
}

// The port order is fixed: AnalogInputs casts Ports[2] without a check, and PinCounts lists its
// numbers in this order.
void THT_USB_8841::BuildPorts() {
  FreePorts();
  Ports.push_back(
      std::make_unique<THygrosensDOutPort>(usb8ioadd::PB_ReadByte, TLanguageTexts{"DO ", "DO ", "DO "}, "DO", 8));
  Ports.push_back(std::make_unique<THygrosensDInPort>(TLanguageTexts{"DI ", "DI ", "DI "}, "DI", 8));
  auto in = std::make_unique<THygrosensAInPort>();
  auto out = std::make_unique<THygrosensAOutPort>();
  // A plain pointer to a neighbour in the same list. Both ports are created together here, so
  // neither may be replaced alone.
  out->Inputs = in.get();
  Ports.push_back(std::move(in));
  Ports.push_back(std::move(out));
  RebuildPinList();
}

THygrosensAInPort& THT_USB_8841::AnalogInputs() const { return static_cast<THygrosensAInPort&>(*Ports[2]); }

std::vector<std::size_t> THT_USB_8841::PinCounts() const {
  return {8, 8, HygrosensModes()[static_cast<std::size_t>(std::clamp(AnalogInputs().Mode, 0, 3))].Pins.size(), 1};
}

// Applies the mode while the dialog is still open, so the pin panel shows the new pins at once.
void THT_USB_8841::ModeChanged(int mode) {
  AnalogInputs().SetMode(mode);
  RebuildPinList();
  SetPinPanelPorts(Ports);
}

void THT_USB_8841::getKonfigData() {
  THygrosensUSB::getKonfigData();
  if (!KonfigDlg) return;
  modeCopy_ = AnalogInputs().Mode;
  TPropRow* row = KonfigDlg->Rows().AddCombo(Translate("Modus"), modeCopy_, HygrosensModeTexts(), 180);
  row->OnChange = [this, row] { ModeChanged(row->ItemIndex()); };
}

void THT_USB_8841::setKonfigData() {
  // Must precede the base call, whose RebuildPinList then sees the pins of the new mode.
  AnalogInputs().SetMode(modeCopy_);
  THygrosensUSB::setKonfigData();
}

void THT_USB_8841::writeToStream(TStream& stream, TWriter& w) {
  THygrosensUSB::writeToStream(stream, w);
  w.WriteInteger(AnalogInputs().Mode);
}

void THT_USB_8841::readFromStream(TStream& stream, TReader& r) {
  // The mode follows the ports' records: the pins are checked against it after.
  TIOInterface::readFromStream(stream, r);
  const int mode = std::clamp(r.ReadInteger(), 0, 3);
  if (Ports.size() != 4 || !dynamic_cast<THygrosensAInPort*>(Ports[2].get())) BuildPorts();
  // Sets the number without SetMode, so pins that already fit the mode keep what the record
  // restored. Mode 1, for example, expects 8, 8, 3 and 1 pins.
  AnalogInputs().Mode = mode;
  const std::vector<std::size_t> counts = PinCounts();
  bool same = true;
  for (std::size_t i = 0; i < counts.size(); ++i) same = same && Ports[i]->Pins.size() == counts[i];
  if (!same) {
    // New ports start in mode 0, so the mode has to be applied again and the pin list rebuilt once
    // more.
    BuildPorts();
    AnalogInputs().SetMode(mode);
    RebuildPinList();
  }
  BaseAddress = std::min<std::uint16_t>(BaseAddress, kCards - 1);
  UpdatePorts();
}

void THT_USB_8841::SimStart() {
  // Analog output on, auto-increment, the input mode in bits 4 and 5.
  AnalogInputs().Control = static_cast<std::uint8_t>(0x44 | (AnalogInputs().Mode << 4));
  THygrosensUSB::SimStart();
}
