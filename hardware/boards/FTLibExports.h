// The entry points of the ROBO Interface library as C declarations (types as its
// Linux header gives them): the binding takes the type of each from here and
// the test fake defines them against the same lines, so a parameter that
// differs fails the fake's build instead of making every call through the
// binding a call of the wrong function type. Where the binding takes either of
// two export names, both are declared, with one type.
#pragma once

namespace ftlib {

using Handle = void*;
using Long = long;

}  // namespace ftlib

extern "C" {
ftlib::Long InitFtLib();
ftlib::Long CloseFtLib();
ftlib::Long InitFtUsbDeviceList();
unsigned GetAnzFtUsbDevice();
unsigned GetNumFtUsbDevice();
ftlib::Handle GetFtUsbDeviceHandle(unsigned char);
ftlib::Long OpenFtUsbDevice(ftlib::Handle);
ftlib::Long CloseFtDevice(ftlib::Handle);
ftlib::Long StartFtTransferArea(ftlib::Handle, void*);
ftlib::Long StopFtTransferArea(ftlib::Handle);
void* GetFtTransferAreaAddress(ftlib::Handle);
ftlib::Long SetDistanceSensorMode(ftlib::Handle, ftlib::Long, ftlib::Long, ftlib::Long, ftlib::Long, ftlib::Long,
                                  ftlib::Long, ftlib::Long);
ftlib::Long SetFtDistanceSensorMode(ftlib::Handle, ftlib::Long, ftlib::Long, ftlib::Long, ftlib::Long, ftlib::Long,
                                    ftlib::Long, ftlib::Long);
char* GetFtShortNameStrg(ftlib::Handle);
char* GetFtLongNameStrg(ftlib::Handle);
}
