// The inputs that type a number or a text into a one-line edit: what is typed stays in
// the edit until it is taken over, by Enter, by the return button beside the edit or by
// leaving the edit for another control, and until then the edit stands out in the
// inverse of the text colour.
#pragma once

#include <string>

#include "frontpanel/FP_Element.h"

class QLineEdit;
class QToolButton;

class TLineInput : public TPanelElement {
 public:
  ~TLineInput() override;

  QLineEdit* Edit;
  // The "RETURN" glyph's button; it never takes the focus, so leaving the edit for it
  // is no second take-over.
  QToolButton* Button;

  std::string EditText() const;
  void SetEditText(const std::string& text);
  // Takes the edit's text over as the value.
  virtual void ApplyInput() = 0;
  void MarkEdited();
  void FitFont();

  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void SetHintergrundFarbe(TColor color) override;
  void WriteDetailHtml(TStringList& lines) override;
  void WriteImageHtml(TStringList& lines) override { WriteControlsHtml(lines); }
  void WriteControlsHtml(TStringList& lines) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  TLineInput();
  virtual TColor InputTextColour() const = 0;
  // A key other than Enter on its way to the edit.
  virtual void KeyTyped(int) {}
  // The edit in the element's background and text colour.
  void ColourEdit();
  void ColourEdit(TColor background, TColor text);
};
