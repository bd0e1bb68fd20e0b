#include "hardware/boards/DLL_meIDS.h"

namespace meids {

namespace {
TVendorEntry<decltype(::meOpen)>& OpenEntry();
}  // namespace

TVendorBinding& Binding() {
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
TVendorEntry<decltype(::meOpen)>& OpenEntry() {
  static TVendorEntry<decltype(::meOpen)> e(Binding(), "meOpen");
  return e;
}
}  // namespace

const TVendorEntry<decltype(::meOpen)> Open(Binding(), "meOpen");
const TVendorEntry<decltype(::meQueryNumberDevices)> QueryNumberDevices(Binding(), "meQueryNumberDevices");
const TVendorEntry<decltype(::meQueryNameDevice)> QueryNameDevice(Binding(), "meQueryNameDevice");
const TVendorEntry<decltype(::meQueryNumberSubdevices)> QueryNumberSubdevices(Binding(), "meQueryNumberSubdevices");
const TVendorEntry<decltype(::meQuerySubdeviceType)> QuerySubdeviceType(Binding(), "meQuerySubdeviceType");
const TVendorEntry<decltype(::meQueryNumberChannels)> QueryNumberChannels(Binding(), "meQueryNumberChannels");
const TVendorEntry<decltype(::meQuerySubdeviceCaps)> QuerySubdeviceCaps(Binding(), "meQuerySubdeviceCaps");
const TVendorEntry<decltype(::meQueryNumberRanges)> QueryNumberRanges(Binding(), "meQueryNumberRanges");
const TVendorEntry<decltype(::meQueryRangeInfo)> QueryRangeInfo(Binding(), "meQueryRangeInfo");
const TVendorEntry<decltype(::meQueryInfoDevice)> QueryInfoDevice(Binding(), "meQueryInfoDevice");
const TVendorEntry<decltype(::meIOSingleConfig)> IOSingleConfig(Binding(), "meIOSingleConfig");
const TVendorEntry<decltype(::meIOSingle)> IOSingle(Binding(), "meIOSingle");
const TVendorEntry<decltype(::meIOResetSubdevice)> IOResetSubdevice(Binding(), "meIOResetSubdevice");
const TVendorEntry<decltype(::meUtilityPhysicalToDigital)> UtilityPhysicalToDigital(Binding(),
                                                                                    "meUtilityPhysicalToDigital");
const TVendorEntry<decltype(::meUtilityDigitalToPhysical)> UtilityDigitalToPhysical(Binding(),
                                                                                    "meUtilityDigitalToPhysical");

}  // namespace meids

bool LoadMeIDSLibrary() { return meids::Binding().Load(); }
