#include "hardware/vendor/Vendor.h"

#include "core/Registration.h"
#include "hardware/vendor/IO_CH341A.h"
#include "hardware/vendor/IO_DEDITEC.h"
#include "hardware/vendor/IO_ELV_BAT.h"
#include "hardware/vendor/IO_ETDL.h"
#include "hardware/vendor/IO_Quancom.h"
#include "hardware/vendor/IO_Toradex_Oak_Sensors.h"
#include "hardware/vendor/IO_Wasco.h"
#include "hardware/vendor/VendorLibraries.h"

void RegisterVendorDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TQuancom_USBREL8>("TQuancom_USBREL8");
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
  registry.RegisterClass<TWasco>("TWasco");
  registry.RegisterClass<TQuancom_ReadDI>("TQuancom_ReadDI");
  registry.RegisterClass<TQuancom_WriteDO>("TQuancom_WriteDO");
  registry.RegisterClass<TDEDITEC_ReadDI>("TDEDITEC_ReadDI");
  registry.RegisterClass<TDEDITEC_WriteDO>("TDEDITEC_WriteDO");
  registry.RegisterClass<TDEDITEC_Timeout>("TDEDITEC_Timeout");
  registry.RegisterClass<TQuancom_WriteDA>("TQuancom_WriteDA");
  registry.RegisterClass<TQuancom_ReadAD>("TQuancom_ReadAD");
  registry.RegisterClass<TDEDITEC_WriteDA>("TDEDITEC_WriteDA");
  registry.RegisterClass<TDEDITEC_ReadAD>("TDEDITEC_ReadAD");
  registry.RegisterClass<TETDL_ReadDI>("TETDL_ReadDI");
  registry.RegisterClass<TETDL_WriteDO>("TETDL_WriteDO");
  registry.RegisterClass<TETDL_ReadAI>("TETDL_ReadAI");
}

void InstallVendorClasses() {
  SetGroupRegistration(TClassGroup::Vendor, RegisterVendorDrivers);
  InstallVendorUnloaders();
}
