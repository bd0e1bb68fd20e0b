#include "instruments/Instruments.h"

#include "core/Registration.h"
#include "frontpanel/FrontPanel.h"
#include "instruments/BT_Graf.h"
#include "instruments/BT_Stiftplotter.h"
#include "instruments/BT_XYSchreiber.h"
#include "instruments/FP_Graf.h"
#include "instruments/FP_Stiftplotter.h"
#include "instruments/FP_XYSchreiber.h"
#include "platform/ClassRegistry.h"

void RegisterInstrumentClasses(TClassRegistry& r) {
  r.RegisterClass<TBTGraf>("TBTGraf");
  r.RegisterClass<TBTXY>("TBTXY");
  r.RegisterClass<TBTStiftplotter>("TBTStiftplotter");
}

namespace {
void RegisterInstrumentElements() {
  TClassRegistry& r = ClassRegistry();
  r.RegisterClass<TFPGraf>("TFPGraf");
  r.RegisterClass<TFPXY>("TFPXY");
  r.RegisterClass<TStiftplotter>("TStiftplotter");
}
}  // namespace

void InstallInstrumentClasses() {
  SetGroupRegistration(TClassGroup::Instruments, &RegisterInstrumentClasses);
  panel::AddElementClassRegistration(&RegisterInstrumentElements);
}
