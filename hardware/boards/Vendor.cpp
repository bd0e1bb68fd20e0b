/*
 * Ties the vendor board drivers to the class registry under fixed text names and hooks them into
 * the program as one class group. Control comes in through InstallVendorClasses, which passes on
 * the address of RegisterVendorDrivers for the Vendor group and then installs the vendor
 * unloaders. The registry arrives as a parameter when the registration function is called, so the
 * code here keeps no registry and no state of its own. Nothing is done by static initialisers: a
 * program that wants these drivers has to call InstallVendorClasses explicitly.
 */
#include "hardware/boards/Vendor.h"

#include "core/Registration.h"
#include "hardware/boards/IO_BMC.h"
#include "hardware/boards/IO_CH341A.h"
#include "hardware/boards/IO_DEDITEC.h"
#include "hardware/boards/IO_ELV_BAT.h"
#include "hardware/boards/IO_ELV_FTDI.h"
#include "hardware/boards/IO_ETDL.h"
#include "hardware/boards/IO_EasyBus.h"
#include "hardware/boards/IO_FTDI_D2XX.h"
#include "hardware/boards/IO_HygrosensUSB.h"
#include "hardware/boards/IO_IOWarrior.h"
#include "hardware/boards/IO_LabJack.h"
#include "hardware/boards/IO_LabJack_U12.h"
#include "hardware/boards/IO_LibadX.h"
#include "hardware/boards/IO_Meilhaus_8254_Counter.h"
#include "hardware/boards/IO_Meilhaus_DIO.h"
#include "hardware/boards/IO_Meilhaus_IDS.h"
#include "hardware/boards/IO_Meilhaus_ME4600.h"
#include "hardware/boards/IO_OpenLayers.h"
#include "hardware/boards/IO_PMD.h"
#include "hardware/boards/IO_PMD_RedLab.h"
#include "hardware/boards/IO_Phidgets.h"
#include "hardware/boards/IO_Quancom.h"
#include "hardware/boards/IO_RoboInterface.h"
#include "hardware/boards/IO_SerialBoards.h"
#include "hardware/boards/IO_Toradex_Oak_Sensors.h"
#include "hardware/boards/IO_Velleman.h"
#include "hardware/boards/IO_VoltcraftADUSB.h"
#include "hardware/boards/IO_Wasco.h"
#include "hardware/boards/VendorLibraries.h"

// Makes one RegisterClass call per driver, pairing the C++ type with a string of the same
// spelling. It has no conditions and tests for no board or library, so a driver is registered
// whether or not its hardware is present. A new driver needs its line here and its header among
// the includes above, because the template argument must name a declared type.
void RegisterVendorDrivers(TClassRegistry& registry) {
  // The compiler checks the type in the angle brackets but not the string. A misspelt "TK8056"
  // would still build and enter the class under the wrong name, so change both together.
  registry.RegisterClass<TK8056>("TK8056");
  registry.RegisterClass<THT_USB_REL>("THT_USB_REL");
  registry.RegisterClass<TQuancom_USBREL8>("TQuancom_USBREL8");
  registry.RegisterClass<TSuper4Rel>("TSuper4Rel");
  registry.RegisterClass<TEasyBus>("TEasyBus");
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
  registry.RegisterClass<TELV_CSI8>("TELV_CSI8");
  registry.RegisterClass<TTop16>("TTop16");
  registry.RegisterClass<TUIO88>("TUIO88");
  registry.RegisterClass<TBMCMEMPIO>("TBMCMEMPIO");
  registry.RegisterClass<TBMCUSBPIO>("TBMCUSBPIO");
  // Only the component is entered; its port class TWascoFunctionPort has no line in this list.
  // TWasco::Port() casts Ports[0] to that class without a runtime check, so the first port of a
  // TWasco must be of that type.
  registry.RegisterClass<TWasco>("TWasco");
  registry.RegisterClass<TRavar_USB_IO24>("TRavar_USB_IO24");
  registry.RegisterClass<TWarrior>("TWarrior");
  registry.RegisterClass<TWarrior56>("TWarrior56");
  registry.RegisterClass<THT_USB_32In32Out>("THT_USB_32In32Out");
  registry.RegisterClass<TPMD1024>("TPMD1024");
  registry.RegisterClass<TME1000>("TME1000");
  registry.RegisterClass<TFT_Intelligent>("TFT_Intelligent");
  registry.RegisterClass<TFT_IntelligentExtension>("TFT_IntelligentExtension");
  registry.RegisterClass<TRoboInterface>("TRoboInterface");
  registry.RegisterClass<TQuancom_ReadDI>("TQuancom_ReadDI");
  registry.RegisterClass<TQuancom_WriteDO>("TQuancom_WriteDO");
  registry.RegisterClass<TDEDITEC_ReadDI>("TDEDITEC_ReadDI");
  registry.RegisterClass<TDEDITEC_WriteDO>("TDEDITEC_WriteDO");
  registry.RegisterClass<TDEDITEC_Timeout>("TDEDITEC_Timeout");
  registry.RegisterClass<TOpenLayer_AD>("TOpenLayer_AD");
  registry.RegisterClass<TOpenLayer_DA>("TOpenLayer_DA");
  registry.RegisterClass<TOpenLayer_DOUT>("TOpenLayer_DOUT");
  registry.RegisterClass<TOpenLayer_DIN>("TOpenLayer_DIN");
  registry.RegisterClass<TOpenLayer_CT>("TOpenLayer_CT");
  registry.RegisterClass<TBMC_PC20>("TBMC_PC20");
  registry.RegisterClass<TBMCMEMADFO>("TBMCMEMADFO");
  registry.RegisterClass<TBMC_AD25A>("TBMC_AD25A");
  registry.RegisterClass<TBMC_LIBADX>("TBMC_LIBADX");
  registry.RegisterClass<TAD16f>("TAD16f");
  registry.RegisterClass<TUAD8>("TUAD8");
  registry.RegisterClass<TUDA7>("TUDA7");
  registry.RegisterClass<TVoltcraft_AD_USB3>("TVoltcraft_AD_USB3");
  registry.RegisterClass<TVoltcraft_AD_USB4>("TVoltcraft_AD_USB4");
  registry.RegisterClass<TLabJack_U12>("TLabJack_U12");
  registry.RegisterClass<TLabJack_UE9>("TLabJack_UE9");
  registry.RegisterClass<TLabJack_UE9_Timer_Counter>("TLabJack_UE9_Timer_Counter");
  registry.RegisterClass<TLabJack_U3>("TLabJack_U3");
  registry.RegisterClass<TLabJack_U6>("TLabJack_U6");
  // This name and the next differ only by the final N, as TWarrior and TWarrior56 differ only by
  // their ending. They are separate classes, so a search or replacement has to match the whole
  // name.
  registry.RegisterClass<TK8000>("TK8000");
  registry.RegisterClass<TK8000N>("TK8000N");
  registry.RegisterClass<TK8055>("TK8055");
  registry.RegisterClass<TK8061>("TK8061");
  registry.RegisterClass<THT_USB_8841>("THT_USB_8841");
  registry.RegisterClass<TPMD1008>("TPMD1008");
  registry.RegisterClass<TPMD1208LS>("TPMD1208LS");
  registry.RegisterClass<TPMD1208FS>("TPMD1208FS");
  registry.RegisterClass<TPMD1408FS>("TPMD1408FS");
  registry.RegisterClass<TPMD1608>("TPMD1608");
  registry.RegisterClass<TPMD_Temp>("TPMD_Temp");
  registry.RegisterClass<TPMD_RLTempAI>("TPMD_RLTempAI");
  registry.RegisterClass<TPMD_RL5201>("TPMD_RL5201");
  registry.RegisterClass<TPMD_RL5203>("TPMD_RL5203");
  registry.RegisterClass<TPMD_31xx>("TPMD_31xx");
  registry.RegisterClass<TME94>("TME94");
  registry.RegisterClass<TME95>("TME95");
  registry.RegisterClass<TME96>("TME96");
  registry.RegisterClass<TME630>("TME630");
  registry.RegisterClass<TME1400>("TME1400");
  registry.RegisterClass<TME8100>("TME8100");
  registry.RegisterClass<TME8254>("TME8254");
  registry.RegisterClass<TME4600>("TME4600");
  registry.RegisterClass<TBMCMEMADDA>("TBMCMEMADDA");
  registry.RegisterClass<TBMC_USB_AD12>("TBMC_USB_AD12");
  registry.RegisterClass<TIDSInterface>("TIDSInterface");
  registry.RegisterClass<TPhidgets_IFK>("TPhidgets_IFK");
  registry.RegisterClass<TPhidgets_TEMP>("TPhidgets_TEMP");
  registry.RegisterClass<TPhidgets_ACCEL>("TPhidgets_ACCEL");
  registry.RegisterClass<TPhidgets_RFID>("TPhidgets_RFID");
  registry.RegisterClass<TPhidgets_Servo>("TPhidgets_Servo");
  registry.RegisterClass<TPhidgets_Encoder>("TPhidgets_Encoder");
  // Families are not kept together: the ReadDI and WriteDO classes of Quancom and DEDITEC stand
  // much further up, and the BMC classes are spread over several places. Search the whole list
  // before adding a class, so that no name is entered twice.
  registry.RegisterClass<TQuancom_WriteDA>("TQuancom_WriteDA");
  registry.RegisterClass<TQuancom_ReadAD>("TQuancom_ReadAD");
  registry.RegisterClass<TDEDITEC_WriteDA>("TDEDITEC_WriteDA");
  registry.RegisterClass<TDEDITEC_ReadAD>("TDEDITEC_ReadAD");
  registry.RegisterClass<TETDL_ReadDI>("TETDL_ReadDI");
  registry.RegisterClass<TETDL_WriteDO>("TETDL_WriteDO");
  registry.RegisterClass<TETDL_ReadAI>("TETDL_ReadAI");
}

// Takes no registry, so it cannot register the drivers itself; it only hands over the means to do
// so.
void InstallVendorClasses() {
  // The function is passed, not called. Being a free function it stays valid for the whole run and
  // needs no owner, but its signature must stay the one SetGroupRegistration accepts.
  SetGroupRegistration(TClassGroup::Vendor, RegisterVendorDrivers);
  InstallVendorUnloaders();
}
