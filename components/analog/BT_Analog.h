// What the analog components share on top of the family base: a caption that shows a
// two-line type name on one line, the body centre their signs are placed by, and a sign
// centred on a text's width.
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
};
