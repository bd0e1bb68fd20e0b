#include "hardware/framework/Hardware.h"

#include "core/Registration.h"
#include "core/Services.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DLG_PinPort.h"
#include "hardware/framework/IO_NetAVR.h"
#include "hardware/framework/IO_NetRegistries.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/framework/IO_Ports.h"
#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_TCP.h"

void RegisterGenericDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TLPTInterface>("TLPTInterface");
  registry.RegisterClass<TTCP>("TTCP");
  registry.RegisterClass<TPureTCP>("TPureTCP");
  registry.RegisterClass<TwPort>("TwPort");
  registry.RegisterClass<TrPort>("TrPort");
  registry.RegisterClass<TrPort16>("TrPort16");
  registry.RegisterClass<TwPort16>("TwPort16");
  registry.RegisterClass<TNetAVRTCP>("TNetAVRTCP");
}

void THardwareClasses::ProgramStart() {
  TNT40& service = NT40();
  service.StopDriver();
  service.RemoveDriver();
  service.InstallDriver();
  service.StartDriver();
  CreatePinPortDlg();
  netlinks::CreateRegistries();
}

void THardwareClasses::ProgramClose() {
  netlinks::FreeRegistries();
  TNT40& service = NT40();
  service.StopDriver();
  service.RemoveDriver();
}

void THardwareClasses::ProgramEnd() {
  netlinks::FreeRegistries();
  FreePinPortDlg();
}

void THardwareClasses::CircuitStarted() { netlinks::ActivateServers(); }

void THardwareClasses::CircuitStopped() { netlinks::DeactivateAndClear(); }

void InstallHardwareClasses() {
  static THardwareClasses classes;
  hardware::Classes = &classes;
  SetGroupRegistration(TClassGroup::GenericDrivers, RegisterGenericDrivers);
  SetVendorUnload(TVendorUnload::Port, [] { UnloadPortLibrary(); });
}
