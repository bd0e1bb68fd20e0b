/*
 * Carries one HID device choice through listing, dialog row, takeover and record. ListDevices must
 * run before AddDeviceRow, because it fills DeviceNames and DlgDevice, which the row shows;
 * TakeDevice then reads the picked index back from DlgDevice.
 */
#include "hardware/boards/IO_HidDevice.h"

#include "core/PropertySink.h"
#include "core/Translate.h"

void THIDDeviceDriver::writeToStream(TStream& stream, TWriter& writer) { WriteDeviceRecord(stream, writer); }

void THIDDeviceDriver::readFromStream(TStream& stream, TReader& reader) {
  ReadDeviceRecord(stream, reader);
  RebuildPinList();
}

void THIDDeviceDriver::ListDevices(std::uint16_t vendor, std::uint16_t product) {
  TIOInterface::getKonfigData();
  EnumerateDevices(DeviceList, vendor, product);
  DeviceNames.clear();
  for (const auto& d : DeviceList) DeviceNames.push_back(d->DisplayName);
  ChosenDevice->Instance = BaseAddress;
  // A chosen device this machine does not show stays chosen: TakeDevice keeps it.
  DlgDevice = ShownDevice(DeviceNames, FindDevice(*ChosenDevice), vendor, product);
  SetPinPanelPorts(Ports);
}

void THIDDeviceDriver::AddDeviceRow() {
  if (KonfigDlg) KonfigDlg->Rows().AddCombo(Translate("Gerät"), DlgDevice, DeviceNames, 250);
}

void THIDDeviceDriver::TakeDevice(std::uint16_t vendor, std::uint16_t product) {
  // Index 0 is the no-device entry; it picks nothing, so the device chosen earlier stays and just
  // its ids are set.
  if (DlgDevice > 0) ChooseDevice(DlgDevice);
  ChosenDevice->VendorId = vendor;
  ChosenDevice->ProductId = product;
}
