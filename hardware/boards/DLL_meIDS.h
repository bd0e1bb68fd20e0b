// The Meilhaus IDS driver system library: the query, single-value I/O and
// conversion calls of the generic IDS driver, the library's named constants,
// and the loader, which opens the driver system once after its lookups.
#pragma once

#include <cstdint>

#include "hardware/boards/MeIDSExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace meids {

// The library's constants the driver passes and reads.
namespace k {
constexpr I SubtypeAO = 0x00180001, SubtypeAI = 0x00180002, SubtypeDIO = 0x00180003, SubtypeDO = 0x00180004,
            SubtypeDI = 0x00180005, SubtypeCounter = 0x00180006, SubtypeIrq = 0x00180007;
constexpr I Counter8254 = 0x00190003;
constexpr I BusPCI = 0x001A0001, BusUSB = 0x001A0002;
constexpr I UnitVolt = 0x00170001, UnitAmpere = 0x00170002, UnitAny = 0x00170003;
constexpr I RefAIGround = 0x00050001, RefAIDifferential = 0x00050002, RefAOGround = 0x00060001;
constexpr I ClockPrevious = 0x00040001, Clock1MHz = 0x00040002, Clock10MHz = 0x00040003, ClockExternal = 0x00040004;
constexpr I TrigChannelDefault = 0x00070001, TrigTypeSoftware = 0x00080001;
constexpr I DigitalInput = 0x000D0001, DigitalOutput = 0x000D0002, DriverHighImpedance = 0x000D0003,
            DriverSink = 0x000D0004, DriverSource = 0x000D0005;
constexpr I CounterMode0 = 0x000E0001;
constexpr I DirInput = 0x000F0001, DirOutput = 0x000F0002;
// Capability bits: digital direction per bit, byte, word, 32-bit word; sink/source selectable.
constexpr I CapsBit = 1, CapsByte = 2, CapsWord = 4, CapsDword = 8, CapsSinkSource = 0x10;
}  // namespace k

TVendorBinding& Binding();

extern const TVendorEntry<decltype(::meOpen)> Open;
extern const TVendorEntry<decltype(::meQueryNumberDevices)> QueryNumberDevices;
extern const TVendorEntry<decltype(::meQueryNameDevice)> QueryNameDevice;
extern const TVendorEntry<decltype(::meQueryNumberSubdevices)> QueryNumberSubdevices;
extern const TVendorEntry<decltype(::meQuerySubdeviceType)> QuerySubdeviceType;
extern const TVendorEntry<decltype(::meQueryNumberChannels)> QueryNumberChannels;
extern const TVendorEntry<decltype(::meQuerySubdeviceCaps)> QuerySubdeviceCaps;
extern const TVendorEntry<decltype(::meQueryNumberRanges)> QueryNumberRanges;
extern const TVendorEntry<decltype(::meQueryRangeInfo)> QueryRangeInfo;
extern const TVendorEntry<decltype(::meQueryInfoDevice)> QueryInfoDevice;
extern const TVendorEntry<decltype(::meIOSingleConfig)> IOSingleConfig;
extern const TVendorEntry<decltype(::meIOSingle)> IOSingle;
extern const TVendorEntry<decltype(::meIOResetSubdevice)> IOResetSubdevice;
extern const TVendorEntry<decltype(::meUtilityPhysicalToDigital)> UtilityPhysicalToDigital;
extern const TVendorEntry<decltype(::meUtilityDigitalToPhysical)> UtilityDigitalToPhysical;

}  // namespace meids

// The loader (no unloader): true once meIDSmain.dll is bound.
bool LoadMeIDSLibrary();
