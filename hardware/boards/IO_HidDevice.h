// The USB-HID boxes that keep one device of their own ids: the dialog's
// device row, the choice taken over, and the record that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hardware/framework/IO_HID.h"

class THIDDeviceDriver : public THIDInterface {
 public:
  // The device row's choice, and the devices of the driver's ids behind it.
  int DlgDevice = 0;
  std::vector<std::string> DeviceNames;

  void Reset() override {}
  void writeToStream(TStream& stream, TWriter& writer) override;
  void readFromStream(TStream& stream, TReader& reader) override;
  std::string BiboName() const override { return Name; }

 protected:
  // The interface's rows, the devices with these ids listed (the no-device
  // entry first) with the chosen one marked, and the ports for the pin panel.
  void ListDevices(std::uint16_t vendor, std::uint16_t product);
  // The device row, where a dialog is open.
  void AddDeviceRow();
  // The device picked in the row (or the one kept) becomes the chosen one, with these ids.
  void TakeDevice(std::uint16_t vendor, std::uint16_t product);
};
