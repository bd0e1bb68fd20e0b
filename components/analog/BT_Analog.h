// What the analog components share on top of the family base: a caption that shows a
// two-line type name on one line, the body centre their signs are placed by, a sign
// centred on a text's width, and the dialog row that picks an input count from a list.
#pragma once

#include <string>

#include "core/FamilyMember.h"

class TBTAnalog : public TBTFamily {
 public:
  using TBTFamily::TBTFamily;

  void Init() override;

 protected:
  int CenterX() const { return Body.Left + (Body.Right - Body.Left) / 2; }
  int CenterY() const { return Body.Top + (Body.Bottom - Body.Top) / 2; }
  // `text` at `height` with its left edge at the centre minus half the width of `widthOf`.
  void CenteredSign(TCanvas& canvas, int top, int height, const std::string& text, const std::string& widthOf);
  void CenteredSign(TCanvas& canvas, int top, int height, const std::string& text) {
    CenteredSign(canvas, top, height, text, text);
  }
  // The dialog of a class whose only setting is its input count, offered as the texts
  // lo .. hi in a combo; the count is set from the item index whatever the result.
  int EditInputCountCombo(int lo, int hi);
};
