#include "instruments/Instruments.h"

#include "core/Registration.h"
#include "frontpanel/FrontPanel.h"
#include "instruments/BT_Analyser.h"
#include "instruments/BT_Graf.h"
#include "instruments/BT_Scope.h"
#include "instruments/BT_Stiftplotter.h"
#include "instruments/BT_XYSchreiber.h"
#include "instruments/FP_Analyser.h"
#include "instruments/FP_Graf.h"
#include "instruments/FP_Scope.h"
#include "instruments/FP_Stiftplotter.h"
#include "instruments/FP_XYSchreiber.h"
#include "instruments/LogicAnalyser.h"
#include "instruments/Oscillograph.h"
#include "platform/ClassRegistry.h"

void RegisterInstrumentClasses(TClassRegistry& r) {
  r.RegisterClass<TBTGraf>("TBTGraf");
  r.RegisterClass<TBTXY>("TBTXY");
  r.RegisterClass<TBT_Scope>("TBT_Scope");
  r.RegisterClass<TBTStiftplotter>("TBTStiftplotter");
  r.RegisterClass<TBT_Analyser>("TBT_Analyser");
}

namespace {
void RegisterInstrumentElements() {
  TClassRegistry& r = ClassRegistry();
  r.RegisterClass<TFPGraf>("TFPGraf");
  r.RegisterClass<TFPXY>("TFPXY");
  r.RegisterClass<TFP_Scope>("TFP_Scope");
  r.RegisterClass<TStiftplotter>("TStiftplotter");
  r.RegisterClass<TFP_Analyser>("TFP_Analyser");
}
}  // namespace

void InstallInstrumentClasses() {
  SetGroupRegistration(TClassGroup::Instruments, &RegisterInstrumentClasses);
  panel::AddElementClassRegistration(&RegisterInstrumentElements);
  // The binding has the scope and analyser components make their windows through these.
  InstallScopeWindows();
  InstallAnalyserWindows();
}
