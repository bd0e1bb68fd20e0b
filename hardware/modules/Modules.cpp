#include "hardware/modules/Modules.h"

#include "core/Registration.h"
#include "hardware/modules/IO_ELVCards.h"
#include "hardware/modules/IO_KolterCards.h"
#include "hardware/modules/IO_PortCards.h"

void RegisterModuleDrivers(TClassRegistry& registry) {
  (void)registry;
  registry.RegisterClass<T8255Interface>("T8255Interface");
  registry.RegisterClass<TPIO32>("TPIO32");
  registry.RegisterClass<TADA8>("TADA8");
  registry.RegisterClass<TADA162>("TADA162");
  registry.RegisterClass<TAD12LC>("TAD12LC");
  registry.RegisterClass<TOpto3>("TOpto3");
  registry.RegisterClass<TDAC4>("TDAC4");
  registry.RegisterClass<TADGVT>("TADGVT");
  registry.RegisterClass<TPCIAnalogkarte>("TPCIAnalogkarte");
  registry.RegisterClass<TPCIDigitalkarte>("TPCIDigitalkarte");
  registry.RegisterClass<TCounter1>("TCounter1");
  registry.RegisterClass<TDAC416>("TDAC416");
}

void InstallModuleClasses() { SetGroupRegistration(TClassGroup::Modules, RegisterModuleDrivers); }
