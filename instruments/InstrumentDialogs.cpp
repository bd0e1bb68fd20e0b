/*
 * Hooks the instruments into the program: it hands the panel code a callback that enters five
 * element classes in the class registry under their names, then installs the scope and analyser
 * windows.
 */
#include "instruments/InstrumentDialogs.h"

#include "frontpanel/FrontPanel.h"
#include "instruments/FP_Analyser.h"
#include "instruments/FP_Graf.h"
#include "instruments/FP_Scope.h"
#include "instruments/FP_Stiftplotter.h"
#include "instruments/FP_XYSchreiber.h"
#include "instruments/LogicAnalyser.h"
#include "instruments/Oscillograph.h"
#include "platform/ClassRegistry.h"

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

void InstallInstrumentDialogs() {
  // Passes the function's address; this line does not itself call it.
  panel::AddElementClassRegistration(&RegisterInstrumentElements);
  InstallScopeWindows();
  InstallAnalyserWindows();
}
