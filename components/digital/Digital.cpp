/*
 * Ties the digital component types to the text names under which a class registry knows them. The
 * work runs in two stages: at start InstallDigitalClasses hands the address of
 * RegisterDigitalClasses to the group table, and the registrations happen later, when that
 * function is called with a registry. No state is kept here, so what gets registered depends on
 * nothing but this list. The order of the calls is the registration order that the header
 * promises.
 */
#include "components/digital/Digital.h"

#include "components/digital/BT_Clocks.h"
#include "components/digital/BT_Counters.h"
#include "components/digital/BT_Decoders.h"
#include "components/digital/BT_FlipFlops.h"
#include "components/digital/BT_Gates.h"
#include "components/digital/BT_I2C.h"
#include "components/digital/BT_Memory.h"
#include "components/digital/BT_Monoflops.h"
#include "components/digital/BT_Multiplexers.h"
#include "components/digital/BT_Registers.h"
#include "components/digital/BT_ShiftRegisters.h"
#include "core/Registration.h"

// The type and the string are independent: RegisterClass<TBTAnd>("TBTOr") would compile and put
// the wrong component behind a name. The strings are the stored names, so when a C++ type is
// renamed its string has to stay, or data written with the old name no longer finds its class.
void RegisterDigitalClasses(TClassRegistry& r) {
  r.RegisterClass<TBTInverter>("TBTInverter");
  r.RegisterClass<TBTAnd>("TBTAnd");
  r.RegisterClass<TBTOr>("TBTOr");
  r.RegisterClass<TBTNand>("TBTNand");
  r.RegisterClass<TBTNor>("TBTNor");
  r.RegisterClass<TBTExor>("TBTExor");
  r.RegisterClass<TBTTaktgeber>("TBTTaktgeber");
  r.RegisterClass<TBTHiTakt>("TBTHiTakt");
  r.RegisterClass<TBTTaktgeber_ES>("TBTTaktgeber_ES");
  r.RegisterClass<TBTVCO>("TBTVCO");

  r.RegisterClass<TBTMonoFlop>("TBTMonoFlop");
  r.RegisterClass<TBTMonoFlopDyn>("TBTMonoFlopDyn");
  r.RegisterClass<TBTOnOffDelay>("TBTOnOffDelay");
  r.RegisterClass<TBTVerzoegerung>("TBTVerzoegerung");

  r.RegisterClass<TBTRSFF>("TBTRSFF");
  r.RegisterClass<TBTRSFFZ>("TBTRSFFZ");
  r.RegisterClass<TBTRSFFF>("TBTRSFFF");
  r.RegisterClass<TBTJKFF>("TBTJKFF");
  r.RegisterClass<TBTDFFZ>("TBTDFFZ");
  r.RegisterClass<TBTDFFF>("TBTDFFF");
  r.RegisterClass<TBTMasse>("TBTMasse");
  r.RegisterClass<TBTVcc>("TBTVcc");
  r.RegisterClass<TBTPowerOnReset>("TBTPowerOnReset");
  // The I2C master.
  r.RegisterClass<TBT_I2C_Master>("TBT_I2C_Master");
  r.RegisterClass<TBTCNT4>("TBTCNT4");
  r.RegisterClass<TBTCNT8>("TBTCNT8");
  r.RegisterClass<TBTCNT16>("TBTCNT16");
  r.RegisterClass<TBTCNT4D>("TBTCNT4D");
  r.RegisterClass<TBTCNTL>("TBTCNTL");
  r.RegisterClass<TBTCNTL8>("TBTCNTL8");
  r.RegisterClass<TBTCNTL16>("TBTCNTL16");
  r.RegisterClass<TBTCNTLD>("TBTCNTLD");
  // Shift registers.
  r.RegisterClass<TBTSREG>("TBTSREG");
  r.RegisterClass<TBTSREG8>("TBTSREG8");
  r.RegisterClass<TBTSREG16>("TBTSREG16");
  r.RegisterClass<TBTSREGL>("TBTSREGL");
  r.RegisterClass<TBTSREGL8>("TBTSREGL8");
  r.RegisterClass<TBTSREGL16>("TBTSREGL16");
  // Multiplexers, demultiplexers, decoders and the bus driver.
  r.RegisterClass<TBTMUX2>("TBTMUX2");
  r.RegisterClass<TBTMUX4>("TBTMUX4");
  r.RegisterClass<TBTMUX8>("TBTMUX8");
  r.RegisterClass<TBTMUX16>("TBTMUX16");
  r.RegisterClass<TBTDMUX2>("TBTDMUX2");
  r.RegisterClass<TBTDMUX4>("TBTDMUX4");
  r.RegisterClass<TBTDMUX8>("TBTDMUX8");
  r.RegisterClass<TBTDMUX16>("TBTDMUX16");
  r.RegisterClass<TBTBCDDekoder>("TBTBCDDekoder");
  r.RegisterClass<TBTSeg7Decoder>("TBTSeg7Decoder");
  r.RegisterClass<TBTBustreiber>("TBTBustreiber");
  r.RegisterClass<TBTAdressdekoder>("TBTAdressdekoder");
  // Registers and latches.
  r.RegisterClass<TBTREG2>("TBTREG2");
  r.RegisterClass<TBTREG4>("TBTREG4");
  r.RegisterClass<TBTREG8>("TBTREG8");
  r.RegisterClass<TBTREG16>("TBTREG16");
  r.RegisterClass<TBTREG2_T>("TBTREG2_T");
  r.RegisterClass<TBTREG4_T>("TBTREG4_T");
  r.RegisterClass<TBTREG8_T>("TBTREG8_T");
  r.RegisterClass<TBTREG16_T>("TBTREG16_T");
  // Adders and comparators.
  r.RegisterClass<TBTADD2>("TBTADD2");
  r.RegisterClass<TBTADD4>("TBTADD4");
  r.RegisterClass<TBTADD8>("TBTADD8");
  r.RegisterClass<TBTVGL4>("TBTVGL4");
  r.RegisterClass<TBTVGL8>("TBTVGL8");
  // The memories.
  r.RegisterClass<TBTRAM>("TBTRAM");
  r.RegisterClass<TBTROM>("TBTROM");
}

// Passes the function's address without calling it, so the list above runs later, against
// whichever registry is then being filled. The call has to come before RegisterComponentClasses,
// which otherwise has no digital family to register.
void InstallDigitalClasses() { SetGroupRegistration(TClassGroup::Digital, &RegisterDigitalClasses); }
