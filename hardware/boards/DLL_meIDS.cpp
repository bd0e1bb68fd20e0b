/*
 * Ties the functions of meIDSmain.dll to typed entries over one shared binding, and has meOpen
 * called as part of loading. The binding's options carry an OnLoad hook that reaches meOpen
 * through OpenEntry, while OpenEntry itself needs the binding. That circle works because the hook
 * only runs later, when the binding already exists. LoadMeIDSLibrary starts the sequence.
 */
#include "hardware/boards/DLL_meIDS.h"

namespace meids {

namespace {
// Declared ahead because the hook in Binding uses it, while its definition needs Binding in turn.
// Both unnamed blocks are the same namespace, so the later definition matches this declaration.
TVendorEntry<decltype(::meOpen)>& OpenEntry();
}  // namespace

TVendorBinding& Binding() {
  // OpenEntry must stay inside the lambda. Evaluated while b is being built, it would call Binding
  // again and re-enter the initialisation of the same static, which is undefined behaviour. The 0
  // is the argument for meOpen, the -1 belongs to Call, and the result is dropped, so a failed
  // open does not show here.
  static TVendorBinding b(TVendorLibraryOptions("meIDSmain.dll").OnLoad([] { OpenEntry().Call(-1, 0); }),
                          {"meOpen",
                           "meClose",
                           "meLockDriver",
                           "meLockDevice",
                           "meLockSubdevice",
                           "meErrorGetMessage",
                           "meErrorGetLastMessage",
                           "meErrorSetDefaultProc",
                           "meErrorSetUserProc",
                           "meIOIrqStart",
                           "meIOIrqStop",
                           "meIOIrgWait",
                           "meIOIrqSetCallback",
                           "meIOResetDevice",
                           "meIOResetSubdevice",
                           "meIOSingleConfig",
                           "meIOSingle",
                           "meIOStreamConfig",
                           "meIOStreamNewValues",
                           "meIOStreamRead",
                           "meIOStreamWrite",
                           "meIOStreamStart",
                           "meIOStreamStop",
                           "meIOStreamStatus",
                           "meIOStreamSetCallbacks",
                           "meIOStreamTimeToTicks",
                           "meIOStreamFrequencyToTicks",
                           "meQueryDescriptionDevice",
                           "meQueryInfoDevice",
                           "meQueryNameDevice",
                           "meQueryNameDeviceDriver",
                           "meQueryNumberDevices",
                           "meQueryNumberSubdevices",
                           "meQueryNumberChannels",
                           "meQueryNumberRanges",
                           "meQueryRangeByMinMax",
                           "meQueryRangeInfo",
                           "meQuerySubdeviceByType",
                           "meQuerySubdeviceType",
                           "meQuerySubdeviceCaps",
                           "meQuerySubdeviceCapsArgs",
                           "meQueryVersionLibrary",
                           "meQueryVersionDriver",
                           "meQueryVersionDeviceDriver",
                           "meUtilityExtractValues",
                           "meUtilityDigitalToPhysical",
                           "meUtilityDigitalToPhysicalV",
                           "meUtilityPhysicalToDigital",
                           "meUtilityPWMStart",
                           "meUtilityPWMStop"});
  return b;
}

namespace {
// A local static is ready at its first use, so the hook does not depend on whether the
// namespace-scope entries below have been initialised yet.
TVendorEntry<decltype(::meOpen)>& OpenEntry() {
  static KORVIX_VENDOR_ENTRY(e, Binding(), meOpen);
  return e;
}
}  // namespace

// A second entry for meOpen, over the same binding as the one in OpenEntry. The hook has its own,
// so this one is for callers outside.
const KORVIX_VENDOR_ENTRY(Open, Binding(), meOpen);
const KORVIX_VENDOR_ENTRY(QueryNumberDevices, Binding(), meQueryNumberDevices);
const KORVIX_VENDOR_ENTRY(QueryNameDevice, Binding(), meQueryNameDevice);
const KORVIX_VENDOR_ENTRY(QueryNumberSubdevices, Binding(), meQueryNumberSubdevices);
const KORVIX_VENDOR_ENTRY(QuerySubdeviceType, Binding(), meQuerySubdeviceType);
const KORVIX_VENDOR_ENTRY(QueryNumberChannels, Binding(), meQueryNumberChannels);
const KORVIX_VENDOR_ENTRY(QuerySubdeviceCaps, Binding(), meQuerySubdeviceCaps);
const KORVIX_VENDOR_ENTRY(QueryNumberRanges, Binding(), meQueryNumberRanges);
const KORVIX_VENDOR_ENTRY(QueryRangeInfo, Binding(), meQueryRangeInfo);
const KORVIX_VENDOR_ENTRY(QueryInfoDevice, Binding(), meQueryInfoDevice);
const KORVIX_VENDOR_ENTRY(IOSingleConfig, Binding(), meIOSingleConfig);
const KORVIX_VENDOR_ENTRY(IOSingle, Binding(), meIOSingle);
const KORVIX_VENDOR_ENTRY(IOResetSubdevice, Binding(), meIOResetSubdevice);
// The two conversions run in opposite directions, and their names differ only in word order.
const KORVIX_VENDOR_ENTRY(UtilityPhysicalToDigital, Binding(), meUtilityPhysicalToDigital);
const KORVIX_VENDOR_ENTRY(UtilityDigitalToPhysical, Binding(), meUtilityDigitalToPhysical);

}  // namespace meids

// Besides loading the DLL, this is the way to the meOpen call in the OnLoad hook. The answer is
// the binding's.
bool LoadMeIDSLibrary() { return meids::Binding().Load(); }
