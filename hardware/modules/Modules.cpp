#include "hardware/modules/Modules.h"

#include "core/Registration.h"
#include "hardware/modules/DLG_LCD.h"
#include "hardware/modules/DLG_Sendra.h"
#include "hardware/modules/IO_CommandByte.h"
#include "hardware/modules/IO_ELVCards.h"
#include "hardware/modules/IO_ELVSerial.h"
#include "hardware/modules/IO_KernelDevice.h"
#include "hardware/modules/IO_KolterCards.h"
#include "hardware/modules/IO_LCD.h"
#include "hardware/modules/IO_MakerUSB.h"
#include "hardware/modules/IO_Orvik.h"
#include "hardware/modules/IO_PortCards.h"
#include "hardware/modules/IO_PrinterPort.h"
#include "hardware/modules/IO_Sendra.h"

void RegisterModuleDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TRelaiskarte>("TRelaiskarte");
  registry.RegisterClass<TSerRelais>("TSerRelais");
  registry.RegisterClass<TLCD>("TLCD");
  registry.RegisterClass<T8255Interface>("T8255Interface");
  registry.RegisterClass<TNelmorRelais>("TNelmorRelais");
  registry.RegisterClass<TNelmor_Brask>("TNelmor_Brask");
  registry.RegisterClass<TNelmorFreq>("TNelmorFreq");
  registry.RegisterClass<TNelmor_Multi>("TNelmor_Multi");
  registry.RegisterClass<TNelmor_Incr>("TNelmor_Incr");
  registry.RegisterClass<TCompuLab>("TCompuLab");
  registry.RegisterClass<TCompulab_USB>("TCompulab_USB");
  registry.RegisterClass<TSios>("TSios");
  registry.RegisterClass<TPIO32>("TPIO32");
  registry.RegisterClass<TELVAnalyser>("TELVAnalyser");
  registry.RegisterClass<TELVInterface>("TELVInterface");
  registry.RegisterClass<TCSI7001>("TCSI7001");
  registry.RegisterClass<TCSI7002>("TCSI7002");
  registry.RegisterClass<TIO88>("TIO88");
  registry.RegisterClass<TPARVO9>("TPARVO9");
  registry.RegisterClass<TWatchdogRel>("TWatchdogRel");
  registry.RegisterClass<TM232>("TM232");
  registry.RegisterClass<TADA8>("TADA8");
  registry.RegisterClass<TADA162>("TADA162");
  registry.RegisterClass<TSerai812_USB>("TSerai812_USB");
  registry.RegisterClass<THTronic_USB_Modul>("THTronic_USB_Modul");
  registry.RegisterClass<TAD12LC>("TAD12LC");
  registry.RegisterClass<TOpto3>("TOpto3");
  registry.RegisterClass<TDAC4>("TDAC4");
  registry.RegisterClass<TADGVT>("TADGVT");
  registry.RegisterClass<TPCIAnalogkarte>("TPCIAnalogkarte");
  registry.RegisterClass<TPCIDigitalkarte>("TPCIDigitalkarte");
  registry.RegisterClass<TCounter1>("TCounter1");
  registry.RegisterClass<TDAC416>("TDAC416");
  registry.RegisterClass<TNelmor_DAC>("TNelmor_DAC");
  registry.RegisterClass<TNelmor_ADC>("TNelmor_ADC");
  registry.RegisterClass<TNelmor_ADC_PT100>("TNelmor_ADC_PT100");
  registry.RegisterClass<TNelmor_SENDRA>("TNelmor_SENDRA");
}

void InstallModuleClasses() {
  SetGroupRegistration(TClassGroup::Modules, RegisterModuleDrivers);
  InstallSendraForm();
  InstallLCDForm();
}
