// The Universal Library of the PMD and RedLab modules: one binding for every
// driver on it. Every call takes the board number the vendor's configuration
// tool assigned first; results arrive through the addresses passed, the return
// codes are not examined.
#pragma once

#include <cstdint>

#include "hardware/boards/Cbw32Exports.h"
#include "hardware/boards/VendorLibraries.h"
#include "hardware/boards/VendorLibrary.h"

namespace cbw {

extern const TVendorEntry<decltype(::cbAIn)> AIn;
extern const TVendorEntry<decltype(::cbToEngUnits)> ToEngUnits;
extern const TVendorEntry<decltype(::cbFromEngUnits)> FromEngUnits;
extern const TVendorEntry<decltype(::cbAOut)> AOut;
extern const TVendorEntry<decltype(::cbDBitIn)> DBitIn;
extern const TVendorEntry<decltype(::cbDBitOut)> DBitOut;
extern const TVendorEntry<decltype(::cbDConfigBit)> DConfigBit;
extern const TVendorEntry<decltype(::cbDConfigPort)> DConfigPort;
extern const TVendorEntry<decltype(::cbDIn)> DIn;
extern const TVendorEntry<decltype(::cbDOut)> DOut;
extern const TVendorEntry<decltype(::cbCLoad32)> CLoad32;
extern const TVendorEntry<decltype(::cbCIn32)> CIn32;
extern const TVendorEntry<decltype(::cbSetConfig)> SetConfig;
extern const TVendorEntry<decltype(::cbTIn)> TIn;
extern const TVendorEntry<decltype(::cbVIn)> VIn;

// Digital port codes, directions and the auxiliary port of the single bits.
enum : Int { FirstPortA = 10, FirstPortB = 11, FirstPortCL = 12, FirstPortCH = 13 };
enum : Int { DigitalOut = 1, DigitalIn = 2, AuxPort = 1 };

inline bool Bound() { return Cbw32Binding().Loaded(); }

}  // namespace cbw
