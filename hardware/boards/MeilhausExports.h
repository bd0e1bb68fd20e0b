// The entry points of the Meilhaus board libraries as C declarations: the bindings take
// the type of each from here and the test fake (one source for every one of
// these libraries) defines them against the same lines, so a parameter that
// differs fails the fake's build instead of making every call through a
// binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace meboards {

using I = std::int32_t;

}  // namespace meboards

extern "C" {
// ME4000
meboards::I me4000AISingle(meboards::I, meboards::I, meboards::I, meboards::I, meboards::I, meboards::I, meboards::I,
                           std::uint16_t*);
meboards::I me4000AIDigitToVolt(std::uint16_t, meboards::I, double*);
meboards::I me4000AOVoltToDigit(double, std::uint16_t*);
meboards::I me4000AOSingle(meboards::I, meboards::I, meboards::I, meboards::I, meboards::I, std::uint16_t);
meboards::I me4000DIOConfig(meboards::I, meboards::I, meboards::I);
meboards::I me4000DIOGetByte(meboards::I, meboards::I, std::uint8_t*);
meboards::I me4000DIOSetByte(meboards::I, meboards::I, std::uint8_t);

// ME630
meboards::I _me630DIGetTTLByte(meboards::I, std::uint8_t*);
meboards::I _me630DIGetOptoByte(meboards::I, std::uint8_t*);
meboards::I _me630DIGetRelayWord(meboards::I, std::uint16_t*);
meboards::I _me630DOSetRelayWord(meboards::I, std::uint16_t);

// ME9x: the boards' calls share one type per kind, so that a driver picks them from one table.
meboards::I me94DisableInt(meboards::I);
meboards::I me96DisableInt(meboards::I);
meboards::I me94DIGetByte(meboards::I, meboards::I, std::uint8_t*);
meboards::I me96DIGetByte(meboards::I, meboards::I, std::uint8_t*);
meboards::I me95DOSetByte(meboards::I, meboards::I, std::uint8_t);
meboards::I me96DOSetByte(meboards::I, meboards::I, std::uint8_t);

// ME1400
meboards::I me1400DIOSetPortDirection(meboards::I, meboards::I, meboards::I);
meboards::I me1400DIGetByte(meboards::I, meboards::I, std::uint8_t*);
meboards::I me1400DOSetByte(meboards::I, meboards::I, std::uint8_t);

// ME8100
meboards::I me8100SetSinkSourceMode(meboards::I, meboards::I, meboards::I);
meboards::I me8100DIGetWord(meboards::I, meboards::I, meboards::I*);
meboards::I me8100DOSetWord(meboards::I, meboards::I, std::uint16_t);
meboards::I me8100DIOSetTristateON(meboards::I, meboards::I);
meboards::I me8100DIOSetTristateOFF(meboards::I, meboards::I);

// ME1000
meboards::I me1000DIOSetPortDirection(meboards::I, meboards::I, meboards::I);
meboards::I me1000DIGetLong(meboards::I, meboards::I, std::uint32_t*);
meboards::I me1000DOSetLong(meboards::I, meboards::I, std::uint32_t);

// The counters of ME1400, ME4000 and ME8100: one type for the three families,
// whose calls the counter driver picks by family.
meboards::I me1400CntWrite(meboards::I, meboards::I, meboards::I, std::uint16_t);
meboards::I me1400CntRead(meboards::I, meboards::I, std::uint32_t*);
meboards::I me1400CntInitSrc(meboards::I, meboards::I, meboards::I);
meboards::I me4000CntWrite(meboards::I, meboards::I, meboards::I, std::uint16_t);
meboards::I me4000CntRead(meboards::I, meboards::I, std::uint32_t*);
meboards::I me8100CntWrite(meboards::I, meboards::I, meboards::I, std::uint16_t);
meboards::I me8100CntRead(meboards::I, meboards::I, std::uint32_t*);
}
