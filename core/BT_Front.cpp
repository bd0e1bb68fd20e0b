#include "core/BT_Front.h"

#include "core/FP_Element.h"

void TBTFront::Init() {
  TGrundBT::Init();
  // Panel-bound components stand apart from plain ones on the sheet.
  BodyColor1 = 0xEAEAEA;
  BodyColor2 = 0xCAA0A0;
  HelpContext = 17900;
}

std::string TBTFront::GetHint() const {
  std::string hint = TGrundBT::GetHint();
  if (PanelElement && !PanelElement->Hint.empty()) hint += "\r\"" + PanelElement->Hint + "\"";
  return hint;
}
