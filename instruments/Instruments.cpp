/*
 * Lists the instrument component classes for the class registry under their names; nothing is
 * registered until the group registration, which is given the function here, calls it with a
 * registry at hand.
 */
#include "instruments/Instruments.h"

#include "core/Registration.h"
#include "instruments/BT_Analyser.h"
#include "instruments/BT_Graf.h"
#include "instruments/BT_Scope.h"
#include "instruments/BT_Stiftplotter.h"
#include "instruments/BT_XYSchreiber.h"
#include "platform/ClassRegistry.h"

void RegisterInstrumentClasses(TClassRegistry& r) {
  r.RegisterClass<TBTGraf>("TBTGraf");
  r.RegisterClass<TBTXY>("TBTXY");
  r.RegisterClass<TBT_Scope>("TBT_Scope");
  r.RegisterClass<TBTStiftplotter>("TBTStiftplotter");
  r.RegisterClass<TBT_Analyser>("TBT_Analyser");
}

void InstallInstrumentClasses() { SetGroupRegistration(TClassGroup::Instruments, &RegisterInstrumentClasses); }
