// What the analog components share on top of the family base: a caption that shows a
// two-line type name on one line, the body centre their signs are placed by, a sign
// centred on a text's width, and the dialog of a single value.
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
  // The dialog of a class whose setting is one value: a text row under `rowCaption`, then
  // the options block. The value is read back from the text whatever the result, so after
  // Cancel it is the value as the row showed it.
  int EditValueRow(const std::string& rowCaption, Extended& value);
  // For a class whose Calculate reads nothing but its inputs, its own fields and the clock
  // and writes nothing but its outputs and its own fields: the cycle calls it from its step
  // table without the virtual call. Instantiated beside T::Calculate, which it takes in.
  template <class T>
  static TCycleTraits OwnPinsTraits() {
    TCycleTraits t;
    t.OwnPinsOnly = true;
    t.Calculate = [](TIOBauteil& c, unsigned) { static_cast<T&>(c).T::Calculate(); };
    return t;
  }
};

// Class T on Base, whose Calculate reads nothing but its own pins and fields (see
// OwnPinsTraits), so the cycle runs it from its step table.
template <class T, class Base>
class TOwnPinsAnalog : public Base {
 public:
  using Base::Base;
  TIOBauteil::TCycleTraits CycleTraits() const override { return Base::template OwnPinsTraits<T>(); }
};
