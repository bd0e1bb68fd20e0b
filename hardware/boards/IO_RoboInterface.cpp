/*
 * Moves the pins' values to and from a memory area owned by the fischertechnik library, so that a
 * cycle costs only memory reads and writes. SimStart opens the device, fetches the address of the
 * area and has UpdatePorts copy it into each port. While that address is set, the ports'
 * MachEsJetzt methods copy their own bytes or words in or out; while it is null they do nothing.
 * SimStop takes the address away again before it stops the transfer. The configuration methods use
 * the same library to list the devices that can be chosen.
 */
#include "hardware/boards/IO_RoboInterface.h"

#include <algorithm>
#include <atomic>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DeviceSettings.h"
#include "platform/IniFiles.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"

namespace {

// Also caps the device list in getKonfigData, where the zero-based index passed to the library, at
// most 254, then fits an unsigned char.
constexpr std::uint16_t kRoboInterfaceMaxDevice = 255;
constexpr int kCancel = 2;

}  // namespace

// The library writes the area from its own thread: every access is one aligned
// byte or 16-bit word, never torn and never cached across cycles.
std::uint8_t TRoboInterfacePort::Byte(std::size_t offset) const {
  // Relaxed order makes each access whole but puts no order between accesses, so two values read
  // in one cycle may stem from different updates by the library.
  return std::atomic_ref<std::uint8_t>(Area[offset]).load(std::memory_order_relaxed);
}

// The address must be aligned for 16 bits, as atomic_ref demands. The callers keep to this by
// adding 2 * i to the even offsets Analog and Timers.
std::uint16_t TRoboInterfacePort::Word(std::size_t offset) const {
  // Little-endian in the area, as on the machines the library runs on.
  return std::atomic_ref<std::uint16_t>(*reinterpret_cast<std::uint16_t*>(Area + offset))
      .load(std::memory_order_relaxed);
}

void TRoboInterfacePort::SetByte(std::size_t offset, std::uint8_t value) const {
  std::atomic_ref<std::uint8_t>(Area[offset]).store(value, std::memory_order_relaxed);
}

// The module number selects both the pin names and the byte read: module 1 names its pins E9 to
// E16 and reads the area at offset 1.
TRoboInterfaceDINPort::TRoboInterfaceDINPort(int module, const std::string& name) : module_(module) {
  Name = name;
  for (int k = 1; k <= 8; ++k) {
    const std::string pin = "E" + std::to_string(module * 8 + k);
    AddPin(pin, pin, 0, 5.0L, false);
  }
  SetIsInput(true);
}

void TRoboInterfaceDINPort::MachEsJetzt() {
  if (Area) SetPortWord(Byte(roboarea::Inputs + static_cast<std::size_t>(module_)));
}

TRoboInterfaceDOUTPort::TRoboInterfaceDOUTPort(int module, const std::string& name) : module_(module) {
  Name = name;
  for (int k = 1; k <= 8; ++k) {
    const std::string pin = "O" + std::to_string(module * 8 + k);
    AddPin(pin, pin, 0, 5.0L, false);
  }
  SetIsInput(false);
}

void TRoboInterfaceDOUTPort::MachEsJetzt() {
  // The eight pins fill the low byte of the port word; module 3, with O25 to O32, writes it to
  // offset 64 + 3 = 67.
  if (Area) SetByte(roboarea::Outputs + static_cast<std::size_t>(module_), static_cast<std::uint8_t>(GetPortWord()));
}

TRoboInterfaceAINPort::TRoboInterfaceAINPort() {
  Name = "A1,A2, AY, AY, ...";
  static const char* const names[16][2] = {
      {"AX (0x10)", "AX"},          {"AY (0x12)", "AY"},          {"A1 (0x14)", "A1"},
      {"A2 (0x16)", "A2"},          {"AZ (0x18)", "AZ"},          {"AV (0x1A)", "AV"},
      {"D1 (0x1C)", "D1"},          {"D2 (0x1E)", "D2"},          {"AX (Ext1) (0x20)", "AXE1"},
      {"AX (Ext2) (0x22)", "AXE2"}, {"AX (Ext3) (0x24)", "AXE3"}, {"DS1 (0x26)", "DS1"},
      {"DS2 (0x28)", "DS2"},        {"Res1 (0x2A)", "Res1"},      {"Res2 (0x2C)", "Res2"},
      {"Res3 (0x2E)", "Res3"}};
  for (int i = 0; i < 16; ++i) {
    // A1, A2, AZ, AV, D1 and D2 are voltages of 0..10; the others raw counts.
    const bool volts = i >= 2 && i <= 7;
    // The order of the table is the order in the area, because MachEsJetzt finds a pin's word by
    // its index: A1 is index 2 and is read at 0x10 + 4 = 0x14. A new row in the middle would shift
    // all later pins.
    TPin& pin = AddPin(names[i][0], names[i][1], 0, volts ? 10.0L : 1023.0L, true);
    pin.RawMin = 0;
    pin.RawMax = 1023;
  }
  SetIsInput(true);
}

void TRoboInterfaceAINPort::MachEsJetzt() {
  if (!Area) return;
  for (std::size_t i = 0; i < Pins.size(); ++i) Pins[i]->SetRaw(Word(roboarea::Analog + 2 * i));
}

TRoboInterfaceRFPort::TRoboInterfaceRFPort() {
  Name = "IR Control";
  for (const char* pin : {"T0", "T1", "T2", "T3", "C"}) AddPin(pin, pin, 0, 5.0L, false);
  SetIsInput(true);
}

void TRoboInterfaceRFPort::MachEsJetzt() {
  // The mask keeps the five bits that have a pin, T0 to T3 and C.
  if (Area) SetPortWord(Byte(roboarea::IrControl) & 0x1F);
}

TRoboInterfacePWMPort1::TRoboInterfacePWMPort1() {
  Name = "PWM";
  AddNumberedPins("PW", "PW", 1, 32, 0, 100.0L, true);
  SetIsInput(false);
}

void TRoboInterfacePWMPort1::MachEsJetzt() {
  if (!Area) return;
  for (std::size_t i = 0; i < Pins.size(); ++i) {
    // Scales percent to the eight levels of the area: 100 gives 7 and 0 gives 0. When the
    // conversion yields no number, the byte keeps its former level.
    if (const auto level = ClampedDeviceInteger(Pins[i]->GetValue() * 7 / 100, 0, 7))
      SetByte(roboarea::Pwm + i, static_cast<std::uint8_t>(*level));
  }
}

TRoboInterfaceTimerPort::TRoboInterfaceTimerPort() {
  Name = "Timer";
  static const char* const names[6][2] = {{"Timer 1ms inc.", "1ms"},     {"Timer 10ms inc.", "10ms"},
                                          {"Timer 100ms inc.", "100ms"}, {"Timer 1s inc.", "1s"},
                                          {"Timer 10s inc.", "10s"},     {"Timer 1min inc.", "1m"}};
  for (const auto& n : names) AddPin(n[0], n[1], 0, 65535.0L, true);
  SetIsInput(true);
}

void TRoboInterfaceTimerPort::MachEsJetzt() {
  if (!Area) return;
  // The counters go in unscaled, since the pins' range of 65535 is that of the 16-bit word.
  for (std::size_t i = 0; i < Pins.size(); ++i) Pins[i]->SetValue(Word(roboarea::Timers + 2 * i));
}

TRoboInterface::TRoboInterface() : TDeviceNumberDriver(kRoboInterfaceMaxDevice) {
  Name = "ROBO Interface";
  GreyInPalette = true;
  Ports.push_back(std::make_unique<TRoboInterfaceDINPort1>());
  Ports.push_back(std::make_unique<TRoboInterfaceDINPort2>());
  Ports.push_back(std::make_unique<TRoboInterfaceDINPort3>());
  Ports.push_back(std::make_unique<TRoboInterfaceDINPort4>());
  Ports.push_back(std::make_unique<TRoboInterfaceDOUTPort1>());
  Ports.push_back(std::make_unique<TRoboInterfaceDOUTPort2>());
  Ports.push_back(std::make_unique<TRoboInterfaceDOUTPort3>());
  Ports.push_back(std::make_unique<TRoboInterfaceDOUTPort4>());
  Ports.push_back(std::make_unique<TRoboInterfaceAINPort>());
  Ports.push_back(std::make_unique<TRoboInterfaceRFPort>());
  Ports.push_back(std::make_unique<TRoboInterfacePWMPort1>());
  Ports.push_back(std::make_unique<TRoboInterfaceTimerPort>());
  RebuildPinList();
  LoadFTLibLibrary();
}

// Whatever area_ holds at this moment is what the ports work with, so this must run after each
// change of area_. The cast passes over ports that do not use the area.
void TRoboInterface::UpdatePorts() {
  TIOInterface::UpdatePorts();
  for (auto& p : Ports)
    if (auto* port = dynamic_cast<TRoboInterfacePort*>(p.get())) port->Area = area_;
}

int TRoboInterface::ExecuteKonfigDialog() {
  // Without the library there are no devices to list, so the dialog stays closed and the caller
  // gets the cancel result.
  if (!ftlib::Binding().Loaded()) return kCancel;
  return TIOInterface::ExecuteKonfigDialog();
}

void TRoboInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  const bool bound = Bind(ftlib::Binding(), Name);
  if (bound) {
    ftlib::InitFtLib.Call(-1);
    ftlib::InitFtUsbDeviceList.Call(-1);
  }
  SetPinPanelPorts(Ports);
  devices_.StartList();
  const unsigned count = std::min<unsigned>(ftlib::GetNumFtUsbDevice.Call(0u), kRoboInterfaceMaxDevice);
  for (unsigned n = 1; n <= count; ++n) {
    // Users count devices from 1, the library from 0: entry "Interface #1" is index 0. SimStart
    // subtracts 1 from BaseAddress for the same reason. A missing handle or name still gives an
    // entry, so the numbering has no gaps.
    const ftlib::Handle h = ftlib::GetFtUsbDeviceHandle.Call(nullptr, static_cast<unsigned char>(n - 1));
    const char* longName = h ? ftlib::GetFtLongNameStrg.Call(nullptr, h) : nullptr;
    devices_.Names.push_back("Interface #" + std::to_string(n) + "-" + (longName ? std::string(longName) : std::string()));
  }
  devices_.AddRow(*this, 250, "Interface #");
}

void TRoboInterface::setKonfigData() {
  devices_.Apply(*this, kRoboInterfaceMaxDevice);
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

void TRoboInterface::SimStart() {
  if (!Bind(ftlib::Binding(), Name)) return;
  ftlib::InitFtLib.Call(-1);
  ftlib::InitFtUsbDeviceList.Call(-1);
  handle_ = ftlib::GetFtUsbDeviceHandle.Call(nullptr, static_cast<unsigned char>(BaseAddress - 1));
  // Opening succeeds only with a handle and a return value of 0. On failure the method ends before
  // the base class is started, and opened_ keeps MachEsJetzt idle.
  opened_ = handle_ && ftlib::OpenFtUsbDevice.Call(-1, handle_) == 0;
  if (!opened_) return;
  ftlib::SetDistanceSensorMode.Call(-1, handle_, 1, 20, 20, 500, 500, 2, 2);
  ftlib::StartFtTransferArea.Call(-1, handle_, nullptr);
  // The address is asked for after the transfer has been started, and UpdatePorts below passes it
  // on.
  area_ = static_cast<std::uint8_t*>(ftlib::GetFtTransferAreaAddress.Call(nullptr, handle_));
  TIOInterface::SimStart();
  UpdatePorts();
}

void TRoboInterface::SimStop() {
  TIOInterface::SimStop();
  // The area is the library's again from here on.
  area_ = nullptr;
  // The ports must lose their pointers before the transfer stops, or a later cycle could touch
  // memory the library no longer keeps for them.
  UpdatePorts();
  if (ftlib::Binding().Loaded() && opened_) {
    ftlib::StopFtTransferArea.Call(-1, handle_);
    ftlib::CloseFtDevice.Call(-1, handle_);
  }
  opened_ = false;
}

void TRoboInterface::MachEsJetzt() {
  if (opened_) TIOInterface::MachEsJetzt();
}
