// The Meilhaus board libraries: ME4000, ME630, ME9x_32, ME1400, ME8100 and
// ME1000, each one binding for its drivers, and the counter entry points of
// ME1400, ME4000 and ME8100 in three bindings of their own, chosen by board
// family. Every call passes the board number first; no result is examined.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace me4000 {
using I = std::int32_t;
extern const TVendorEntry<I(I, I, I, I, I, I, I, std::uint16_t*)> AISingle;
extern const TVendorEntry<I(std::uint16_t, I, double*)> AIDigitToVolt;
extern const TVendorEntry<I(double, std::uint16_t*)> AOVoltToDigit;
extern const TVendorEntry<I(I, I, I, I, I, std::uint16_t)> AOSingle;
extern const TVendorEntry<I(I, I, I)> DIOConfig;
extern const TVendorEntry<I(I, I, std::uint8_t*)> DIOGetByte;
extern const TVendorEntry<I(I, I, std::uint8_t)> DIOSetByte;
}  // namespace me4000

namespace me630 {
using I = std::int32_t;
extern const TVendorEntry<I(I, std::uint8_t*)> DIGetTTLByte;
extern const TVendorEntry<I(I, std::uint8_t*)> DIGetOptoByte;
extern const TVendorEntry<I(I, std::uint16_t*)> DIGetRelayWord;
extern const TVendorEntry<I(I, std::uint16_t)> DOSetRelayWord;
}  // namespace me630

namespace me9x {
using I = std::int32_t;
extern const TVendorEntry<I(I)> Me94DisableInt;
extern const TVendorEntry<I(I)> Me96DisableInt;
extern const TVendorEntry<I(I, I, std::uint8_t*)> Me94DIGetByte;
extern const TVendorEntry<I(I, I, std::uint8_t*)> Me96DIGetByte;
extern const TVendorEntry<I(I, I, std::uint8_t)> Me95DOSetByte;
extern const TVendorEntry<I(I, I, std::uint8_t)> Me96DOSetByte;
}  // namespace me9x

namespace me1400 {
using I = std::int32_t;
extern const TVendorEntry<I(I, I, I)> DIOSetPortDirection;
extern const TVendorEntry<I(I, I, std::uint8_t*)> DIGetByte;
extern const TVendorEntry<I(I, I, std::uint8_t)> DOSetByte;
}  // namespace me1400

namespace me8100 {
using I = std::int32_t;
extern const TVendorEntry<I(I, I, I)> SetSinkSourceMode;
extern const TVendorEntry<I(I, I, I*)> DIGetWord;
extern const TVendorEntry<I(I, I, std::uint16_t)> DOSetWord;
extern const TVendorEntry<I(I, I)> DIOSetTristateON;
extern const TVendorEntry<I(I, I)> DIOSetTristateOFF;
}  // namespace me8100

namespace me1000 {
using I = std::int32_t;
TVendorBinding& Binding();
extern const TVendorEntry<I(I, I, I)> DIOSetPortDirection;
extern const TVendorEntry<I(I, I, std::uint32_t*)> DIGetLong;
extern const TVendorEntry<I(I, I, std::uint32_t)> DOSetLong;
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
