#include "hardware/boards/DLL_IOWarrior.h"

#include "hardware/boards/VendorLibraries.h"

namespace iowkit {

const std::vector<TVendorEntryName>& EntryNames() {
  static const std::vector<TVendorEntryName> names{"IowKitOpenDevice",
                                                   "IowKitCloseDevice",
                                                   "IowKitWrite",
                                                   "IowKitRead",
                                                   "IowKitReadNonBlocking",
                                                   "IowKitReadImmediate",
                                                   "IowKitGetNumDevs",
                                                   "IowKitGetDeviceHandle",
                                                   "IowKitSetLegacyOpenMode",
                                                   "IowKitGetProductId",
                                                   "IowKitGetRevision",
                                                   "IowKitGetThreadHandle",
                                                   "IowKitGetSerialNumber",
                                                   "IowKitSetTimeout",
                                                   "IowKitSetWriteTimeout",
                                                   "IowKitCancelIo",
                                                   "IowKitVersion"};
  return names;
}

const TVendorEntry<Handle()> OpenDevice(IowKitBinding(), "IowKitOpenDevice");
const TVendorEntry<void(Handle)> CloseDevice(IowKitBinding(), "IowKitCloseDevice");
const TVendorEntry<Ulong(Handle, Ulong, char*, Ulong)> Write(IowKitBinding(), "IowKitWrite");
const TVendorEntry<Ulong(Handle, Ulong, char*, Ulong)> Read(IowKitBinding(), "IowKitRead");
const TVendorEntry<Ulong(Handle, Ulong, char*, Ulong)> ReadNonBlocking(IowKitBinding(), "IowKitReadNonBlocking");
const TVendorEntry<Ulong()> GetNumDevs(IowKitBinding(), "IowKitGetNumDevs");
const TVendorEntry<Handle(Ulong)> GetDeviceHandle(IowKitBinding(), "IowKitGetDeviceHandle");
const TVendorEntry<Ulong(Handle)> GetProductId(IowKitBinding(), "IowKitGetProductId");
const TVendorEntry<Bool(Handle, Ulong)> SetTimeout(IowKitBinding(), "IowKitSetTimeout");

}  // namespace iowkit
