#include "instruments/Instruments.h"

#include "core/Registration.h"
#include "frontpanel/FrontPanel.h"
#include "instruments/BT_Graf.h"
#include "instruments/FP_Graf.h"
#include "platform/ClassRegistry.h"

void RegisterInstrumentClasses(TClassRegistry& r) { r.RegisterClass<TBTGraf>("TBTGraf"); }

namespace {
void RegisterInstrumentElements() { ClassRegistry().RegisterClass<TFPGraf>("TFPGraf"); }
}  // namespace

void InstallInstrumentClasses() {
  SetGroupRegistration(TClassGroup::Instruments, &RegisterInstrumentClasses);
  panel::AddElementClassRegistration(&RegisterInstrumentElements);
}
