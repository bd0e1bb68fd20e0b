// Device files of outside kernel drivers opened by their Windows names
// ("\\.\CompuLABusb_0") and driven by control calls: a control code, input
// bytes and an output buffer. Linux has no driver behind these names, so the
// program's backend opens nothing; tests install a fake that records every call.
#pragma once

#include <cstdint>
#include <string>

class IDeviceIo {
 public:
  virtual ~IDeviceIo() = default;
  // A handle (>= 0), or -1 when the device does not open.
  virtual int Open(const std::string& name) = 0;
  // False when the call failed; returned = bytes written into out.
  virtual bool Control(int handle, std::uint32_t code, const std::uint8_t* in, int inSize, std::uint8_t* out,
                       int outSize, int& returned) = 0;
  virtual void Close(int handle) = 0;
};

// The backend that opens nothing.
IDeviceIo& NoDeviceIo();
IDeviceIo& DeviceIo();
// nullptr: the backend that opens nothing. Returns the one it replaces.
IDeviceIo* SetDeviceIo(IDeviceIo* backend);
