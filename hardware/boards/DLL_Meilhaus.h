// The Meilhaus board libraries: ME4000, ME630, ME9x_32, ME1400, ME8100 and
// ME1000, each one binding for its drivers, and the counter entry points of
// ME1400, ME4000 and ME8100 in three bindings of their own, chosen by board
// family. Every call passes the board number first; no result is examined.
#pragma once

#include <cstdint>

#include "hardware/boards/MeilhausExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace me4000 {
using I = std::int32_t;
extern const TVendorEntry<decltype(::me4000AISingle)> AISingle;
extern const TVendorEntry<decltype(::me4000AIDigitToVolt)> AIDigitToVolt;
extern const TVendorEntry<decltype(::me4000AOVoltToDigit)> AOVoltToDigit;
extern const TVendorEntry<decltype(::me4000AOSingle)> AOSingle;
extern const TVendorEntry<decltype(::me4000DIOConfig)> DIOConfig;
extern const TVendorEntry<decltype(::me4000DIOGetByte)> DIOGetByte;
extern const TVendorEntry<decltype(::me4000DIOSetByte)> DIOSetByte;
}  // namespace me4000

namespace me630 {
using I = std::int32_t;
extern const TVendorEntry<decltype(::_me630DIGetTTLByte)> DIGetTTLByte;
extern const TVendorEntry<decltype(::_me630DIGetOptoByte)> DIGetOptoByte;
extern const TVendorEntry<decltype(::_me630DIGetRelayWord)> DIGetRelayWord;
extern const TVendorEntry<decltype(::_me630DOSetRelayWord)> DOSetRelayWord;
}  // namespace me630

namespace me9x {
using I = std::int32_t;
extern const TVendorEntry<decltype(::me94DisableInt)> Me94DisableInt;
extern const TVendorEntry<decltype(::me96DisableInt)> Me96DisableInt;
extern const TVendorEntry<decltype(::me94DIGetByte)> Me94DIGetByte;
extern const TVendorEntry<decltype(::me96DIGetByte)> Me96DIGetByte;
extern const TVendorEntry<decltype(::me95DOSetByte)> Me95DOSetByte;
extern const TVendorEntry<decltype(::me96DOSetByte)> Me96DOSetByte;
}  // namespace me9x

namespace me1400 {
using I = std::int32_t;
extern const TVendorEntry<decltype(::me1400DIOSetPortDirection)> DIOSetPortDirection;
extern const TVendorEntry<decltype(::me1400DIGetByte)> DIGetByte;
extern const TVendorEntry<decltype(::me1400DOSetByte)> DOSetByte;
}  // namespace me1400

namespace me8100 {
using I = std::int32_t;
extern const TVendorEntry<decltype(::me8100SetSinkSourceMode)> SetSinkSourceMode;
extern const TVendorEntry<decltype(::me8100DIGetWord)> DIGetWord;
extern const TVendorEntry<decltype(::me8100DOSetWord)> DOSetWord;
extern const TVendorEntry<decltype(::me8100DIOSetTristateON)> DIOSetTristateON;
extern const TVendorEntry<decltype(::me8100DIOSetTristateOFF)> DIOSetTristateOFF;
}  // namespace me8100

namespace me1000 {
using I = std::int32_t;
TVendorBinding& Binding();
extern const TVendorEntry<decltype(::me1000DIOSetPortDirection)> DIOSetPortDirection;
extern const TVendorEntry<decltype(::me1000DIGetLong)> DIGetLong;
extern const TVendorEntry<decltype(::me1000DOSetLong)> DOSetLong;
}  // namespace me1000

// ME1000.dll has no unloader: it stays until the program ends.
bool LoadME1000Library();

namespace mecounter {
using I = std::int32_t;
// Board families, the index of the counter bindings.
enum : int { ME1400 = 0, ME4600 = 1, ME8100 = 2, FamilyCount = 3 };
// The binding of a family; nullptr for an index outside 0..2.
TVendorBinding* Binding(int family);
// The family's counter calls (the clock source only for ME-1400).
I CntWrite(int family, I board, I counter, I mode, std::uint16_t value);
I CntRead(int family, I board, I counter, std::uint32_t* count);
I CntInitSrc(I board, I counter, I source);
}  // namespace mecounter

// Binds the counter entry points of one family's library; false for a family
// outside 0..2 or a library that is missing.
bool LoadMECounterLibraries(int family);
