/*
 * Finds the connected USB devices, remembers them by identifier and builds the matching model for
 * one of them. Enumerate probes each device for its firmware version and closes it again; GetEntry
 * and CreateDevice then work only on the stored list, so an enumeration must come first. The
 * transport is shared between a list entry and the model made from it, and that share tells the
 * next enumeration which devices are in use.
 */
#include "deviceapi/DeviceList.h"

#include <Poco/Net/Net.h>
#include <boost/format.hpp>

#include <algorithm>
#include <stdexcept>

#include "deviceapi/TextBuffer.h"

namespace quilomsr {

namespace {

constexpr int kPidQuiloMid = 0x3201;
constexpr int kPidQuiloPen = 0x3202;
constexpr int kPidQuiloCore = 0x3204;

int TypeOfProduct(int productId) {
  switch (productId) {
    case kPidQuiloMid: return kDeviceTypeQuiloMid;
    case kPidQuiloPen: return kDeviceTypeQuiloPen;
    case kPidQuiloCore: return kDeviceTypeQuiloCore;
    default: throw std::logic_error("Internal error: Invalid PID.");
  }
}

}  // namespace

std::vector<int> DeviceList::ProductIdsForClass(int deviceClass) {
  switch (deviceClass) {
    case kDeviceClassAll:
    case kDeviceClassUsb: return {kPidQuiloMid, kPidQuiloPen, kPidQuiloCore};
    case kDeviceTypeQuiloMid: return {kPidQuiloMid};
    case kDeviceTypeQuiloPen: return {kPidQuiloPen};
    case kDeviceTypeQuiloCore: return {kPidQuiloCore};
    // An unknown class gives an empty list instead of an error.
    default: return {};
  }
}

int DeviceList::Enumerate(int deviceClass) {
  std::vector<DeviceListEntry> previous;
  // The old entries move aside but stay alive, since the check for held devices needs their
  // transports.
  previous.swap(entries_);
  const std::vector<int> productIds = ProductIdsForClass(deviceClass);
  // A device that an open model drives is not opened a second time (its
  // interface is claimed): its entry stays as it was.
  auto heldEntry = [&](const std::string& identifier) {
    // previous owns one share of each transport, so a count above 1 means that somebody else holds
    // it too.
    return std::find_if(previous.begin(), previous.end(), [&](const DeviceListEntry& e) {
      return e.identifier == identifier && e.transport.use_count() > 1;
    });
  };
  const auto devices = core_impl::GetUsbDevices(
      productIds, [&](const std::string& identifier) { return heldEntry(identifier) != previous.end(); });
  for (const auto& device : devices) {
    auto held = heldEntry(device->GetIdentifier());
    if (held != previous.end()) {
      entries_.push_back(*held);
      continue;
    }
    try {
      device->Open();
      device->SetProtocol(2, 2, 1);
      const uint32_t value = device->ReadRegister(reg::kVersion);
      DeviceListEntry entry;
      // A register value of 0x00010400 becomes 0x0104, which GetEntry prints as 1.4.
      entry.firmwareVersion = int((value >> 8) & 0xFFFF);
      // An unknown product id throws here, before the entry is added, and so drops the device.
      entry.type = TypeOfProduct(device->GetProductId());
      entry.identifier = device->GetIdentifier();
      entry.transport = device;
      entries_.push_back(std::move(entry));
    } catch (const std::exception&) {
      // A device that does not answer as a Quilo device is left out.
    }
    // Reached after success and failure alike; the model opens the transport anew when a client
    // asks for it.
    device->Close();
  }
  return int(entries_.size());
}

int DeviceList::EnumerateNetwork() {
  Poco::Net::initializeNetwork();
  // With the list empty, GetEntry refuses every index until a USB enumeration fills it again.
  entries_.clear();
  return 0;
}

void DeviceList::GetEntry(int index, char* ident, int* type, char* version) const {
  if (index < 0 || index >= int(entries_.size())) throw std::runtime_error("Invalid enumeration index");
  const DeviceListEntry& entry = entries_[size_t(index)];
  CopyText(ident, entry.identifier);
  *type = entry.type;
  CopyText(version,
           (boost::format("%i.%i") % (entry.firmwareVersion >> 8) % (entry.firmwareVersion & 0xFF)).str());
}

std::shared_ptr<QuiloMsrDevice> DeviceList::CreateDevice(const std::string& identifier) const {
  auto entry = std::find_if(entries_.begin(), entries_.end(),
                            [&](const DeviceListEntry& e) { return e.identifier == identifier; });
  if (entry == entries_.end()) throw std::runtime_error("Invalid identifier.");
  // Only major version 1 passes: 0x0104 is accepted, 0x0200 is not.
  const bool supported = (entry->firmwareVersion >> 8) == 1;
  switch (entry->type) {
    case kDeviceTypeQuiloMid:
    case kDeviceTypeQuiloPen:
    case kDeviceTypeQuiloCore:
      if (!supported) throw std::runtime_error("The firmware of this device is not supported.");
      break;
    default: throw std::logic_error("Internal error: Device not known.");
  }
  // The switch above let only the three known types through, so default can only mean QuiloCore.
  // The model is given the entry's own transport, on which the share count in Enumerate relies.
  switch (entry->type) {
    case kDeviceTypeQuiloMid: return std::make_shared<QuiloMid1x>(entry->transport, identifier);
    case kDeviceTypeQuiloPen: return std::make_shared<QuiloPen1x>(entry->transport, identifier);
    default: return std::make_shared<QuiloCore1x>(entry->transport, identifier);
  }
}

}  // namespace quilomsr
