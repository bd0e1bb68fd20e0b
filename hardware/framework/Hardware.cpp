#include "hardware/framework/Hardware.h"

#include "core/Registration.h"
#include "core/Services.h"
#include "hardware/framework/BT_Hardware.h"
#include "hardware/framework/DLG_Byte.h"
#include "hardware/framework/DLG_PinPort.h"
#include "hardware/framework/IO_Com.h"
#include "hardware/framework/IO_Com_D.h"
#include "hardware/framework/IO_NetAVR.h"
#include "hardware/framework/IO_NetRegistries.h"
#include "hardware/framework/IO_PortAccess.h"
#include "hardware/framework/IO_Ports.h"
#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_TCP.h"
#include "hardware/framework/IO_srial.h"

void RegisterGenericDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TLPTInterface>("TLPTInterface");
  registry.RegisterClass<TTCP>("TTCP");
  registry.RegisterClass<TPureTCP>("TPureTCP");
  registry.RegisterClass<TCOM_D>("TCOM_D");
  registry.RegisterClass<TwPort>("TwPort");
  registry.RegisterClass<TrPort>("TrPort");
  registry.RegisterClass<TrPort16>("TrPort16");
  registry.RegisterClass<TwPort16>("TwPort16");
  registry.RegisterClass<TComByteSenden>("TComByteSenden");
  registry.RegisterClass<TComBytefolgeSenden>("TComBytefolgeSenden");
  registry.RegisterClass<TComZahlSenden>("TComZahlSenden");
  registry.RegisterClass<TComStringSenden>("TComStringSenden");
  registry.RegisterClass<TComStringEmpfangen>("TComStringEmpfangen");
  registry.RegisterClass<TComByteEmpfangen>("TComByteEmpfangen");
  registry.RegisterClass<TComZahlEmpfangen>("TComZahlEmpfangen");
  registry.RegisterClass<TComControl>("TComControl");
  registry.RegisterClass<TNetAVRTCP>("TNetAVRTCP");
}

void THardwareClasses::ProgramStart() {
  TNT40& service = NT40();
  service.StopDriver();
  service.RemoveDriver();
  service.InstallDriver();
  service.StartDriver();
  ClearComPortTable();
  CreatePinPortDlg();
  ByteDlg();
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
  // Every port object left closes its port with the program.
  ClearComPortTable();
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
