// The LED elements of the front panel (one colour with mouse-sensor flags, two
// colours, RGB), the plastic lamp whose brightness follows a voltage, and the
// one LED-shape painter the LED bar shares.
#pragma once

#include <cstdint>
#include <string>

#include "frontpanel/FP_Element.h"
#include "frontpanel/IAgaloLED.h"
#include "platform/Graphics.h"

// 0 round, 1 rectangular, 2..5 triangle pointing up, down, left, right, 6 glowing text.
enum TLEDStyle : std::uint8_t { lsRound, lsRect, lsUp, lsDown, lsLeft, lsRight, lsText, lsCount };

// One LED of `style` in `r` (right and bottom excluded): light grey outline, filled with `color`.
void DrawLEDShape(TCanvas& canvas, const TRect& r, int style, TColor color);

class TPLED : public TPanelElement {
 public:
  TPLED();

  static constexpr TColor kOffColor = 0x808080;

  bool Eingeschaltet = false;
  std::uint8_t DuoLEDStatus = 1;
  bool TwoColour = false;
  bool RGB = false;
  TColor Colour1 = 0x00FF00;
  TColor Colour2 = 0x0000FF;
  TColor Colour3 = 0x00FFFF;
  TColor RGBFarbe = 0x000000;
  std::uint8_t Style = lsRound;
  std::string Text;
  TFont Font;
  // Mouse sensor, read by the LED component.
  bool LeftHeld = false;
  bool RightHeld = false;
  bool Inside = false;

  void SetEingeschaltet(bool value);
  // Repaints even when unchanged; a status above 3 is off.
  void SetDuoLEDStatus(int value);
  void SetRGBFarbe(TColor value);
  TColor CurrentColor() const;

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  Extended GetAspectRatio() const override { return Style == lsRound ? 1 : 0; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class TDuoLED : public TPLED {
 public:
  TDuoLED();
};

class TRGBLED : public TPLED {
 public:
  TRGBLED();
};

class TPLampe : public TPanelElement {
 public:
  TPLampe();

  bool Eingeschaltet = false;
  Extended NennSpannung = 5.0L;
  Extended IstSpannung = 5.0L;
  TColor BaseColour = 0x0000FF;

  TIAgaloLED& Light() { return *light_; }
  const TIAgaloLED& Light() const { return *light_; }

  void SetEingeschaltet(bool value);
  // Also applies the nominal voltage as the actual one, which recolours the lens.
  void SetNennSpannung(Extended value);
  // Brightness and colour from the voltage against the nominal one; ignored while
  // the nominal voltage is not a positive number.
  void SetIstSpannung(Extended value);

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

 private:
  void AlignLight();
  Extended lastApplied_ = 0;
  TIAgaloLED* light_;
};
