#include "hardware/modules/Modules.h"

#include "core/Registration.h"

void RegisterModuleDrivers(TClassRegistry& registry) {
  (void)registry;
}

void InstallModuleClasses() { SetGroupRegistration(TClassGroup::Modules, RegisterModuleDrivers); }
