#include "components/analog/Analog.h"

#include "components/analog/BT_Arithmetic.h"
#include "components/analog/BT_Converters.h"
#include "components/analog/BT_Dynamic.h"
#include "components/analog/BT_Formel.h"
#include "components/analog/BT_Korrekturtabelle.h"
#include "components/analog/BT_Math.h"
#include "components/analog/BT_Mittelwert.h"
#include "components/analog/BT_Regler.h"
#include "core/Registration.h"

void RegisterAnalogClasses(TClassRegistry& r) {
  r.RegisterClass<TBTADC>("TBTADC");
  r.RegisterClass<TBTDAC>("TBTDAC");
  r.RegisterClass<TBTFest>("TBTFest");
  // Signal conditioning.
  r.RegisterClass<TBTKorrekturtabelle>("TBTKorrekturtabelle");
  r.RegisterClass<TBTMittelwert>("TBTMittelwert");
  // End of signal conditioning.
  r.RegisterClass<TBTFormel>("TBTFormel");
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

void InstallAnalogClasses() { SetGroupRegistration(TClassGroup::Analog, &RegisterAnalogClasses); }
