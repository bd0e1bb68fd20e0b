/*
 * Operates relay, opto and A/D boards by switching the control lines of a COM port bit by bit: DTR
 * carries data out, CTS brings data in, a break or a zero byte is the clock, and RTS stays high
 * while outputs or addresses are shifted. The drivers own the opened device and lend a raw pointer
 * to their ports in SimStart; SimStop closes it and clears the pointers. In between, each
 * MachEsJetzt moves the ports on. The line helpers accept a null device, so a circuit also runs
 * when the COM port can't be opened.
 */
#include "hardware/modules/IO_VModul.h"

#include <algorithm>

#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/framework/IO_srial.h"
#include "platform/Clock.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace vmodul {

// Does nothing without a device, and a failed line change is ignored.
void Escape(ISerialDevice* device, TSerialLine line, bool on) {
  if (device) (void)device->SetLine(line, on);
}

// Also false when there is no device or its status can't be read.
bool Cts(ISerialDevice* device) {
  std::uint32_t status = 0;
  return device && device->ModemStatus(status) && (status & serial::kCts);
}

void DataBit(TIOPort& port, ISerialDevice* device, bool bit) {
  Escape(device, TSerialLine::Dtr, bit);
  port.Delay(1);
}

// Break is cleared first so that setting it makes an edge even if it was left on. The pulse lasts
// ms and ends with break off.
void Rs232Clock(TIOPort& port, ISerialDevice* device, double ms) {
  Escape(device, TSerialLine::Break, false);
  Escape(device, TSerialLine::Break, true);
  port.Delay(ms);
  Escape(device, TSerialLine::Break, false);
}

// The clock of the USB boards. Start bit and seven zero data bits hold the line at break level in
// one piece, at 256000 baud for 8 / 256000 s, about 31 µs, much shorter than a break timed in
// milliseconds.
void SendZero(ISerialDevice* device) {
  static constexpr std::uint8_t kZero = 0;
  if (device) (void)device->WriteSome(&kZero, 1);
}

// The input ports call this before reading their first bit; RTS has to be low during the DTR
// pulse, the opposite of shifting out.
void LoadPulse(TIOPort& port, ISerialDevice* device) {
  Escape(device, TSerialLine::Rts, false);
  Escape(device, TSerialLine::Dtr, true);
  port.Delay(1);
  Escape(device, TSerialLine::Dtr, false);
}

// Eight RTS pulses with DTR low, leaving all three lines off. It takes at least 5 + 8 * 3 = 29 ms
// and uses Sleep, since no port is at hand whose Delay could be used.
void ResetModule(ISerialDevice* device) {
  Escape(device, TSerialLine::Break, false);
  Escape(device, TSerialLine::Dtr, false);
  Escape(device, TSerialLine::Rts, false);
  Sleep(5);
  for (int i = 0; i < 8; ++i) {
    Escape(device, TSerialLine::Dtr, false);
    Escape(device, TSerialLine::Rts, true);
    Sleep(3);
    Escape(device, TSerialLine::Dtr, false);
    Escape(device, TSerialLine::Rts, false);
  }
}

// COM 0 means none chosen. Every failure ends in nullptr, and the error number is not passed on.
std::unique_ptr<ISerialDevice> OpenCom(int com) {
  if (com <= 0) return nullptr;
  const std::string path = ComDevicePath(com);
  if (path.empty()) return nullptr;
  int error = 0;
  return SerialBackend().Open(path, error);
}

void SetUsbLine(ISerialDevice& device) {
  TSerialLineConfig c;
  c.BaudRate = 256000;
  c.DataBits = 7;
  c.Parity = 0;
  c.StopBits = 0;
  // No flow control; the module reset right after puts DTR and RTS low.
  c.Lines = TSerialLineConfig::DtrOnRtsOff;
  (void)device.Configure(c);
}

}  // namespace vmodul

using namespace vmodul;

namespace {

// Clears the pins first, so a derived constructor can replace those its base has already added.
void VModulNumberedPins(TIOPort& port, const char* de, const char* en, const char* fr, const char* stem, int first,
                        int count) {
  port.ClearPins();
  const std::string word = ByLanguage(de, en, fr);
  port.AddNumberedPins(word, stem, first, count, 0, 5.0L, false);
}

// The milliseconds since last, 0 when the tick went backwards.
std::uint32_t VModulSince(std::uint32_t now, std::uint32_t last) { return now < last ? 0 : now - last; }

bool OnCom(const TIOPort& port) { return port.BaseAddress != 0; }

}  // namespace

// ---- relay/opto ports ----

TVModulOutPort::TVModulOutPort() {
  VModulNumberedPins(*this, "Relais ", "Relay ", "Relais ", "R", 1, 16);
  SetIsInput(false);
}

void TVModulOutPort::MachEsJetzt() {
  if (!OnCom(*this)) return;
  const std::uint16_t pattern = GetPortWord();
  // Shifting out takes many milliseconds, so it is done only for a changed pattern.
  if (pattern == LastPattern) return;
  set_relais(pattern);
  LastPattern = pattern;
}

// Sends bit 0 first. The first bit is set before the loop and the last clock follows after it,
// which gives 16 bits and 16 clocks; pattern 5 puts 1, 0, 1 and then thirteen zeros on DTR. The
// delays add up to 5 + 16 * 1 + 16 * 3 + 1 = 70 ms.
void TVModulOutPort::set_relais(std::uint16_t pattern) {
  Escape(Device, TSerialLine::Rts, true);
  Delay(5);
  DataBit(*this, Device, pattern & 1u);
  for (int i = 1; i < 16; ++i) {
    Rs232Clock(*this, Device, 3);
    DataBit(*this, Device, (pattern >> i) & 1u);
  }
  Rs232Clock(*this, Device, 3);
  Escape(Device, TSerialLine::Rts, false);
  Delay(1);
}

void TVModulUSBOutPort::set_relais(std::uint16_t pattern) {
  Escape(Device, TSerialLine::Rts, true);
  Delay(1);
  for (int i = 0; i < 16; ++i) {
    DataBit(*this, Device, (pattern >> i) & 1u);
    // A break still held would hide the pulse of the zero byte.
    Escape(Device, TSerialLine::Break, false);
    SendZero(Device);
  }
  Escape(Device, TSerialLine::Rts, false);
  Delay(1);
}

TxcomUSBOutPort::TxcomUSBOutPort() {
  VModulNumberedPins(*this, "Ausgang ", "Output ", "Sortie ", "O", 1, 16);
  SetIsInput(false);
}

TVModulInPort::TVModulInPort() {
  VModulNumberedPins(*this, "Eingang ", "Input ", "Entrée ", "I", 1, 16);
  SetIsInput(true);
}

// CTS shows a bit before its clock, so each pin is read first and then clocked on to the next. The
// sixteen clocks take 48 ms; LastRead is taken afterwards, so the pause of more than 10 ms counts
// from the end of a reading.
void TVModulInPort::MachEsJetzt() {
  if (!OnCom(*this)) return;
  if (GetTickCount() - LastRead <= 10) return;
  LoadPulse(*this, Device);
  for (auto& p : Pins) {
    p->SetValue(Cts(Device) ? 5.0L : 0.0L);
    Rs232Clock(*this, Device, 3);
  }
  LastRead = GetTickCount();
}

void TVModulUSBInPort::MachEsJetzt() {
  if (!OnCom(*this)) return;
  const std::uint32_t now = GetTickCount();
  // A tick counter that wrapped restarts the interval.
  if (now < LastRead) LastRead = now;
  if (now - LastRead < 16) return;
  LoadPulse(*this, Device);
  Escape(Device, TSerialLine::Rts, false);
  for (auto& p : Pins) {
    p->SetValue(Cts(Device) ? 5.0L : 0.0L);
    Escape(Device, TSerialLine::Break, false);
    SendZero(Device);
  }
  Delay(7);
  // The time from before the reading, so the 16 ms run from start to start.
  LastRead = now;
}

// ---- drivers ----

TVModulDriver::~TVModulDriver() { CloseDevice(); }

void TVModulDriver::OpenDevice() {
  // Closes the old device before opening, since the assignment alone would open the port while the
  // old handle still held it. Pointers lent to the ports are stale from here until they are handed
  // out again.
  device_.reset();
  device_ = OpenCom(BaseAddress);
}

void TVModulDriver::CloseDevice() { device_.reset(); }

void TVModulDriver::SimStop() {
  TIOInterface::SimStop();
  CloseDevice();
  // The ports hold plain pointers to the device just destroyed. The casts to the base port types
  // also catch the USB variants derived from them.
  for (auto& p : Ports) {
    if (auto* o = dynamic_cast<TVModulOutPort*>(p.get())) o->Device = nullptr;
    if (auto* i = dynamic_cast<TVModulInPort*>(p.get())) i->Device = nullptr;
    if (auto* a = dynamic_cast<TVModulADAInPort*>(p.get())) a->Device = nullptr;
  }
}

void TVModulDriver::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinPanelPorts(Ports);
  // The row lists COM 1 .. 19; a higher port the hardware settings chose is shown and kept.
  comNames_ = ComRowEntries(comKept_, "COM ", 19, BaseAddress);
  DlgCom = comKept_.Shown();
  if (KonfigDlg) KonfigDlg->Rows().AddCombo("COM", DlgCom, comNames_, kComListWidth);
}

void TVModulDriver::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "COM", BaseAddress);
}

void TVModulDriver::ReadSettings(TIniFile& ini, const std::string& section) {
  // Clamped before the cast, because 65537 would otherwise wrap to COM 1; a missing entry gives 0,
  // no port.
  BaseAddress = static_cast<std::uint16_t>(std::clamp(ini.ReadInteger(section, "COM", 0), 0, 0xFFFF));
  UpdatePorts();
}

TVModul::TVModul() {
  Name = "VModul-I/O";
  auto out = std::make_unique<TVModulOutPort>();
  out->Name = ByLanguage("Relais", "Relays", "Relais");
  auto in = std::make_unique<TVModulInPort>();
  in->Name = ByLanguage("Optoeingänge", "Opto inputs", "Entrées Opto");
  AdoptPorts(std::move(out), std::move(in));
}

// The casts are unchecked: port 0 must be the output and port 1 the input, an order derived
// constructors have to keep.
void TVModul::HandOver() {
  auto& out = static_cast<TVModulOutPort&>(*Ports[0]);
  auto& in = static_cast<TVModulInPort&>(*Ports[1]);
  out.Device = in.Device = device_.get();
  out.LastPattern = 1;
  in.LastRead = 0;
}

void TVModul::SimStart() {
  TIOInterface::SimStart();
  OpenDevice();
  HandOver();
}

void TVModul::MachEsJetzt() {
  // Both ports switch the same DTR, RTS and break lines. While one is inside a Delay the whole
  // step is skipped, or its bits would be mixed with the other's.
  for (const auto& p : Ports)
    if (p->InDelay) return;
  for (const auto& p : Ports) p->MachEsJetzt();
}

// Restarts a running module. A stopped one is started and stopped again, so the device is closed
// at the end.
void TVModul::Reset() {
  const bool wasRunning = Running;
  if (wasRunning) SimStop();
  SimStart();
  TIOInterface::Reset();
  if (!wasRunning) SimStop();
}

void TVModul::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(PickedCom());
  TIOInterface::setKonfigData();
  UpdatePorts();
  Reset();
}

TVModulUSB::TVModulUSB() {
  Name = "VModul-I/O-USB";
  // The TVModul constructor has already made its own two ports; they go before the USB ones take
  // their places.
  FreePorts();
  auto out = std::make_unique<TVModulUSBOutPort>();
  out->Name = ByLanguage("Relais des VModul-I/O", "VModul relays", "Relais VModul");
  auto in = std::make_unique<TVModulUSBInPort>();
  in->Name = ByLanguage("Opto-Eingänge des VModul-I/O", "VModul inputs", "Entrées VModul");
  AdoptPorts(std::move(out), std::move(in));
}

void TVModulUSB::SimStart() {
  CloseDevice();
  TVModul::SimStart();
  if (device_) SetUsbLine(*device_);
  // Has to follow SetUsbLine, which leaves DTR on.
  ResetModule(device_.get());
}

TxcomUSB::TxcomUSB() {
  Name = "Kolter USB-PROTO";
  FreePorts();
  auto out = std::make_unique<TxcomUSBOutPort>();
  out->Name = ByLanguage("TTL-Ausgänge", "TTL outputs", "Sorties TTL");
  auto in = std::make_unique<TVModulUSBInPort>();
  in->Name = ByLanguage("TTL-Eingänge", "TTL inputs", "Entrées TTL");
  AdoptPorts(std::move(out), std::move(in));
}

// ---- A/D ----

TVModulADAInPort::TVModulADAInPort() {
  Name = ByLanguage("Analogeingänge", "Analogue inputs", "Entrées analogiques");
  ClearPins();
  const std::string word = ByLanguage("Analog ", "Analogue ", "Analogique ");
  AddNumberedPins(word, "A", 0, 16, -10.0L, 10.0L, false);
  SetRange(0);
  SetIsInput(true);
}

// Sets the limits that belong to a jumper range; an index outside 0..5 falls back to +/- 10 V. The
// raw limits span the 16 bits Receive collects. The order of the table must match the texts in
// TVModulAD::getKonfigData.
void TVModulADAInPort::SetRange(int index) {
  struct TRange {
    Extended Low, High;
  };
  static constexpr TRange kRanges[6] = {{-10, 10}, {0, 10}, {-5, 5}, {0, 5}, {0, 2.5L}, {0, 25}};
  const TRange r = kRanges[index >= 0 && index < 6 ? index : 0];
  for (auto& p : Pins) {
    p->Low = r.Low;
    p->High = r.High;
    p->RawMin = 0;
    p->RawMax = 65535;
  }
}

// Request and reading take turns, at least 9 ms apart, one channel at a time. A full round of 16
// channels needs 32 such steps, so at least 288 ms.
void TVModulADAInPort::MachEsJetzt() {
  if (!OnCom(*this)) return;
  const std::uint32_t now = GetTickCount();
  if (VModulSince(now, LastAction) <= 8) return;
  if (Pending) Receive();
  else KanalAnfordern();
  LastAction = now;
}

// The board's addresses start at 1 and go out as eight bits, lowest first: channel 4 is sent as 5,
// that is 1, 0, 1 and five zeros.
void TVModulADAInPort::KanalAnfordern() {
  const unsigned address = Channel + 1u;
  Escape(Device, TSerialLine::Rts, true);
  Delay(2);
  DataBit(*this, Device, address & 1u);
  for (int i = 1; i < 8; ++i) {
    Rs232Clock(*this, Device, 1);
    DataBit(*this, Device, (address >> i) & 1u);
  }
  Rs232Clock(*this, Device, 1);
  Escape(Device, TSerialLine::Rts, false);
  Pending = 1;
}

void TVModulADAInPort::Store(std::uint16_t raw) {
  if (Channel < Pins.size()) Pins[Channel]->SetRaw(raw);
  // After the last pin it starts over at 0, so 15 is followed by 0 on the large board; with a
  // single pin the channel stays 0.
  Channel = static_cast<std::uint8_t>(Channel + 1u >= Pins.size() ? 0 : Channel + 1u);
  Pending = 0;
}

// A DTR pulse comes first, then 16 bits from CTS, lowest first, each sampled before its clock.
void TVModulADAInPort::Receive() {
  Escape(Device, TSerialLine::Dtr, true);
  Delay(1);
  Escape(Device, TSerialLine::Dtr, false);
  std::uint16_t raw = 0;
  for (int i = 0; i < 16; ++i) {
    if (Cts(Device)) raw = static_cast<std::uint16_t>(raw | (1u << i));
    Rs232Clock(*this, Device, 1);
  }
  Store(raw);
}

void TVModulADUSBAInPort::KanalAnfordern() {
  Pending = 1;
  const unsigned address = Channel + 1u;
  Escape(Device, TSerialLine::Rts, true);
  Delay(1);
  for (int i = 0; i < 8; ++i) {
    DataBit(*this, Device, (address >> i) & 1u);
    SendZero(Device);
    Delay(2);
  }
  Escape(Device, TSerialLine::Rts, false);
}

void TVModulADUSBAInPort::Receive() {
  Escape(Device, TSerialLine::Dtr, true);
  Delay(1);
  Escape(Device, TSerialLine::Dtr, false);
  std::uint16_t raw = 0;
  for (int i = 0; i < 16; ++i) {
    // This board's output is inverted: a clear CTS is a 1.
    if (!Cts(Device)) raw = static_cast<std::uint16_t>(raw | (1u << i));
    SendZero(Device);
    Delay(2);
  }
  Store(raw);
}

TMini_ADAInPort::TMini_ADAInPort() {
  Name = ByLanguage("Analogeingang", "Analogue input", "Entrée analogique");
  ClearPins();
  AddPin(ByLanguage("Analogeingang", "Analogue input", "Entrée analogique"), "A", -10.0L, 10.0L, false);
  // The new pin doesn't have the raw limits yet that the base constructor gave to the pins cleared
  // above.
  SetRange(0);
  SetIsInput(true);
}

TVModulAD::TVModulAD() {
  Name = "Kolter VModul A/D";
  Rebuild(std::make_unique<TVModulADAInPort>());
}

// Swaps the only port and gives it the current range. Derived constructors call it again to
// replace the base's port, so the pin list must be made anew each time.
void TVModulAD::Rebuild(std::unique_ptr<TVModulADAInPort> port) {
  FreePorts();
  port->SetRange(Range);
  Ports.push_back(std::move(port));
  RebuildPinList();
  NumOutputs = 0;
  UpdatePorts();
}

void TVModulAD::SimStart() {
  TIOInterface::SimStart();
  OpenDevice();
  TVModulADAInPort& in = Input();
  in.Device = device_.get();
  // The first step then requests channel 0 instead of reading an answer nobody asked for.
  in.Pending = 0;
  in.Channel = 0;
  in.LastAction = 0;
  ResetModule(device_.get());
}

void TVModulAD::getKonfigData() {
  TVModulDriver::getKonfigData();
  DlgRange = std::clamp(Range, 0, 5);
  if (ranges_.empty())
    ranges_ = {"+/- 10,0 V", "0...10,0 V", "+/-  5,0 V", "0 .. 5,0 V", "0 .. 2,5 V", "0 .. 25 mA (Shunt)"};
  if (KonfigDlg) KonfigDlg->Rows().AddCombo(Translate("Bereich") + " [Jumper]", DlgRange, ranges_, 130);
}

void TVModulAD::setKonfigData() {
  BaseAddress = static_cast<std::uint16_t>(PickedCom());
  Range = std::clamp(DlgRange, 0, 5);
  Input().SetRange(Range);
  TIOInterface::setKonfigData();
  UpdatePorts();
}

void TVModulAD::writeToStream(TStream& stream, TWriter& writer) {
  // Range stands before the base data, and readFromStream takes it in the same order.
  writer.WriteInteger(Range);
  TIOInterface::writeToStream(stream, writer);
}

void TVModulAD::readFromStream(TStream& stream, TReader& reader) {
  Range = reader.ReadInteger();
  TIOInterface::readFromStream(stream, reader);
  // Comes after the base has loaded, so the pins end up with the limits of the loaded range.
  if (!Ports.empty()) Input().SetRange(Range);
}

TVModulADUSB::TVModulADUSB() {
  Name = "VModul A/D-USB";
  Rebuild(std::make_unique<TVModulADUSBAInPort>());
}

void TVModulADUSB::SimStart() {
  CloseDevice();
  TVModulAD::SimStart();
  if (device_) SetUsbLine(*device_);
  // The second reset of this start: the one in TVModulAD::SimStart ran before SetUsbLine, which
  // switches DTR on again.
  ResetModule(device_.get());
}

TMini_AD::TMini_AD() {
  Name = "VModul A/D-USB -mini-";
  Rebuild(std::make_unique<TMini_ADAInPort>());
}
