/*
 * Ties the analog component classes to the texts they are stored under. InstallAnalogClasses hands
 * the address of RegisterAnalogClasses over for the analog group, and RegisterAnalogClasses then
 * enters the classes one by one into the registry it is given. Installing therefore has to come
 * before the component classes are registered, or the analog family is left out.
 */
#include "components/analog/Analog.h"

#include "components/analog/BT_Amplifiers.h"
#include "components/analog/BT_Arithmetic.h"
#include "components/analog/BT_Converters.h"
#include "components/analog/BT_Dynamic.h"
#include "components/analog/BT_Formel.h"
#include "components/analog/BT_Korrekturtabelle.h"
#include "components/analog/BT_Math.h"
#include "components/analog/BT_Mittelwert.h"
#include "components/analog/BT_Regler.h"
#include "components/analog/BT_Selectors.h"
#include "components/analog/BT_SignalGenerators.h"
#include "core/Registration.h"

// A new analog component needs its header above and a line here. The text is written out
// separately from the type, so renaming a C++ class must leave its text alone: projects already
// saved carry the old one.
void RegisterAnalogClasses(TClassRegistry& r) {
  r.RegisterClass<TBTPulse>("TBTPulse");
  r.RegisterClass<TBTADC>("TBTADC");
  r.RegisterClass<TBTDAC>("TBTDAC");
  r.RegisterClass<TBTRandom>("TBTRandom");
  r.RegisterClass<TBTRangeCheck>("TBTRangeCheck");
  r.RegisterClass<TBTFest>("TBTFest");
  r.RegisterClass<TBTVerstaerker>("TBTVerstaerker");
  r.RegisterClass<TBTGain>("TBTGain");
  r.RegisterClass<TBTOffset>("TBTOffset");
  r.RegisterClass<TBTKorrekturtabelle>("TBTKorrekturtabelle");
  r.RegisterClass<TBTTrigger>("TBTTrigger");
  r.RegisterClass<TBTRelais>("TBTRelais");
  r.RegisterClass<TBTRelais_2>("TBTRelais_2");
  r.RegisterClass<TBTSample>("TBTSample");
  r.RegisterClass<TBTAnalogVgl>("TBTAnalogVgl");
  r.RegisterClass<TBTMittelwert>("TBTMittelwert");
  r.RegisterClass<TBTFktGenerator>("TBTFktGenerator");
  r.RegisterClass<TBTRampenGenerator>("TBTRampenGenerator");
  r.RegisterClass<TBTLimiter>("TBTLimiter");
  r.RegisterClass<TBTAnalogMux>("TBTAnalogMux");
  r.RegisterClass<TBTAnalogDemux>("TBTAnalogDemux");
  r.RegisterClass<TBTFormel>("TBTFormel");
  // These four are aliases for instances of one template, TBTArithmetic, so the text is what tells
  // them apart by name.
  r.RegisterClass<TBTAdd>("TBTAdd");
  r.RegisterClass<TBTSub>("TBTSub");
  r.RegisterClass<TBTMul>("TBTMul");
  r.RegisterClass<TBTDiv>("TBTDiv");
  // Dynamic elements and controllers.
  r.RegisterClass<TBTIntegrierer>("TBTIntegrierer");
  r.RegisterClass<TBTDifferenzierer>("TBTDifferenzierer");
  r.RegisterClass<TBTPT1>("TBTPT1");
  r.RegisterClass<TBTPT2>("TBTPT2");
  r.RegisterClass<TBTDT1>("TBTDT1");
  r.RegisterClass<TBT_P_Regler>("TBT_P_Regler");
  r.RegisterClass<TBT_PI_Regler>("TBT_PI_Regler");
  r.RegisterClass<TBT_PID_Regler>("TBT_PID_Regler");
  r.RegisterClass<TBT_PD_Regler>("TBT_PD_Regler");
  r.RegisterClass<TBT_2_Punkt_Regler>("TBT_2_Punkt_Regler");
  r.RegisterClass<TBT_Spiel>("TBT_Spiel");
  r.RegisterClass<TBT_Totzone>("TBT_Totzone");
  // End of dynamic elements and controllers.
  r.RegisterClass<TBT_Inkretment>("TBT_Inkretment");
  r.RegisterClass<TBT_AnalogDelay>("TBT_AnalogDelay");
  r.RegisterClass<TBTMath>("TBTMath");
  r.RegisterClass<TBTPolynom>("TBTPolynom");
}

// Passes a plain function pointer, so no registry has to exist yet at this point.
void InstallAnalogClasses() { SetGroupRegistration(TClassGroup::Analog, &RegisterAnalogClasses); }
