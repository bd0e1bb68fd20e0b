/*
 * Binds the vendor driver classes to the names they are registered under and hands that binding to
 * the class registration as the Vendor group. InstallVendorClasses is the entry point: it passes
 * RegisterVendorDrivers on as a callback and installs the vendor unloaders.
 */
#include "hardware/vendor/Vendor.h"

#include "core/Registration.h"
#include "hardware/vendor/IO_BMC.h"
#include "hardware/vendor/IO_CH341A.h"
#include "hardware/vendor/IO_ELV_BAT.h"
#include "hardware/vendor/IO_LabJack_U12.h"
#include "hardware/vendor/IO_LibadX.h"
#include "hardware/vendor/IO_Toradex_Oak_Sensors.h"
#include "hardware/vendor/IO_VoltcraftADUSB.h"
#include "hardware/vendor/VendorLibraries.h"

// Each name is a separate string literal, so renaming a C++ class does not change the name it is
// registered under. RegisterClass is instantiated for each type, so a new driver needs its header
// included above as well as a line here.
void RegisterVendorDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TCH341A>("TCH341A");
  registry.RegisterClass<TELV_BAT>("TELV_BAT");
  registry.RegisterClass<THID_OAK>("THID_OAK");
  registry.RegisterClass<TOak_OptoIn>("TOak_OptoIn");
  registry.RegisterClass<TOak_Relais>("TOak_Relais");
  registry.RegisterClass<TOak_Pressure>("TOak_Pressure");
  registry.RegisterClass<TOak_Feuchte>("TOak_Feuchte");
  registry.RegisterClass<TOak_Lux>("TOak_Lux");
  registry.RegisterClass<TOak_Distance>("TOak_Distance");
  registry.RegisterClass<TOak_Motion>("TOak_Motion");
  registry.RegisterClass<TOak_Tilt>("TOak_Tilt");
  registry.RegisterClass<TOak_Acc>("TOak_Acc");
  registry.RegisterClass<TOak_MagR>("TOak_MagR");
  registry.RegisterClass<TOak_420mA>("TOak_420mA");
  registry.RegisterClass<TOak_10V>("TOak_10V");
  registry.RegisterClass<TOak_DIO>("TOak_DIO");
  registry.RegisterClass<TBMCMEMPIO>("TBMCMEMPIO");
  registry.RegisterClass<TBMCUSBPIO>("TBMCUSBPIO");
  registry.RegisterClass<TBMC_PC20>("TBMC_PC20");
  registry.RegisterClass<TBMCMEMADFO>("TBMCMEMADFO");
  registry.RegisterClass<TBMC_AD25A>("TBMC_AD25A");
  registry.RegisterClass<TBMC_LIBADX>("TBMC_LIBADX");
  registry.RegisterClass<TAD16f>("TAD16f");
  registry.RegisterClass<TVoltcraft_AD_USB3>("TVoltcraft_AD_USB3");
  registry.RegisterClass<TVoltcraft_AD_USB4>("TVoltcraft_AD_USB4");
  registry.RegisterClass<TLabJack_U12>("TLabJack_U12");
  registry.RegisterClass<TBMCMEMADDA>("TBMCMEMADDA");
  registry.RegisterClass<TBMC_USB_AD12>("TBMC_USB_AD12");
}

// Only the function's address is passed here; the registry to fill reaches RegisterVendorDrivers
// as an argument when it is called.
void InstallVendorClasses() {
  SetGroupRegistration(TClassGroup::Vendor, RegisterVendorDrivers);
  InstallVendorUnloaders();
}
