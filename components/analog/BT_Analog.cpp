#include "components/analog/BT_Analog.h"

#include <vector>

#include "core/DLG_Default.h"
#include "core/DLG_PropSheet.h"
#include "platform/Graphics.h"

void TBTAnalog::Init() {
  TBTFamily::Init();
  SetCaption(Caption);
}

void TBTAnalog::CenteredSign(TCanvas& canvas, int top, int height, const std::string& text,
                             const std::string& widthOf) {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = height;
  canvas.Font.Style = 0;
  const int width = canvas.TextWidth(widthOf);
  SignText(canvas, CenterX() - width / 2, top, height, text.c_str());
}

int TBTAnalog::EditInputCountCombo(int lo, int hi) {
  std::vector<std::string> items;
  for (int n = lo; n <= hi; ++n) items.push_back(std::to_string(n));
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(GetTypeName());
  dlg.HelpContext = HelpContext;
  int index = InputCount - lo;
  dlg.PropScrollbox->AddCombo(Translate("Eing\u00e4nge"), index, items, 64);
  const int result = dlg.ShowModal();
  // After Cancel the index is unchanged, and an unchanged count does nothing.
  if (index >= 0 && index <= hi - lo) SetInputCount(index + lo);
  return result;
}
