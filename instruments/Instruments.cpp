#include "instruments/Instruments.h"

#include "core/Registration.h"
#include "instruments/BT_Graf.h"
#include "instruments/FP_Graf.h"
#include "platform/ClassRegistry.h"

void RegisterInstrumentClasses(TClassRegistry& r) { r.RegisterClass<TBTGraf>("TBTGraf"); }

void InstallInstrumentClasses() {
  SetGroupRegistration(TClassGroup::Instruments, &RegisterInstrumentClasses);
  ClassRegistry().RegisterClass<TFPGraf>("TFPGraf");
}
