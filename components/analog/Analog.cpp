#include "components/analog/Analog.h"

#include "components/analog/BT_Amplifiers.h"
#include "components/analog/BT_Arithmetic.h"
#include "components/analog/BT_Converters.h"
#include "components/analog/BT_Formel.h"
#include "components/analog/BT_Math.h"
#include "components/analog/BT_Selectors.h"
#include "components/analog/BT_SignalGenerators.h"
#include "core/Registration.h"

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
  r.RegisterClass<TBTTrigger>("TBTTrigger");
  r.RegisterClass<TBTRelais>("TBTRelais");
  r.RegisterClass<TBTRelais_2>("TBTRelais_2");
  r.RegisterClass<TBTSample>("TBTSample");
  r.RegisterClass<TBTAnalogVgl>("TBTAnalogVgl");
  r.RegisterClass<TBTFktGenerator>("TBTFktGenerator");
  r.RegisterClass<TBTRampenGenerator>("TBTRampenGenerator");
  r.RegisterClass<TBTLimiter>("TBTLimiter");
  r.RegisterClass<TBTAnalogMux>("TBTAnalogMux");
  r.RegisterClass<TBTAnalogDemux>("TBTAnalogDemux");
  r.RegisterClass<TBTFormel>("TBTFormel");
  r.RegisterClass<TBTAdd>("TBTAdd");
  r.RegisterClass<TBTSub>("TBTSub");
  r.RegisterClass<TBTMul>("TBTMul");
  r.RegisterClass<TBTDiv>("TBTDiv");
  r.RegisterClass<TBT_Inkretment>("TBT_Inkretment");
  r.RegisterClass<TBT_AnalogDelay>("TBT_AnalogDelay");
  r.RegisterClass<TBTMath>("TBTMath");
  r.RegisterClass<TBTPolynom>("TBTPolynom");
}

void InstallAnalogClasses() { SetGroupRegistration(TClassGroup::Analog, &RegisterAnalogClasses); }
