#include "components/analog/BT_Analog.h"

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
