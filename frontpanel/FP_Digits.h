// Panel elements that show single digits: the seven-segment display with its
// digit painter (prebuilt digit images, one row of digits of a number or one digit
// switched segment by segment) and the hexadecimal digit display.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "frontpanel/FP_Element.h"
#include "platform/Graphics.h"

class TLcdDisplay : public QWidget {
 public:
  explicit TLcdDisplay(QWidget* parent = nullptr);

  // Images 0..9 and the minus sign, which shows only the middle segment.
  static constexpr int kMinusImage = 10;

  // Segment mode: image 0 is built from Seg; otherwise the row of digits of Value.
  bool BisteSeg7 = true;
  // a, b, c, d, e, f, g; written directly by the segment component, which then rebuilds.
  std::array<bool, 7> Seg{};

  int NumDigits() const { return numDigits_; }
  void SetNumDigits(int value);
  int Value() const { return value_; }
  void SetValue(int value);
  int DigitHeight() const { return digitHeight_; }
  int DigitWidth() const { return digitWidth_; }
  int DigitLineWidth() const { return lineWidth_; }
  // Each at least 1; the images are rebuilt once.
  void SetDigitGeometry(int height, int width, int lineWidth);
  TColor BackgroundColor() const { return background_; }
  // Rebuilds without a repaint.
  void SetBackgroundColor(TColor color);
  // The dialog writes the colours without a rebuild; they show at the next one.
  TColor LightOnColor = 0x00FF00;
  TColor LightOffColor = 0x008000;
  void SetLightColors(TColor on, TColor off);
  // Segment `index` 0..6 (a..g); rebuilds only on a change, without a repaint.
  void SetSeg(int index, bool on);
  // Bit i = segment a + i.
  int SegmentMask() const;

  void BuildDigitImages();
  const TBitmap& DigitImage(int index) const { return images_[static_cast<std::size_t>(index)]; }
  // What the row shows: Value with leading zeros to NumDigits, its first NumDigits characters.
  std::string DigitText() const;
  // The whole control: background, then the digit images in their cells.
  void PaintDigits(TCanvas& canvas);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // Colour of segment k (a, f, b, g, e, c, d) of each image.
  void SetDigitSegments(int image, const std::array<bool, 7>& on);
  int numDigits_ = 6;
  int value_ = 0;
  int digitHeight_ = 30;
  int digitWidth_ = 20;
  int lineWidth_ = 5;
  TColor background_ = 0x008080;
  std::array<std::array<TColor, 7>, 11> colors_{};
  std::array<TBitmap, 11> images_;
  TBitmap work_;
};

class T7Segment : public TPanelElement {
 public:
  T7Segment();

  TLcdDisplay& Painter() { return *painter_; }
  const TLcdDisplay& Painter() const { return *painter_; }

  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  void SetHintergrundFarbe(TColor color) override;

 private:
  TLcdDisplay* painter_;
};

class THexDisplay : public TPanelElement {
 public:
  THexDisplay();

  int Stand() const { return stand_; }
  // Repaints even when unchanged; outside 0..15 the shown character stays.
  void SetStand(int value);
  TColor ZeichenFarbe() const { return zeichenFarbe_; }
  void SetZeichenFarbe(TColor color);
  char ShownChar() const { return shown_; }

  void Paint(TCanvas& canvas) override;
  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;

 private:
  void UpdateShownChar();
  int stand_ = 0;
  TColor zeichenFarbe_ = 0x00FF00;
  char shown_ = '0';
};
