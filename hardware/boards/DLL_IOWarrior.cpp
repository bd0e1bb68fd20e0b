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

const TVendorEntry<decltype(::IowKitOpenDevice)> OpenDevice(IowKitBinding(), "IowKitOpenDevice");
const TVendorEntry<decltype(::IowKitCloseDevice)> CloseDevice(IowKitBinding(), "IowKitCloseDevice");
const TVendorEntry<decltype(::IowKitWrite)> Write(IowKitBinding(), "IowKitWrite");
const TVendorEntry<decltype(::IowKitRead)> Read(IowKitBinding(), "IowKitRead");
const TVendorEntry<decltype(::IowKitReadNonBlocking)> ReadNonBlocking(IowKitBinding(), "IowKitReadNonBlocking");
const TVendorEntry<decltype(::IowKitGetNumDevs)> GetNumDevs(IowKitBinding(), "IowKitGetNumDevs");
const TVendorEntry<decltype(::IowKitGetDeviceHandle)> GetDeviceHandle(IowKitBinding(), "IowKitGetDeviceHandle");
const TVendorEntry<decltype(::IowKitGetProductId)> GetProductId(IowKitBinding(), "IowKitGetProductId");
const TVendorEntry<decltype(::IowKitSetTimeout)> SetTimeout(IowKitBinding(), "IowKitSetTimeout");

}  // namespace iowkit
