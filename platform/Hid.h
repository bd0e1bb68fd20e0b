// HID devices: the list of present devices (optionally only given ids), and one
// handle interface over an opened device (input reports with a time-out, output
// and feature reports). Every HID driver reaches its device only through this.
// The hidraw backend (hidapi) is the program's default; tests install a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One present device interface as the system lists it.
struct THidDeviceEntry {
  std::string Path;
  std::uint16_t VendorId = 0;
  std::uint16_t ProductId = 0;
  std::string Product;       // UTF-8; empty when the device does not say
  std::string Manufacturer;  // UTF-8; empty when the device does not say
  int Interface = -1;        // the USB interface number; -1 when not USB
  bool Opens = false;        // whether the device could be opened for reading and writing
};

// An opened device. Every report buffer begins with the report number, 0 when
// the device numbers no reports: input reports are delivered that way whatever
// the system hands over, so the drivers' byte offsets hold for every device.
class IHidDevice {
 public:
  virtual ~IHidDevice() = default;
  // One input report into buffer: its length, 0 when none came within
  // timeoutMs (0 never waits, a negative time waits until one comes), -1 on error.
  virtual int Read(std::uint8_t* buffer, int size, int timeoutMs) = 0;
  // Every report queued now, one after another, without waiting: the bytes
  // placed (at most size), -1 when the first read failed. A report that does
  // not fit into what is left is cut.
  virtual int ReadQueued(std::uint8_t* buffer, int size);
  // Drops every queued input report.
  virtual void Flush();
  // Bytes written, -1 on error.
  virtual int Write(const std::uint8_t* data, int size) = 0;
  // buffer[0] names the report; its length, -1 on error.
  virtual int GetFeature(std::uint8_t* buffer, int size) = 0;
  // Bytes written, -1 on error.
  virtual int SetFeature(const std::uint8_t* data, int size) = 0;
};

class IHidBackend {
 public:
  virtual ~IHidBackend() = default;
  // False when the system's HID library cannot be used: then nothing is listed.
  virtual bool Available() = 0;
  // The present devices whose ids match (0 = any). Each one is opened and
  // closed again to tell whether it opens; a device someone holds open is not
  // disturbed by that (the system gives every opener a handle of its own).
  virtual std::vector<THidDeviceEntry> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
  // nullptr when the path does not open.
  virtual std::unique_ptr<IHidDevice> Open(const std::string& path) = 0;
};

// Whether a report descriptor declares numbered reports (a Report ID item).
bool HidDescriptorNumbersReports(const std::uint8_t* descriptor, std::size_t size);
// One report as the system delivered it into the layout above: a 0 put in
// front when the device numbers no reports. Returns the length placed (cut to
// size), 0 for an empty report.
int HidReportLayout(bool numbered, const std::uint8_t* raw, int length, std::uint8_t* out, int size);

// The hidraw backend.
IHidBackend& HidrawBackend();
IHidBackend& HidBackend();
// nullptr: the hidraw backend. Returns the one it replaces.
IHidBackend* SetHidBackend(IHidBackend* backend);
