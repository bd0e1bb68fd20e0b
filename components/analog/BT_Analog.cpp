#include "components/analog/BT_Analog.h"

#include "core/Format.h"
#include "core/PropertySink.h"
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

int TBTAnalog::EditValueRow(const std::string& rowCaption, Extended& value) {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  const std::string shown = ValueToStr(value);
  std::string text = shown;
  sheet.AddEdit(rowCaption, text, 0, 64);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // The row shows eight digits: taking that text back would cut a value typed with more
  // on every Cancel or untouched OK, so only a changed text replaces the value.
  if (text != shown) value = StrToLogicValue(text);
  return result;
}
