// The Universal Library of the PMD and RedLab modules: one binding for every
// driver on it. Every call takes the board number the vendor's configuration
// tool assigned first; results arrive through the addresses passed, the return
// codes are not examined.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibraries.h"
#include "hardware/boards/VendorLibrary.h"

namespace cbw {

using Int = std::int32_t;
using Word = std::uint16_t;

extern const TVendorEntry<Int(Int, Int, Int, Word*)> AIn;
extern const TVendorEntry<Int(Int, Int, Word, float*)> ToEngUnits;
extern const TVendorEntry<Int(Int, Int, float, Word*)> FromEngUnits;
extern const TVendorEntry<Int(Int, Int, Int, Word)> AOut;
extern const TVendorEntry<Int(Int, Int, Int, Word*)> DBitIn;
extern const TVendorEntry<Int(Int, Int, Int, Word)> DBitOut;
extern const TVendorEntry<Int(Int, Int, Int, Int)> DConfigBit;
extern const TVendorEntry<Int(Int, Int, Int)> DConfigPort;
extern const TVendorEntry<Int(Int, Int, Word*)> DIn;
extern const TVendorEntry<Int(Int, Int, Word)> DOut;
extern const TVendorEntry<Int(Int, Int, std::uint32_t)> CLoad32;
extern const TVendorEntry<Int(Int, Int, std::uint32_t*)> CIn32;
extern const TVendorEntry<Int(Int, Int, Int, Int, Int)> SetConfig;
extern const TVendorEntry<Int(Int, Int, Int, float*, Int)> TIn;
extern const TVendorEntry<Int(Int, Int, Int, float*, Int)> VIn;

// Digital port codes, directions and the auxiliary port of the single bits.
enum : Int { FirstPortA = 10, FirstPortB = 11, FirstPortCL = 12, FirstPortCH = 13 };
enum : Int { DigitalOut = 1, DigitalIn = 2, AuxPort = 1 };

inline bool Bound() { return Cbw32Binding().Loaded(); }

}  // namespace cbw
