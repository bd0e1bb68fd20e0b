#include "hardware/modules/Modules.h"

#include "core/Registration.h"
#include "hardware/modules/DLG_Sendra.h"
#include "hardware/modules/IO_Orvik.h"
#include "hardware/modules/IO_Sendra.h"

void RegisterModuleDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TNelmorFreq>("TNelmorFreq");
  registry.RegisterClass<TNelmor_Multi>("TNelmor_Multi");
  registry.RegisterClass<TNelmor_Incr>("TNelmor_Incr");
  registry.RegisterClass<TNelmor_SENDRA>("TNelmor_SENDRA");
}

void InstallModuleClasses() {
  SetGroupRegistration(TClassGroup::Modules, RegisterModuleDrivers);
  InstallSendraForm();
}
