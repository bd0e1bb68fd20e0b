// A push button whose face is a colour gradient in one of six styles, framed by a
// three-dimensional edge and labelled with a flat, raised or inset caption with an
// "&" accelerator. It paints into an image of its own and copies that in one step.
// As the face of a switch (BisteKnopf) it is passive: its owner sets the pressed
// or released look through SetSwitchState and gets the mouse events.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Graphics.h"

enum TGradientStyle : std::uint8_t { gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };
enum TTextStyle : std::uint8_t { tsNormal, tsRaised, tsInset };
enum TShadeType : std::uint8_t { stLight, stHeavy };
enum TJustification : std::uint8_t { jLeft, jCenter, jRight };
// Colour schemes a form designer offers; assigning one at run time does nothing.
enum TPreset : std::uint8_t { None, GoldCoast, LimeBox, Aluminum, SunRise, BrassedOff };

class TGradBtn : public QWidget {
 public:
  explicit TGradBtn(QWidget* parent = nullptr);

  using TNotify = std::function<void()>;
  // Button (1 left, 2 right, 3 middle), shift state, position.
  using TMouseEvent = std::function<void(int button, std::uint8_t shift, int x, int y)>;
  TNotify OnClick, OnDblClick, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;

  TColor DisabledColor() const { return disabledColor_; }
  void SetDisabledColor(TColor c) { Set(disabledColor_, c); }
  TColor BtnHiliteClr() const { return btnHilite_; }
  void SetBtnHiliteClr(TColor c) { Set(btnHilite_, c); }
  TColor BtnShadowClr() const { return btnShadow_; }
  void SetBtnShadowClr(TColor c) { Set(btnShadow_, c); }
  int BtnFrameSize() const { return frameSize_; }
  // Taken only up to min(width div 2, height div 2) - 5.
  void SetBtnFrameSize(int value);
  TColor TxtHiliteClr() const { return txtHilite_; }
  void SetTxtHiliteClr(TColor c) { Set(txtHilite_, c); }
  TColor TxtShadowClr() const { return txtShadow_; }
  void SetTxtShadowClr(TColor c) { Set(txtShadow_, c); }
  TColor BeginColor() const { return beginColor_; }
  void SetBeginColor(TColor c) { Set(beginColor_, c); }
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor c) { Set(endColor_, c); }
  TGradientStyle GradientStyle() const { return gradientStyle_; }
  void SetGradientStyle(TGradientStyle s) { Set(gradientStyle_, s); }
  TTextStyle TextStyle() const { return textStyle_; }
  void SetTextStyle(TTextStyle s) { Set(textStyle_, s); }
  TShadeType TextShadeType() const { return shadeType_; }
  void SetTextShadeType(TShadeType s) { Set(shadeType_, s); }
  TJustification Justification() const { return justification_; }
  void SetJustification(TJustification j) { Set(justification_, j); }
  TPreset Presets() const { return preset_; }
  void SetPresets(TPreset) {}
  // Stored only; no repaint.
  bool SwapColors = true;
  bool ShowFocus = false;
  bool BisteKnopf = false;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TFont Font;

  // Shows a latched state: every change exchanges the gradient colours; the frame
  // follows the state.
  void SetSwitchState(bool on);
  // Takes a latched state that the colours as set already show (a switch read from a file).
  void SetLatched(bool on) {
    latched_ = on;
    released_ = on;
    update();
  }
  // The click of the left button released over the button, Enter or the accelerator.
  void Click();
  // The accelerator: clicks the enabled button when `key` is its character.
  bool DialogChar(char key);
  bool Released() const { return released_; }

  // The caption without accelerator marks, and the index of the accelerator character in it (-1: none).
  static std::string StripAccelerators(const std::string& caption, int* accelerator = nullptr);
  // The face as painted: gradient, frame and caption.
  void PaintFace(TCanvas& canvas, int width, int height);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  template <class T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    update();
  }
  void Swap();
  void ShowPressed();
  void ShowReleased();
  void PaintGradient(TCanvas& canvas, int w, int h);
  void PaintCaption(TCanvas& canvas, int w, int h, int offset);

  TColor disabledColor_ = static_cast<TColor>(0xFF000011);
  TColor btnHilite_ = static_cast<TColor>(0xFF000014);
  TColor btnShadow_ = static_cast<TColor>(0xFF000010);
  int frameSize_ = 1;
  TColor txtHilite_ = static_cast<TColor>(0xFF000014);
  TColor txtShadow_ = static_cast<TColor>(0xFF000010);
  TColor beginColor_ = 0x800000;
  TColor endColor_ = 0xFFFF00;
  TGradientStyle gradientStyle_ = gsVertCenter;
  TTextStyle textStyle_ = tsRaised;
  TShadeType shadeType_ = stLight;
  TJustification justification_ = jCenter;
  TPreset preset_ = None;
  std::string caption_;
  bool clicked_ = false;
  bool latched_ = false;
  bool released_ = true;
  TBitmap face_;
};
