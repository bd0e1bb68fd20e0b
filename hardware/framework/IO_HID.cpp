/*
 * A HID driver's device is remembered by vendor id, product id and an instance number among
 * devices with equal ids; its path is looked up again at each start. EnumerateDevices fills
 * DeviceList, ChooseDevice copies an entry into ChosenDevice, and FindDevice leads from that
 * record back to a list index. BaseAddress carries the instance number through the stored record
 * and the settings, so it must agree with ChosenDevice->Instance. The interface owns the open
 * handle, while its THIDPort objects hold plain pointers that SetHandle and PushHandle keep
 * current.
 */
#include "hardware/framework/IO_HID.h"

#include "core/ByteSequence.h"
#include "core/PropertySink.h"
#include "core/Translate.h"
#include "platform/IniFiles.h"
#include "platform/ObjectStream.h"

namespace {

std::string NoDeviceName() { return ByLanguage("Kein", "None", "Aucun"); }

// The data-logging multimeter whose interface cable shows up under a generic
// bridge's ids: the list names it so the user can find it.
constexpr std::uint16_t kCableVendor = 0x0925;
constexpr std::uint16_t kCableProduct = 0x1234;

}  // namespace

void TDeviceInfo::CopyFrom(const TDeviceInfo& other) {
  DisplayName = other.DisplayName;
  DevicePath = other.DevicePath;
  VendorId = other.VendorId;
  ProductId = other.ProductId;
}

std::string ReadDeviceTextProperty(const THidDeviceEntry& device, int property) {
  if (property != hpDescription) return {};
  return device.Manufacturer.empty() ? "HID" : device.Manufacturer;
}

int ReadDeviceIntProperty(const THidDeviceEntry& device, int property) {
  switch (property) {
    case hpVendorId: return device.VendorId;
    case hpProductId: return device.ProductId;
    case hpInterface: return device.Interface;
    default: return 0;
  }
}

// Filling the list here puts the no-device entry at index 0 from the beginning, and SimStart
// relies on it when FindDevice answers 0.
THIDInterface::THIDInterface() : ChosenDevice(std::make_unique<TDeviceInfo>()) {
  PushHandle();
  EnumerateDevices(DeviceList, 0, 0);
  NumOutputs = 0;
  Name = ByLanguage("HID-Schnittstelle", "HID Interface", "Interface HID");
}

// The ports are members of the base class and still exist here, so they can drop their pointers
// before the handle is destroyed.
THIDInterface::~THIDInterface() { CloseDevice(); }

std::uint16_t THIDInterface::GetVendorId(const THidDeviceEntry& device) { return device.Opens ? device.VendorId : 0; }
std::uint16_t THIDInterface::GetProductId(const THidDeviceEntry& device) { return device.Opens ? device.ProductId : 0; }
std::string THIDInterface::GetProductString(const THidDeviceEntry& device) {
  return device.Opens ? device.Product : std::string();
}

void THIDInterface::EnumerateDevices(TDeviceList& list, std::uint16_t vendorFilter, std::uint16_t productFilter) {
  list.clear();
  auto none = std::make_unique<TDeviceInfo>();
  none->DisplayName = NoDeviceName();
  list.push_back(std::move(none));
  IHidBackend& hid = HidBackend();
  // Without a backend the list still holds its no-device entry, so index 0 stays valid.
  if (!hid.Available()) return;
  // Every device, whatever the filter: one that does not open counts as 0/0.
  const std::vector<THidDeviceEntry> present = hid.Enumerate(0, 0);
  for (std::size_t i = 0; i < present.size(); ++i) {
    const THidDeviceEntry& e = present[i];
    auto info = std::make_unique<TDeviceInfo>();
    info->VendorId = GetVendorId(e);
    info->ProductId = GetProductId(e);
    info->DevicePath = e.Path;
    info->DisplayName = ReadDeviceTextProperty(e, hpDescription) + ": " + GetProductString(e);
    // The bracketed number counts every present device, not the filtered ones: the third present
    // device shows [3] even if it is the only one listed.
    if (info->VendorId == kCableVendor && info->ProductId == kCableProduct)
      info->DisplayName += "[" + std::to_string(i + 1) + "] = M-3890D USB";
    // A device that does not open has ids 0/0 and so passes only when both filters are 0.
    const bool match = (vendorFilter == 0 || vendorFilter == info->VendorId) &&
                       (productFilter == 0 || productFilter == info->ProductId);
    const bool sibling = vendorFilter == 0x1B67 && productFilter == 0x000A && info->ProductId == 0x0004;
    if (match || sibling) list.push_back(std::move(info));
  }
}

// Counts entries with equal ids until the instance is reached: with equal devices at 1 and 3,
// instance 2 gives index 3. Instance 0 matches nothing, because the count is already 1 at the
// first hit.
int THIDInterface::FindDevice(const TDeviceInfo& record) const {
  int count = 0;
  for (std::size_t i = 1; i < DeviceList.size(); ++i) {
    const TDeviceInfo& d = *DeviceList[i];
    if (d.VendorId != record.VendorId || d.ProductId != record.ProductId) continue;
    if (++count == record.Instance) return static_cast<int>(i);
  }
  return 0;
}

int THIDInterface::ShownDevice(std::vector<std::string>& names, int found, std::uint16_t vendor,
                              std::uint16_t product) const {
  const int instance = ChosenDevice->Instance;
  // Instance 0 or ids 0/0 stand for no device, so they get no entry of their own.
  if (found != 0 || instance <= 0 || (vendor == 0 && product == 0)) return found;
  names.push_back("HID " + Hex4(vendor) + ":" + Hex4(product) + " #" + std::to_string(instance) + NotPresentHere());
  return static_cast<int>(names.size()) - 1;
}

// The inverse of FindDevice: with equal devices at 1 and 3, index 3 gives instance 2. Both must
// count in the same order, or a stored choice would lead to another device.
int THIDInterface::InstanceOf(const TDeviceList& list, int index) {
  if (index <= 0 || index >= static_cast<int>(list.size())) return 0;
  const TDeviceInfo& chosen = *list[static_cast<std::size_t>(index)];
  int count = 0;
  for (int i = 1; i <= index; ++i) {
    const TDeviceInfo& d = *list[static_cast<std::size_t>(i)];
    if (d.VendorId == chosen.VendorId && d.ProductId == chosen.ProductId) ++count;
  }
  return count;
}

void THIDInterface::ChooseDevice(int index) {
  if (index < 0 || index >= static_cast<int>(DeviceList.size())) return;
  ChosenDevice->CopyFrom(*DeviceList[static_cast<std::size_t>(index)]);
  // CopyFrom leaves the instance out, so it is counted here. Entry 0 gives instance 0, which later
  // finds no device and opens nothing.
  ChosenDevice->Instance = InstanceOf(DeviceList, index);
  BaseAddress = static_cast<std::uint16_t>(ChosenDevice->Instance);
}

void THIDInterface::WriteDeviceRecord(TStream& stream, TWriter& writer) {
  // Must precede the base call, which writes the base address as part of the interface record.
  BaseAddress = static_cast<std::uint16_t>(ChosenDevice->Instance);
  TIOInterface::writeToStream(stream, writer);
  writer.WriteRawUInt16(ChosenDevice->VendorId);
  writer.WriteRawUInt16(ChosenDevice->ProductId);
}

void THIDInterface::ReadDeviceRecord(TStream& stream, TReader& reader) {
  TIOInterface::readFromStream(stream, reader);
  ChosenDevice->Instance = BaseAddress;
  ChosenDevice->VendorId = reader.ReadRawUInt16();
  ChosenDevice->ProductId = reader.ReadRawUInt16();
}

void THIDInterface::OpenDevice(const std::string& path) {
  if (handle_) return;
  SetHandle(HidBackend().Open(path));
}

void THIDInterface::CloseDevice() { SetHandle(nullptr); }

// Every open and close passes through here, so the ports' pointers and handle_ change together.
// Null closes the device.
void THIDInterface::SetHandle(std::unique_ptr<IHidDevice> handle) {
  // The ports let go of the old handle before it closes.
  IHidDevice* raw = handle.get();
  for (auto& p : Ports)
    if (auto* port = dynamic_cast<THIDPort*>(p.get())) port->SetHandle(raw);
  handle_ = std::move(handle);
}

void THIDInterface::PushHandle() {
  for (auto& p : Ports)
    if (auto* port = dynamic_cast<THIDPort*>(p.get())) port->SetHandle(handle_.get());
}

void THIDInterface::SimPrepare() {
  EnumerateDevices(DeviceList, 0, 0);
  TIOPort::SimPrepare();
}

void THIDInterface::SimStart() {
  // BaseAddress decides, since reading a record or the settings may have changed it after the
  // device was chosen.
  ChosenDevice->Instance = BaseAddress;
  const int index = FindDevice(*ChosenDevice);
  // When nothing matches, index 0 leads to the no-device entry, whose empty path keeps the start
  // from opening anything.
  const std::string& path = DeviceList[static_cast<std::size_t>(index)]->DevicePath;
  if (!path.empty()) OpenDevice(path);
  // Also reaches ports when OpenDevice did nothing, and must come before the base start so that
  // they begin with the current handle.
  PushHandle();
  TIOInterface::SimStart();
}

void THIDInterface::SimStop() {
  // The base stop comes first, while the ports still hold an open handle.
  TIOInterface::SimStop();
  CloseDevice();
}

void THIDInterface::WriteSettings(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "DeviceIndex", Hex4(BaseAddress));
}

void THIDInterface::ReadSettings(TIniFile& ini, const std::string& section) {
  // Only the instance number is kept in the settings; the ids stay those of ChosenDevice. A
  // missing key means the first device.
  BaseAddress = HexToWord(ini.ReadString(section, "DeviceIndex", "0001"));
  ChosenDevice->Instance = BaseAddress;
  UpdatePorts();
}
