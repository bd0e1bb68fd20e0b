#include "components/analog/Analog.h"

#include "components/analog/BT_Arithmetic.h"
#include "components/analog/BT_Converters.h"
#include "components/analog/BT_Formel.h"
#include "components/analog/BT_Math.h"
#include "core/Registration.h"

void RegisterAnalogClasses(TClassRegistry& r) {
  r.RegisterClass<TBTADC>("TBTADC");
  r.RegisterClass<TBTDAC>("TBTDAC");
  r.RegisterClass<TBTFest>("TBTFest");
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
