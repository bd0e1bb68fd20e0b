// The entry points of the IO-Warrior library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type. Types as
// the library's Linux header gives them: handles are pointers, ULONG is unsigned long.
#pragma once

namespace iowkit {

using Handle = void*;
using Ulong = unsigned long;
using Bool = int;

}  // namespace iowkit

extern "C" {
iowkit::Handle IowKitOpenDevice();
void IowKitCloseDevice(iowkit::Handle);
iowkit::Ulong IowKitWrite(iowkit::Handle, iowkit::Ulong, char*, iowkit::Ulong);
iowkit::Ulong IowKitRead(iowkit::Handle, iowkit::Ulong, char*, iowkit::Ulong);
iowkit::Ulong IowKitReadNonBlocking(iowkit::Handle, iowkit::Ulong, char*, iowkit::Ulong);
iowkit::Ulong IowKitGetNumDevs();
iowkit::Handle IowKitGetDeviceHandle(iowkit::Ulong);
iowkit::Ulong IowKitGetProductId(iowkit::Handle);
iowkit::Bool IowKitSetTimeout(iowkit::Handle, iowkit::Ulong);
}
