/*
 * Holds the export names of the IO-Warrior library and the typed entries through which its
 * functions are called. The binding is not built here: each entry is attached to the one that
 * IowKitBinding returns. Loading is likewise left to that binding, so this code has no loader of
 * its own.
 */
#include "hardware/boards/DLL_IOWarrior.h"

#include "hardware/boards/VendorLibraries.h"

namespace iowkit {

// Returns a reference to a list that is built on the first call and kept until the program ends,
// so it can be used while other static objects are still being initialised and callers need not
// copy it.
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

// The namespace takes the place of the export's prefix: iowkit::Write stands for IowKitWrite. An
// entry added here needs its export name in EntryNames as well, and its extern declaration in the
// header.
const KORVIX_VENDOR_ENTRY(OpenDevice, IowKitBinding(), IowKitOpenDevice);
const KORVIX_VENDOR_ENTRY(CloseDevice, IowKitBinding(), IowKitCloseDevice);
const KORVIX_VENDOR_ENTRY(Write, IowKitBinding(), IowKitWrite);
const KORVIX_VENDOR_ENTRY(Read, IowKitBinding(), IowKitRead);
const KORVIX_VENDOR_ENTRY(ReadNonBlocking, IowKitBinding(), IowKitReadNonBlocking);
const KORVIX_VENDOR_ENTRY(GetNumDevs, IowKitBinding(), IowKitGetNumDevs);
const KORVIX_VENDOR_ENTRY(GetDeviceHandle, IowKitBinding(), IowKitGetDeviceHandle);
const KORVIX_VENDOR_ENTRY(GetProductId, IowKitBinding(), IowKitGetProductId);
const KORVIX_VENDOR_ENTRY(SetTimeout, IowKitBinding(), IowKitSetTimeout);

}  // namespace iowkit
