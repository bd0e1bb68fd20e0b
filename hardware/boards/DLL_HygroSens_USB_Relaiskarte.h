// The relay card's library (USB8IO.DLL, from the program folder): a device is
// opened by number and answers with its id; one byte out, one byte back. The
// binding, its loader and unloader live with the libraries the main window frees.
#pragma once

#include "hardware/boards/HygrosensExports.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/boards/VendorLibrary.h"

namespace hygrosens {

// The calls all three module libraries share, each bound to its own library.
struct TDeviceCalls {
  TDeviceCalls(TVendorBinding& (*binding)(), bool (*load)())
      : OpenDevice(binding(), "OpenDevice"),
        CloseDevice(binding(), "CloseDevice"),
        SetDeviceEnabled(binding(), "SetDeviceEnabled"),
        SetDeviceDisabled(binding(), "SetDeviceDisabled"),
        GetDeviceError(binding(), "GetDeviceError"),
        Binding(binding),
        Load(load) {}
  const TVendorEntry<exports::OpenDevice> OpenDevice;
  const TVendorEntry<exports::CloseDevice> CloseDevice;
  const TVendorEntry<exports::SetDeviceEnabled> SetDeviceEnabled;
  const TVendorEntry<exports::SetDeviceDisabled> SetDeviceDisabled;
  const TVendorEntry<exports::GetDeviceError> GetDeviceError;
  TVendorBinding& (*Binding)();
  bool (*Load)();
};

}  // namespace hygrosens

namespace usb8io {

using hygrosens::Int;

// Sends the output byte and answers the input byte.
extern const TVendorEntry<hygrosens::exports::PB_ReadByte> PB_ReadByte;

const hygrosens::TDeviceCalls& Calls();

}  // namespace usb8io
