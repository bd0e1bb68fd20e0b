#include "hardware/modules/Modules.h"

#include "core/Registration.h"
#include "hardware/modules/IO_MakerUSB.h"

void RegisterModuleDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TNelmorRelais>("TNelmorRelais");
  registry.RegisterClass<TNelmor_Brask>("TNelmor_Brask");
  registry.RegisterClass<TPARVO9>("TPARVO9");
  registry.RegisterClass<TNelmor_DAC>("TNelmor_DAC");
  registry.RegisterClass<TNelmor_ADC>("TNelmor_ADC");
  registry.RegisterClass<TNelmor_ADC_PT100>("TNelmor_ADC_PT100");
}

void InstallModuleClasses() { SetGroupRegistration(TClassGroup::Modules, RegisterModuleDrivers); }
