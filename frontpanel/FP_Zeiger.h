// The pointer instrument of the front panel: the element holds range, unit,
// caption, characteristic and colour scheme; its movement paints scale, texts
// and needle in one of eight layouts and moves the needle with an adjustable
// inertia on a 50 ms timer.
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Text.h"
#include "frontpanel/FP_Element.h"

enum class TFarbStil : std::uint8_t { schwarz, weiss, gelb };

// A text of the movement: never shown as a control, only drawn.
struct TMeterText {
  std::string Text;
  int FontHeight = 10;  // pixels
  TPoint Pos;
};

class tmesswerk : public QWidget {
 public:
  static constexpr double kPi = 3.14159265358979323846;
  static constexpr double kLow = 5 * kPi / 4, kHigh = 3 * kPi / 4;

  explicit tmesswerk(QWidget* parent);
  ~tmesswerk() override;

  std::int16_t MSkalenteile = 20;
  std::int16_t MGrossStart = 1;
  std::int16_t MGrossSchritt = 5;
  std::int16_t MTraegheit = 20;
  double TargetAngle = kLow;
  double CurrentAngle = kLow;
  TColor ScaleColour = 0x000000;
  TColor NeedleColour = 0x0000FF;
  TColor MirrorColour = clr::BtnFace;
  TColor BackgroundColour = 0xFFFFFF;
  bool NoOwnBackground = false;
  bool Busy = false;
  // 0..7.
  std::uint8_t Layout = 0;
  // 0 linear, 1 logarithmic up, 2 logarithmic down, 3 none.
  std::uint8_t ScaleCharacteristic = 0;
  // The panel's colour, which shows where the movement has no background of its own.
  TColor PanelColour = 0xFFFFFF;
  TMeterText UnitText, LeftText, RightText, CaptionText;

  // The geometry of the layout at the movement's size.
  TPoint Pivot() const;
  // B: the base length of the layout; the scale radius B + B div 8; the mirror's radius.
  int Base() const;
  int ScaleRadius() const { return Base() + Base() / 8; }
  int MirrorRadius() const;
  TPoint ScalePoint(double angle, double radius) const;
  TPoint Tip(double angle) const;
  // The two lines of the needle at a tip: from, to, from, to.
  std::array<TPoint, 4> NeedleLines(TPoint tip) const;
  // The aspect ratio of a layout; -1 for the free ones.
  static double AspectRatio(int layout);

  // A new target; with inertia 0 the needle jumps there.
  void SetTarget(double angle);
  // One 50 ms step of the inertia: five sub-steps toward the target. The panel's
  // one 50 ms timer calls it for every needle on its way.
  void TimerTick();
  bool Moving() const { return moving_; }
  TPoint LastTip() const { return lastTip_; }

  // The four texts placed at the movement's size, measured on `canvas`.
  void LayoutTexts(TCanvas& canvas);
  void DrawScale(TCanvas& canvas);
  // Face and needle, all drawn now.
  void PaintMovement(TCanvas& canvas);
  // On: the window keeps the face (background, scale, texts) as a picture, made again
  // only when something it shows changes, and draws the needle over it. Off: every
  // paint draws the face anew. The pixels are the same either way.
  static inline bool KeepFace = true;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void MoveNeedle();
  void PaintFace(TCanvas& canvas);
  void PaintNeedle(TCanvas& canvas);
  // What the face shows; a kept face whose key differs is made again.
  struct TFaceKey {
    int Width = -1, Height = -1;
    double PixelRatio = 0;
    std::uint8_t Layout = 0, ScaleCharacteristic = 0;
    std::int16_t Divisions = 0, LongStart = 0, LongStep = 0;
    TColor Scale = 0, Mirror = 0, Background = 0;
    bool NoOwnBackground = false;
    std::string Unit, Left, Right, Caption;
    friend bool operator==(const TFaceKey&, const TFaceKey&) = default;
  };
  TFaceKey FaceKey(double pixelRatio) const;
  void MakeFace(TFaceKey key);

  TFaceKey faceKey_;
  QImage face_;
  TPoint lastTip_{-1, -1};
  bool moving_ = false;
  // Its place in the list of the shared timer.
  std::size_t tickerIndex_ = 0;
  friend class TMeterTicker;
};

class TMeter : public TPanelElement {
 public:
  TMeter();

  double MLinks() const { return left_; }
  double MRechts() const { return right_; }
  double MWert() const { return value_; }
  const std::string& MEinheit() const { return unit_.Text(); }
  const std::string& Caption() const { return messwerk_->CaptionText.Text; }
  TFarbStil FarbStil() const { return style_; }
  // 0 linear, 1 logarithmic up, 2 logarithmic down.
  std::uint8_t Charakteristik = 0;

  void SetMWert(double x);
  void SetMLinks(double v);
  void SetMRechts(double v);
  void SetMEinheit(const std::string& unit);
  void SetCaption(const std::string& caption);
  void SetFarbStil(TFarbStil style);
  // Kept within 0..100.
  void SetMSkalenteile(int n);
  void SetMGrossStart(int n);
  void SetMGrossSchritt(int n);
  void SetMTraegheit(int n);
  void SetLayout(int layout);
  void UpdateLabels();

  tmesswerk& Messwerk() { return *messwerk_; }

  void WriteToStream(TStream& stream, TWriter& writer) override;
  void ReadFromStream(TStream& stream, TReader& reader, std::uint8_t version) override;
  int EditProperties() override;
  Extended GetAspectRatio() const override { return tmesswerk::AspectRatio(messwerk_->Layout); }
  void SetBisteTransparent(bool flag) override;
  void SetHintergrundFarbe(TColor color) override;
  void ElementResized(int oldWidth, int oldHeight, int newWidth, int newHeight) override;

 private:
  void RefreshBackgroundFlag();
  void SetScaleSetting(std::int16_t& setting, int n);
  void ApplyAspect();

  double left_ = 0;
  double right_ = 100;
  double value_ = 0;
  TRawShortString<255> unit_;
  TRawShortString<20> caption_;
  TFarbStil style_ = TFarbStil::weiss;
  tmesswerk* messwerk_;
};

// The dialog's picture of a layout, drawn by the movement painter.
void PaintMeterLayoutPicture(TBitmap& bitmap, int layout);
