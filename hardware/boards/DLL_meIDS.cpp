#include "hardware/boards/DLL_meIDS.h"

namespace meids {

namespace {
TVendorEntry<I(I)>& OpenEntry();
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
TVendorEntry<I(I)>& OpenEntry() {
  static TVendorEntry<I(I)> e(Binding(), "meOpen");
  return e;
}
}  // namespace

const TVendorEntry<I(I)> Open(Binding(), "meOpen");
const TVendorEntry<I(I*)> QueryNumberDevices(Binding(), "meQueryNumberDevices");
const TVendorEntry<I(I, char*, I, I)> QueryNameDevice(Binding(), "meQueryNameDevice");
const TVendorEntry<I(I, I*)> QueryNumberSubdevices(Binding(), "meQueryNumberSubdevices");
const TVendorEntry<I(I, I, I*, I*)> QuerySubdeviceType(Binding(), "meQuerySubdeviceType");
const TVendorEntry<I(I, I, I*)> QueryNumberChannels(Binding(), "meQueryNumberChannels");
const TVendorEntry<I(I, I, I*)> QuerySubdeviceCaps(Binding(), "meQuerySubdeviceCaps");
const TVendorEntry<I(I, I, I, I*)> QueryNumberRanges(Binding(), "meQueryNumberRanges");
const TVendorEntry<I(I, I, I, I*, double*, double*, I*)> QueryRangeInfo(Binding(), "meQueryRangeInfo");
const TVendorEntry<I(I, I*, I*, I*, I*, I*, I*, I*, I*)> QueryInfoDevice(Binding(), "meQueryInfoDevice");
const TVendorEntry<I(I, I, I, I, I, I, I, I, I)> IOSingleConfig(Binding(), "meIOSingleConfig");
const TVendorEntry<I(TSingle*, I, I)> IOSingle(Binding(), "meIOSingle");
const TVendorEntry<I(I, I, I)> IOResetSubdevice(Binding(), "meIOResetSubdevice");
const TVendorEntry<I(double, double, I, double, I*)> UtilityPhysicalToDigital(Binding(), "meUtilityPhysicalToDigital");
const TVendorEntry<I(double, double, I, I, I, double, double*)> UtilityDigitalToPhysical(Binding(),
                                                                                         "meUtilityDigitalToPhysical");

}  // namespace meids

bool LoadMeIDSLibrary() { return meids::Binding().Load(); }
