/*
 * Exchanges a chip's ports as one report, in which byte 0 is the report id and byte p + 1 carries
 * port p. Ports owns the port objects, while two arrays of plain pointers reach them by chip port
 * number. SimStart fetches the device handle and product id; MachEsJetzt then writes outputs,
 * polls for inputs and waits 10 ms. The derived class adds three ports to the base's four and
 * exchanges all seven.
 */
#include "hardware/boards/IO_IOWarrior.h"

#include <algorithm>

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "hardware/boards/DeviceSettings.h"
#include "hardware/boards/VendorLibraries.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

// More chips than any dialog list offers are not addressed.
constexpr std::uint16_t kIOWarriorMaxDevice = 255;

}  // namespace

TWarriorDIOPort::TWarriorDIOPort(int port, bool write) {
  const std::string digit = std::to_string(port);
  Name = "Port " + digit + (write ? " (Write)" : " (Read)");
  AddNumberedPins("Port " + digit + " Bit ", (write ? "W" : "R") + digit + ".", 0, 8, 0, 5.0L, false);
  SetIsInput(!write);
}

TWarrior::TWarrior() : TDeviceNumberDriver(kIOWarriorMaxDevice) {
  Name = "CodeMercs\rIO-Warrior 24/40";
  AddChipPorts(0, 4);
  LoadIowKitLibrary();
}

// Adds all write ports of the range, then all read ports. Two calls therefore give the order W0-3,
// R0-3, W4-6, R4-6, which is why access goes through the pointer arrays and not through positions
// in Ports.
void TWarrior::AddChipPorts(int first, int count) {
  for (int write = 1; write >= 0; --write)
    for (int p = first; p < first + count; ++p) {
      auto port = std::make_unique<TWarriorDIOPort>(p, write != 0);
      (write ? writePorts_ : readPorts_)[static_cast<std::size_t>(p)] = port.get();
      Ports.push_back(std::move(port));
    }
  RebuildPinList();
}

bool TWarrior::BindLibrary() { return Bind(IowKitBinding(), Name); }

bool TWarrior::Busy() const {
  if (InDelay) return true;
  return std::any_of(Ports.begin(), Ports.end(), [](const auto& p) { return p->InDelay; });
}

void TWarrior::getKonfigData() {
  TIOInterface::getKonfigData();
  BindLibrary();
  SetPinPanelPorts(Ports);
  devices_.StartList();
  const iowkit::Ulong count = std::min<iowkit::Ulong>(iowkit::GetNumDevs.Call(0), kIOWarriorMaxDevice);
  for (iowkit::Ulong n = 1; n <= count; ++n) devices_.Names.push_back("IO-Warrior #" + std::to_string(n));
  devices_.AddRow(*this, 130, "IO-Warrior #");
}

void TWarrior::setKonfigData() {
  devices_.Apply(*this, kIOWarriorMaxDevice);
  TIOInterface::setKonfigData();
  RebuildPinList();
  UpdatePorts();
}

void TWarrior::SimStart() {
  firstCycle_ = true;
  if (!BindLibrary()) return;
  handle_ = iowkit::GetDeviceHandle.Call(nullptr, iowkit::Ulong{BaseAddress});
  productId_ = static_cast<unsigned>(iowkit::GetProductId.Call(0, handle_));
  iowkit::SetTimeout.Call(0, handle_, iowkit::Ulong{1000});
  // Packed outputs are never negative, so -1 forces a write in the first cycle.
  written_ = -1;
  TIOInterface::SimStart();
  UpdatePorts();
  // The driver's own waits keep the circuit stepping as its ports' would.
  if (!Ports.empty() && Ports[0]->OnWait) OnWait = Ports[0]->OnWait;
}

void TWarrior::FillReport(int ports) {
  report_.fill(0);
  for (int p = 0; p < ports; ++p)
    report_[static_cast<std::size_t>(p) + 1] =
        static_cast<char>(writePorts_[static_cast<std::size_t>(p)]->GetPortWord() & 0xFF);
}

void TWarrior::TakeReport(int ports) {
  for (int p = 0; p < ports; ++p)
    readPorts_[static_cast<std::size_t>(p)]->SetPortWord(
        static_cast<std::uint8_t>(report_[static_cast<std::size_t>(p) + 1]));
}

void TWarrior::MachEsJetzt() {
  // A wait can let the circuit step on, so a cycle entered during one must leave at once.
  if (Busy() || !Running || !IowKitBinding().Loaded()) return;
  int ports = 0;
  switch (productId_) {
    case 0x1500: ports = 4; break;
    case 0x1501:
    case 0x1511:
    case 0x1512: ports = 2; break;
    default:
      // No chip of this driver (none chosen, or another product): nothing to exchange, but
      // the cycle keeps its pace.
      Delay(10);
      return;
  }
  const auto length = static_cast<iowkit::Ulong>(ports + 1);
  FillReport(ports);
  // Packs the port bytes with port 0 lowest, so one comparison finds a change in any of them: 0x12
  // on port 0 and 0x34 on port 1 give 0x3412.
  std::int64_t outputs = 0;
  for (int p = ports; p >= 1; --p)
    outputs = outputs << 8 | static_cast<std::uint8_t>(report_[static_cast<std::size_t>(p)]);
  if (outputs != written_) {
    iowkit::Write.Call(0, handle_, iowkit::Ulong{0}, report_.data(), length);
    written_ = outputs;
  }
  // The first cycle just writes. Later reads reuse report_, so the outputs are packed before the
  // read and FillReport refills the buffer in each cycle.
  if (firstCycle_) {
    firstCycle_ = false;
  } else if (iowkit::ReadNonBlocking.Call(0, handle_, iowkit::Ulong{0}, report_.data(), length) != 0) {
    TakeReport(ports);
  }
  Delay(10);
}

TWarrior56::TWarrior56() {
  Name = "CodeMercs\rIO-Warrior 56";
  AddChipPorts(4, 3);
}

void TWarrior56::MachEsJetzt() {
  if (Busy() || !Running || !IowKitBinding().Loaded() || productId_ != 0x1503) return;
  FillReport(7);
  iowkit::Write.Call(0, handle_, iowkit::Ulong{0}, report_.data(), iowkit::Ulong{8});
  if (iowkit::ReadNonBlocking.Call(0, handle_, iowkit::Ulong{0}, report_.data(), iowkit::Ulong{8}) != 0) TakeReport(7);
  Delay(10);
}
