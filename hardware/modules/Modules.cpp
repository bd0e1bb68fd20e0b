/*
 * Ties the hardware module driver classes to their class names in a registry.
 * RegisterModuleDrivers does the naming for whichever registry it is given, and
 * InstallModuleClasses hands that function over as the registration of the Modules group. Nothing
 * is registered by linking this code alone: the install call has to come first, and the function
 * then has to be run with a registry. The driver headers are included because each template
 * argument needs its class declared.
 */
#include "hardware/modules/Modules.h"

#include "core/Registration.h"
#include "hardware/modules/IO_CommandByte.h"
#include "hardware/modules/IO_DLP.h"
#include "hardware/modules/IO_ELVCards.h"
#include "hardware/modules/IO_ELVSerial.h"
#include "hardware/modules/IO_KernelDevice.h"
#include "hardware/modules/IO_KolterCards.h"
#include "hardware/modules/IO_KolterUSB.h"
#include "hardware/modules/IO_LCD.h"
#include "hardware/modules/IO_LineConverters.h"
#include "hardware/modules/IO_MakerUSB.h"
#include "hardware/modules/IO_Orvik.h"
#include "hardware/modules/IO_PortCards.h"
#include "hardware/modules/IO_PrinterPort.h"
#include "hardware/modules/IO_Sendra.h"
#include "hardware/modules/IO_SerialModules.h"
#include "hardware/modules/IO_TextLines.h"
#include "hardware/modules/IO_VModul.h"

// Each line pairs a class with a name spelled the same as the type. The two are independent for
// the compiler: renaming a class leaves its registered name as it was, and a misspelt string still
// builds. A new driver needs its header above and a line here. The function keeps no state of its
// own and touches only the registry passed in.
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
  registry.RegisterClass<TDLP_IOR4>("TDLP_IOR4");
  registry.RegisterClass<TUserInterface>("TUserInterface");
  registry.RegisterClass<TPCEInterface>("TPCEInterface");
  registry.RegisterClass<TTrumeter>("TTrumeter");
  registry.RegisterClass<TIR365RF>("TIR365RF");
  registry.RegisterClass<TCompuLab>("TCompuLab");
  registry.RegisterClass<TCompulab_USB>("TCompulab_USB");
  registry.RegisterClass<TSios>("TSios");
  registry.RegisterClass<TWR64>("TWR64");
  registry.RegisterClass<TRD30>("TRD30");
  registry.RegisterClass<TRelInt>("TRelInt");
  registry.RegisterClass<TPIO32>("TPIO32");
  registry.RegisterClass<TELVAnalyser>("TELVAnalyser");
  registry.RegisterClass<TELVInterface>("TELVInterface");
  registry.RegisterClass<TCSI7001>("TCSI7001");
  registry.RegisterClass<TCSI7002>("TCSI7002");
  registry.RegisterClass<TIO88>("TIO88");
  registry.RegisterClass<TPARVO9>("TPARVO9");
  registry.RegisterClass<TDLP_IO8>("TDLP_IO8");
  registry.RegisterClass<TIBP>("TIBP");
  registry.RegisterClass<TWatchdogRel>("TWatchdogRel");
  registry.RegisterClass<TM232>("TM232");
  registry.RegisterClass<TADS12>("TADS12");
  registry.RegisterClass<TADS12_API>("TADS12_API");
  registry.RegisterClass<TADA8>("TADA8");
  registry.RegisterClass<TADA162>("TADA162");
  registry.RegisterClass<TLTC2400>("TLTC2400");
  registry.RegisterClass<TELV_SLA1>("TELV_SLA1");
  registry.RegisterClass<TSerai18>("TSerai18");
  registry.RegisterClass<TSerai18_API>("TSerai18_API");
  registry.RegisterClass<TSerai610>("TSerai610");
  registry.RegisterClass<TSerai610_API>("TSerai610_API");
  registry.RegisterClass<TSerai812>("TSerai812");
  registry.RegisterClass<TSerai812_API>("TSerai812_API");
  registry.RegisterClass<TSerai812_USB>("TSerai812_USB");
  registry.RegisterClass<TAD210>("TAD210");
  registry.RegisterClass<T8KanalInterface>("T8KanalInterface");
  registry.RegisterClass<T8KanalInterface_API>("T8KanalInterface_API");
  registry.RegisterClass<THTronic_USB_Modul>("THTronic_USB_Modul");
  registry.RegisterClass<THTronic_BT_Modul>("THTronic_BT_Modul");
  registry.RegisterClass<THTronic_HB627>("THTronic_HB627");
  registry.RegisterClass<THTronic_HB628>("THTronic_HB628");
  registry.RegisterClass<TChromoFlex>("TChromoFlex");
  registry.RegisterClass<TAD12LC>("TAD12LC");
  registry.RegisterClass<TOpto3>("TOpto3");
  registry.RegisterClass<TDAC4>("TDAC4");
  registry.RegisterClass<TADGVT>("TADGVT");
  registry.RegisterClass<TPCIAnalogkarte>("TPCIAnalogkarte");
  registry.RegisterClass<TPCIDigitalkarte>("TPCIDigitalkarte");
  // Registered separately from the classes derived from it, because a registration covers just the
  // type named in it. The shared base TVModulDriver has no line here.
  registry.RegisterClass<TVModul>("TVModul");
  registry.RegisterClass<TVModulUSB>("TVModulUSB");
  registry.RegisterClass<TVModulAD>("TVModulAD");
  // Returns the same Praefix as TVModulAD, "VM-AD", so the prefix cannot tell the two boards
  // apart, while the class name can.
  registry.RegisterClass<TVModulADUSB>("TVModulADUSB");
  registry.RegisterClass<TCounter1>("TCounter1");
  registry.RegisterClass<TDAC416>("TDAC416");
  // Derives from TVModulUSB and differs from it in its texts and constructor, but still needs its
  // own name to be registered as a separate class.
  registry.RegisterClass<TxcomUSB>("TxcomUSB");
  registry.RegisterClass<TMini_Counter>("TMini_Counter");
  registry.RegisterClass<TMini_DAC>("TMini_DAC");
  registry.RegisterClass<TMini_IO>("TMini_IO");
  registry.RegisterClass<TMini_Proto>("TMini_Proto");
  // The last link of the chain TVModulAD, TVModulADUSB, TMini_AD, all three of which are
  // registered under their own names.
  registry.RegisterClass<TMini_AD>("TMini_AD");
  registry.RegisterClass<TOpto4Out>("TOpto4Out");
  registry.RegisterClass<TOpto4In>("TOpto4In");
  registry.RegisterClass<TBK1856D>("TBK1856D");
  registry.RegisterClass<TNelmor_DAC>("TNelmor_DAC");
  registry.RegisterClass<TNelmor_ADC>("TNelmor_ADC");
  registry.RegisterClass<TNelmor_ADC_PT100>("TNelmor_ADC_PT100");
  registry.RegisterClass<TNelmor_SENDRA>("TNelmor_SENDRA");
}

// Passes the function itself and does not call it, so no registry has to be at hand here; it
// arrives as the argument when the function is run.
void InstallModuleClasses() { SetGroupRegistration(TClassGroup::Modules, RegisterModuleDrivers); }
