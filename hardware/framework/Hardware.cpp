#include "hardware/framework/Hardware.h"

#include "core/Registration.h"
#include "core/Services.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DLG_PinPort.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/framework/IO_Ports.h"

void RegisterGenericDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TLPTInterface>("TLPTInterface");
  registry.RegisterClass<TwPort>("TwPort");
  registry.RegisterClass<TrPort>("TrPort");
  registry.RegisterClass<TrPort16>("TrPort16");
  registry.RegisterClass<TwPort16>("TwPort16");
}

void THardwareClasses::ProgramStart() {
  TNT40& service = NT40();
  service.StopDriver();
  service.RemoveDriver();
  service.InstallDriver();
  service.StartDriver();
  CreatePinPortDlg();
}

void THardwareClasses::ProgramClose() {
  TNT40& service = NT40();
  service.StopDriver();
  service.RemoveDriver();
}

void THardwareClasses::ProgramEnd() { FreePinPortDlg(); }

void InstallHardwareClasses() {
  static THardwareClasses classes;
  hardware::Classes = &classes;
  SetGroupRegistration(TClassGroup::GenericDrivers, RegisterGenericDrivers);
  SetVendorUnload(TVendorUnload::Port, [] { UnloadPortLibrary(); });
}
