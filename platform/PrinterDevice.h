// The operating system's printer devices "LPT1" .. "LPT3", written one byte at
// a time. A device that is missing, refuses the open or is no character device
// or FIFO takes nothing; a device that does not take the byte within 100 ms is
// given up, so no write ever holds a cycle longer than that.
#pragma once

#include <cstdint>
#include <string>

class IPrinterDevice {
 public:
  virtual ~IPrinterDevice() = default;
  // Opens printer n (1..3), writes b, closes it. False when the open failed.
  virtual bool WriteByte(int lpt, std::uint8_t b) = 0;
};

// The backend that opens nothing.
IPrinterDevice& NoPrinterDevice();
// The backend over the device files of LptDevicePath.
IPrinterDevice& FilePrinterDevice();
IPrinterDevice& PrinterDevice();
// nullptr: the device-file backend. Returns the one it replaces.
IPrinterDevice* SetPrinterDevice(IPrinterDevice* backend);

// The device path of LPT n: key "LPT" + n of section "Ports" in
// "Settings\ComPorts.ini", else LPT1..LPT3 /dev/lp0..2; empty for other numbers.
std::string LptDevicePath(int lpt);
