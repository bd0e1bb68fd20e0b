#include "hardware/modules/Modules.h"

#include "core/Registration.h"
#include "hardware/modules/IO_CommandByte.h"
#include "hardware/modules/IO_ELVSerial.h"
#include "hardware/modules/IO_KernelDevice.h"

void RegisterModuleDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TSerRelais>("TSerRelais");
  registry.RegisterClass<TCompuLab>("TCompuLab");
  registry.RegisterClass<TCompulab_USB>("TCompulab_USB");
  registry.RegisterClass<TSios>("TSios");
  registry.RegisterClass<TELVInterface>("TELVInterface");
  registry.RegisterClass<TCSI7002>("TCSI7002");
  registry.RegisterClass<TIO88>("TIO88");
  registry.RegisterClass<TM232>("TM232");
  registry.RegisterClass<TSerai812_USB>("TSerai812_USB");
  registry.RegisterClass<THTronic_USB_Modul>("THTronic_USB_Modul");
}

void InstallModuleClasses() { SetGroupRegistration(TClassGroup::Modules, RegisterModuleDrivers); }
