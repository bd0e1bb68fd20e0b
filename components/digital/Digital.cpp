#include "components/digital/Digital.h"

#include "components/digital/BT_Clocks.h"
#include "components/digital/BT_Counters.h"
#include "components/digital/BT_FlipFlops.h"
#include "components/digital/BT_Gates.h"
#include "core/Registration.h"

void RegisterDigitalClasses(TClassRegistry& r) {
  r.RegisterClass<TBTInverter>("TBTInverter");
  r.RegisterClass<TBTAnd>("TBTAnd");
  r.RegisterClass<TBTOr>("TBTOr");
  r.RegisterClass<TBTNand>("TBTNand");
  r.RegisterClass<TBTNor>("TBTNor");
  r.RegisterClass<TBTExor>("TBTExor");
  r.RegisterClass<TBTTaktgeber>("TBTTaktgeber");
  r.RegisterClass<TBTHiTakt>("TBTHiTakt");
  r.RegisterClass<TBTTaktgeber_ES>("TBTTaktgeber_ES");
  r.RegisterClass<TBTVCO>("TBTVCO");
  r.RegisterClass<TBTRSFF>("TBTRSFF");
  r.RegisterClass<TBTRSFFZ>("TBTRSFFZ");
  r.RegisterClass<TBTRSFFF>("TBTRSFFF");
  r.RegisterClass<TBTJKFF>("TBTJKFF");
  r.RegisterClass<TBTDFFZ>("TBTDFFZ");
  r.RegisterClass<TBTDFFF>("TBTDFFF");
  r.RegisterClass<TBTMasse>("TBTMasse");
  r.RegisterClass<TBTVcc>("TBTVcc");
  r.RegisterClass<TBTPowerOnReset>("TBTPowerOnReset");
  r.RegisterClass<TBTCNT4>("TBTCNT4");
  r.RegisterClass<TBTCNT8>("TBTCNT8");
  r.RegisterClass<TBTCNT16>("TBTCNT16");
  r.RegisterClass<TBTCNT4D>("TBTCNT4D");
  r.RegisterClass<TBTCNTL>("TBTCNTL");
  r.RegisterClass<TBTCNTL8>("TBTCNTL8");
  r.RegisterClass<TBTCNTL16>("TBTCNTL16");
  r.RegisterClass<TBTCNTLD>("TBTCNTLD");
}

void InstallDigitalClasses() { SetGroupRegistration(TClassGroup::Digital, &RegisterDigitalClasses); }
