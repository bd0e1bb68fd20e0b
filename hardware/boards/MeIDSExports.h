// The entry points of the Meilhaus IDS driver system library as C declarations: the
// binding takes the type of each from here and the test fake defines them
// against the same lines, so a parameter that differs fails the fake's build
// instead of making every call through the binding a call of the wrong
// function type.
#pragma once

#include <cstdint>

namespace meids {

using I = std::int32_t;

// One I/O request of meIOSingle.
struct TSingle {
  I Device, Subdevice, Channel, Dir, Value, TimeOut, Flags, Errno;
};

}  // namespace meids

extern "C" {
meids::I meOpen(meids::I);
meids::I meQueryNumberDevices(meids::I*);
meids::I meQueryNameDevice(meids::I, char*, meids::I, meids::I);
meids::I meQueryNumberSubdevices(meids::I, meids::I*);
meids::I meQuerySubdeviceType(meids::I, meids::I, meids::I*, meids::I*);
meids::I meQueryNumberChannels(meids::I, meids::I, meids::I*);
meids::I meQuerySubdeviceCaps(meids::I, meids::I, meids::I*);
meids::I meQueryNumberRanges(meids::I, meids::I, meids::I, meids::I*);
meids::I meQueryRangeInfo(meids::I, meids::I, meids::I, meids::I*, double*, double*, meids::I*);
meids::I meQueryInfoDevice(meids::I, meids::I*, meids::I*, meids::I*, meids::I*, meids::I*, meids::I*, meids::I*,
                           meids::I*);
meids::I meIOSingleConfig(meids::I, meids::I, meids::I, meids::I, meids::I, meids::I, meids::I, meids::I, meids::I);
meids::I meIOSingle(meids::TSingle*, meids::I, meids::I);
meids::I meIOResetSubdevice(meids::I, meids::I, meids::I);
meids::I meUtilityPhysicalToDigital(double, double, meids::I, double, meids::I*);
meids::I meUtilityDigitalToPhysical(double, double, meids::I, meids::I, meids::I, double, double*);
}
