// The indicator light the lamp, the switch element and its look dialog share: a
// lens of one of six shapes with a gap ring and two bevelled rings, rotatable in
// tenths of a degree, its window clipped to the outermost ring. Both state images
// are rendered once when first needed, so switching the light costs one repaint;
// a light larger than any screen (a damaged record) keeps no images and renders
// only the part a paint asks for. The glow around a
// lit light is drawn by a widget in the one that holds the light's owner, over
// everything there, so it reaches past the owner's edges and goes wherever the
// light goes.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "platform/Types.h"

enum TIALedClass : std::uint8_t { ialcRect, ialcRound, ialcRomb, ialcHalfCircle, ialcTriangle, ialcTrapezium };
enum TIABorderLedStyle : std::uint8_t { iablsUp, iablsDown, iablsNone };
enum TIAglSubstanceMode : std::uint8_t { iasmTile, iasmStretch };

using TIAglPoly = std::vector<QPoint>;
using TIAxyPoly = std::vector<QPointF>;

class TIAgaloLED : public QWidget {
 public:
  explicit TIAgaloLED(QWidget* parent = nullptr);
  ~TIAgaloLED() override;

  // A uniform integer in 0 .. n-1; the grain of the lens. Tests install one that always answers 0.
  using TNoise = std::function<int(int n)>;
  void SetNoise(TNoise noise);

  // Geometry: accepted only while the light is axis-aligned; otherwise it snaps back to its fitted size.
  void SetBounds(int left, int top, int width, int height);
  void SetWidth(int value);
  void SetHeight(int value);

  TIALedClass LedClass() const { return ledClass_; }
  void SetLedClass(TIALedClass value);
  int Angle() const { return angle_; }
  void SetAngle(int value);
  int Gap() const { return gap_; }
  void SetGap(int value);
  TColor GapColor() const { return gapColor_; }
  void SetGapColor(TColor value);
  TIABorderLedStyle InnerBorderStyle() const { return innerStyle_; }
  void SetInnerBorderStyle(TIABorderLedStyle value);
  TIABorderLedStyle OuterBorderStyle() const { return outerStyle_; }
  void SetOuterBorderStyle(TIABorderLedStyle value);
  int InnerBorderDepth() const { return innerDepth_; }
  void SetInnerBorderDepth(int value);
  int OuterBorderDepth() const { return outerDepth_; }
  void SetOuterBorderDepth(int value);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor value);
  TColor LedPlasticColor() const { return plasticColor_; }
  void SetLedPlasticColor(TColor value);
  int LedPlasticDepth() const { return plasticDepth_; }
  void SetLedPlasticDepth(int value);
  bool LedOn() const { return ledOn_; }
  void SetLedOn(bool value);
  // The owner's switch: shows the other state image, rendering nothing once the light has been shown.
  void ShowLedOn(bool value);
  int LedWidth() const { return ledWidth_; }
  void SetLedWidth(int value);
  int LedHeight() const { return ledHeight_; }
  void SetLedHeight(int value);
  TIAglSubstanceMode LedPlasticSubsMode() const { return plasticMode_; }
  void SetLedPlasticSubsMode(TIAglSubstanceMode value);
  TIAglSubstanceMode BorderSubsMode() const { return borderMode_; }
  void SetBorderSubsMode(TIAglSubstanceMode value);
  // A null or empty image empties the picture.
  const QImage& BorderSubstance() const { return borderSubstance_; }
  void SetBorderSubstance(const QImage& picture);
  const QImage& LedPlasticSubstance() const { return plasticSubstance_; }
  void SetLedPlasticSubstance(const QImage& picture);
  bool GaloON() const { return galoOn_; }
  void SetGaloON(bool value);
  int GaloSize() const { return galoSize_; }
  void SetGaloSize(int value);
  int GaloIntensity() const { return galoIntensity_; }
  void SetGaloIntensity(int value);

  // Gap, inner and outer ring widths together: how far the outline lies outside the lens.
  int RingWidth() const;
  const TIAglPoly& LedOutline() const { return polys_[0]; }
  const TIAglPoly& GapOutline() const { return polys_[1]; }
  const TIAglPoly& InnerOutline() const { return polys_[2]; }
  const TIAglPoly& OuterOutline() const { return polys_[3]; }
  // The full-size state images, rendered on first use after a change.
  const QImage& OnImage() const;
  const QImage& OffImage() const;
  // The glow widget, shown only while the light is on with its halo.
  QWidget* Halo() const;
  // Where the glow is drawn: the widget holding the light's owner (a panel element
  // on its panel), or the owner itself when nothing holds it.
  QWidget* HaloHost() const;

  // Edges running at 135..315 degrees (tenths of a degree, y up) lie in shadow.
  static bool IsShadedEdge(int angle);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildOutlines();
  void FitToRotation();
  // Marks both state images out of date; they are rendered when next needed.
  void PrepareImages();
  void EnsureImages() const;
  // The `area` of the control's picture in the given state, `area` its size.
  void RenderImage(QImage& image, bool on, const QRect& area) const;
  void Resized(int width, int height);
  void Geometry(int left, int top, int width, int height);
  bool AxisAligned() const;
  void Reshape();
  void Rerender();
  void SyncHalo();
  // Follows the owner's moves and changes, which move the glow along.
  void WatchOwner();
  void MakeSubstanceCopies();

  TIALedClass ledClass_ = ialcRect;
  int plasticDepth_ = 5;
  int gap_ = 0;
  TColor gapColor_ = 0x808080;
  int angle_ = 0;
  TIABorderLedStyle innerStyle_ = iablsNone;
  TIABorderLedStyle outerStyle_ = iablsDown;
  int innerDepth_ = 0;
  int outerDepth_ = 2;
  TColor borderColor_ = 0x808080;
  TColor plasticColor_ = 0x0000FF;
  bool ledOn_ = false;
  int ledWidth_ = 22;
  int ledHeight_ = 12;
  TIAglSubstanceMode plasticMode_ = iasmTile;
  TIAglSubstanceMode borderMode_ = iasmTile;
  bool galoOn_ = false;
  int galoSize_ = 10;
  int galoIntensity_ = 5;

  QImage borderSubstance_;
  QImage plasticSubstance_;
  QImage borderLight_;
  QImage borderDark_;
  int fittedWidth_ = 24;
  int fittedHeight_ = 14;
  // Lens, gap, inner and outer outline: real points and the same rounded.
  TIAglPoly polys_[4];
  TIAxyPoly realPolys_[4];
  mutable QImage onImage_;
  mutable QImage offImage_;
  mutable bool imagesReady_ = false;
  // Lives in the parent beside the light; the parent may free it first.
  QPointer<QWidget> halo_;
  QPointer<QWidget> owner_;
  mutable std::mt19937 rng_;
  TNoise noise_;
};
