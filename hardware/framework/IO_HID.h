// The base of every driver of a HID device: the list of present devices, the
// user's choice (vendor id, product id and which of several equal devices), the
// device opened at start and closed at stop, and its handle given to every
// port. Descendants read and write reports on that handle (platform/Hid).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardware/framework/IO_Framework.h"
#include "platform/Hid.h"

// One listed or chosen device; entry 0 of a list is the no-device entry.
class TDeviceInfo : public TObject {
 public:
  std::uint16_t VendorId = 0;
  std::uint16_t ProductId = 0;
  std::string DevicePath;
  std::string DisplayName;
  // Which of the devices with equal ids, 1 = the first in list order (chosen device only).
  int Instance = 1;
  // Everything but the instance number.
  void CopyFrom(const TDeviceInfo& other);
};

using TDeviceList = std::vector<std::unique_ptr<TDeviceInfo>>;

class THIDPort : public TIOPort {
 public:
  IHidDevice* Handle = nullptr;
  virtual void SetHandle(IHidDevice* handle) { Handle = handle; }
};

// What the system tells of a listed device: the description (code 0: the
// manufacturer's name, "HID" when it gives none) and numbers (the codes below).
enum THidProperty { hpDescription = 0, hpVendorId = 1, hpProductId = 2, hpInterface = 3 };
std::string ReadDeviceTextProperty(const THidDeviceEntry& device, int property);
int ReadDeviceIntProperty(const THidDeviceEntry& device, int property);

class THIDInterface : public TIOInterface {
 public:
  THIDInterface();
  ~THIDInterface() override;

  // The interface class the devices are listed by (the standard HID class).
  static constexpr const char* ClassGuid = "{4D1E55B2-F16F-11CF-88CB-001111000030}";

  TDeviceList DeviceList;
  std::unique_ptr<TDeviceInfo> ChosenDevice;
  // Kept for descendants that set it; every device opens the same way here.
  bool OverlappedOpen = false;

  IHidDevice* Handle() const { return handle_.get(); }

  // Refills list: the no-device entry, then every present device whose ids
  // match (0 = any); vendor 0x1B67 with product 0x000A also takes product 0x0004.
  static void EnumerateDevices(TDeviceList& list, std::uint16_t vendorFilter, std::uint16_t productFilter);
  // The index of the listed device the record stands for, 0 when none.
  int FindDevice(const TDeviceInfo& record) const;
  // The dialog's entry of the chosen device, of these ids: `found` where it is
  // listed; a chosen device this machine does not show gets an entry of its own
  // after names, and its index. ChooseDevice with that index keeps the chosen device.
  int ShownDevice(std::vector<std::string>& names, int found, std::uint16_t vendor, std::uint16_t product) const;
  // Opens path unless a device is open.
  void OpenDevice(const std::string& path);
  void CloseDevice();
  void SetHandle(std::unique_ptr<IHidDevice> handle);
  // The ids and product text of a listed device; 0 and empty when it does not open.
  static std::uint16_t GetVendorId(const THidDeviceEntry& device);
  static std::uint16_t GetProductId(const THidDeviceEntry& device);
  static std::string GetProductString(const THidDeviceEntry& device);

  // Which of the devices with equal ids the listed device at index is (1 =
  // the first counted from the first real device); 0 for the no-device entry.
  static int InstanceOf(const TDeviceList& list, int index);
  // The listed device at index becomes the chosen one, with its instance number.
  void ChooseDevice(int index);

  void SimPrepare() override;
  void SimStart() override;
  void SimStop() override;
  void WriteSettings(TIniFile& ini, const std::string& section) override;
  void ReadSettings(TIniFile& ini, const std::string& section) override;
  std::vector<std::string> BaseClassNames() const override { return {"THIDInterface", "TIOInterface", "TIOPort"}; }

 protected:
  // The record of the drivers that keep their device: the interface record
  // with the chosen device's instance number as its base address, then vendor
  // and product id, 2 bytes each, low byte first.
  void WriteDeviceRecord(TStream& stream, TWriter& writer);
  void ReadDeviceRecord(TStream& stream, TReader& reader);

 private:
  void PushHandle();
  std::unique_ptr<IHidDevice> handle_;
};
