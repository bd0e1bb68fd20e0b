// The devices found by the last enumeration, and the model object made for
// one of them when a client opens it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "deviceapi/QuiloMsrDevice.h"
#include "deviceapi/Transport.h"

namespace quilomsr {

constexpr int kDeviceClassAll = int(0xA7D10000u);
constexpr int kDeviceClassUsb = int(0xA7D10001u);
constexpr int kDeviceTypeQuiloMid = int(0xA7D10010u);
constexpr int kDeviceTypeQuiloPen = int(0xA7D10011u);
constexpr int kDeviceTypeQuiloCore = int(0xA7D10012u);

struct DeviceListEntry {
  std::shared_ptr<core::Device> transport;
  std::string identifier;
  int type = 0;
  int firmwareVersion = 0;  // major in the high byte, minor in the low byte
};

class DeviceList {
 public:
  static std::vector<int> ProductIdsForClass(int deviceClass);

  int Enumerate(int deviceClass);
  int EnumerateNetwork();
  // ident and version: 1024-byte buffers.
  void GetEntry(int index, char* ident, int* type, char* version) const;
  std::shared_ptr<QuiloMsrDevice> CreateDevice(const std::string& identifier) const;

  const std::vector<DeviceListEntry>& Entries() const { return entries_; }

 private:
  std::vector<DeviceListEntry> entries_;
};

}  // namespace quilomsr
