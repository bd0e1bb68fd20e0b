/*
 * Draws a lamp as four nested polygons with a shaded lens, plus a glow in a separate widget.
 * Changes of shape or size refit the control through FitToRotation, which ends in BuildOutlines,
 * and then PrepareImages drops the state images; changes of colour or picture just drop them.
 * Painting renders what is missing from the outlines and the settings, so the outlines have to
 * match the control's current size by then. SyncHalo decides from the light's state whether the
 * glow exists, where it sits and in which widget, and is called again after switches, moves,
 * resizes and changes of parent.
 */
#include "frontpanel/IAgaloLED.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/Numeric.h"

namespace {

constexpr double kPi = std::numbers::pi;

int IAgaloLEDRnd(double v) { return static_cast<int>(DelphiRound(v)); }

// Channels saturate instead of wrapping: 223 and 224 both give 255. The default border colour
// 0x808080 becomes 160 per channel here and 96 in DarkenColor32, which makes the two sides of a
// bevel.
TColor LightenColor32(TColor c) {
  auto up = [](int v) { return v < 224 ? v + 32 : 255; };
  const TColor rgb = ColorToRGB(c);
  return RGBColor(up(GetRValue(rgb)), up(GetGValue(rgb)), up(GetBValue(rgb)));
}

TColor DarkenColor32(TColor c) {
  auto down = [](int v) { return v < 32 ? 0 : v - 32; };
  const TColor rgb = ColorToRGB(c);
  return RGBColor(down(GetRValue(rgb)), down(GetGValue(rgb)), down(GetBValue(rgb)));
}

// Every byte of the picture moved by `delta`, clamped to 0..255.
QImage ShiftedCopy(const QImage& picture, int delta) {
  // RGB32 lets the rows be read as QRgb. The conversion may share pixels with the source, but the
  // non-const scanLine detaches first, so the caller's picture stays unchanged.
  QImage copy = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < copy.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x) {
      const QRgb p = line[x];
      line[x] = qRgb(std::clamp(qRed(p) + delta, 0, 255), std::clamp(qGreen(p) + delta, 0, 255),
                     std::clamp(qBlue(p) + delta, 0, 255));
    }
  }
  return copy;
}

// Above this many pixels a light keeps no state images: it is larger than a
// screen shows, and two images of it would take gigabytes.
constexpr qint64 kMaxImagePixels = 2048 * 2048;

// A picture over the whole w x h area, stretched or tiled from the top left; of
// the tiles only those reaching into `area` are drawn.
void DrawSubstance(QPainter& p, const QImage& picture, TIAglSubstanceMode mode, int w, int h, const QRect& area) {
  if (mode == iasmStretch) {
    p.drawImage(QRect(0, 0, w, h), picture);
    return;
  }
  // These sizes are divisors below, so the picture must not be null; RenderImage tests for that
  // before calling.
  const int sw = picture.width(), sh = picture.height();
  // Tiles are counted from the control's corner, not from the area's, so partial paints join
  // without a seam. With tiles 10 wide and an area from x 25 to 47, columns 2 to 4 are drawn.
  for (int i = std::max(0, area.left() / sw); i <= std::min(w, area.right()) / sw; ++i)
    for (int j = std::max(0, area.top() / sh); j <= std::min(h, area.bottom()) / sh; ++j)
      p.drawImage(i * sw, j * sh, picture);
}

// The ring between two outlines as quadrilaterals (a i, b i, b i+1, a i+1).
QPolygon Quad(const TIAglPoly& a, const TIAglPoly& b, std::size_t i) {
  // The last edge wraps round to point 0. Both outlines need the same number of points in the same
  // order, which BuildOutlines ensures by deriving one from the other.
  const std::size_t n = (i + 1) % a.size();
  return QPolygon({a[i], b[i], b[n], a[n]});
}

// The direction of edge i -> i+1 with the y axis up, in tenths of a degree.
int EdgeAngle(const TIAglPoly& poly, std::size_t i) {
  const QPoint a = poly[i], b = poly[(i + 1) % poly.size()];
  // Qt's y grows downwards, hence the swapped operands. An edge from (0,0) to (10,10) gives dx 10
  // and dy -10, so -450.
  const int dx = b.x() - a.x(), dy = a.y() - b.y();
  if (dx != 0) return IAgaloLEDRnd(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 1800 / kPi);
  if (dy > 0) return 900;
  if (dy < 0) return -900;
  // Two neighbouring points can round to the same pixel; such an edge has no direction and counts
  // as 0.
  return 0;
}

}  // namespace

// Adds the glow of a lit light to whatever lies beneath it; Qt repaints what it
// covered when it hides or moves, which takes the old glow away.
class THaloWidget : public QWidget {
 public:
  // Keeps a reference to the light, so the glow must not outlive it; the light's destructor
  // deletes the glow for that reason.
  THaloWidget(QWidget* parent, const TIAgaloLED& light) : QWidget(parent), light_(light) {
    // The glow is raised above the widgets around it, so without this it would swallow clicks
    // meant for them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const int bw = width(), bh = height();
    // Only what is painted: the glow of a giant light would not fit in memory.
    const QRect area = event->rect() & rect();
    if (area.isEmpty()) return;
    const TColor c = ColorToRGB(light_.LedPlasticColor());
    const int cr = GetRValue(c), cg = GetGValue(c), cb = GetBValue(c);
    QImage glow(area.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = area.top(); y <= area.bottom(); ++y) {
      // The row pointer is shifted back by the area's left edge, so that line[x] can be indexed
      // with the widget's own x.
      auto* line = reinterpret_cast<QRgb*>(glow.scanLine(y - area.top())) - area.left();
      const double ny = 2.0 * y / bh - 1;
      for (int x = area.left(); x <= area.right(); ++x) {
        const double nx = 2.0 * x / bw - 1;
        // Brightness falls linearly from the centre and reaches 0 on the ellipse that touches the
        // widget's edges; beyond it the value is negative and clamps to 0. At intensity 5 the
        // centre gets 255 * 5 / 10, about 128.
        const int g =
            std::clamp(IAgaloLEDRnd((255 - 255 * std::sqrt(nx * nx + ny * ny)) * light_.GaloIntensity() / 10), 0, 255);
        const int r = g * cr / 255, gr = g * cg / 255, b = g * cb / 255;
        // A premultiplied pixel may not have a channel above its alpha, so the largest channel
        // serves as alpha. Where g is 0 the pixel is empty and adds nothing.
        line[x] = qRgba(r, gr, b, std::max({r, gr, b}));
      }
    }
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.drawImage(area.topLeft(), glow);
  }

 private:
  const TIAgaloLED& light_;
};

TIAgaloLED::TIAgaloLED(QWidget* parent) : QWidget(parent), rng_(std::random_device{}()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  WatchOwner();
  // The default grain source needs n of at least 1; RenderImage passes 3 * plasticDepth_, which is
  // 3 or more.
  noise_ = [this](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); };
  QWidget::setGeometry(0, 0, 24, 14);
  BuildOutlines();
  PrepareImages();
}

// The glow is a child of the host, not of the light, so it has to be deleted here. Both pointers
// are QPointers and read null if the parent side was destroyed first.
TIAgaloLED::~TIAgaloLED() {
  if (owner_) owner_->removeEventFilter(this);
  delete halo_;
}

// The grain is baked into the state images, so a new source shows only after they are rendered
// again.
void TIAgaloLED::SetNoise(TNoise noise) {
  noise_ = std::move(noise);
  Rerender();
}

QWidget* TIAgaloLED::Halo() const { return halo_; }

// A depth stored under style iablsNone counts as 0, in step with BuildOutlines, where such a ring
// collapses onto the outline inside it.
int TIAgaloLED::RingWidth() const {
  return gap_ + (innerStyle_ != iablsNone ? innerDepth_ : 0) + (outerStyle_ != iablsNone ? outerDepth_ : 0);
}

// True at 0, 900, -900 and 1800. The smallest step off an axis, one tenth of a degree, already
// gives a sine of about 0.0017, well above the tolerance.
bool TIAgaloLED::AxisAligned() const {
  const double a = angle_ * kPi / 1800;
  return std::fabs(std::cos(a)) < 0.0001 || std::fabs(std::sin(a)) < 0.0001;
}

// ---- setters ----

namespace {
// Reports whether the value changed, so setters skip the rebuild for a repeated value. Callers put
// the range test before it, which keeps a rejected value from being stored.
template <class T>
bool Assign(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void TIAgaloLED::Reshape() {
  FitToRotation();
  PrepareImages();
  update();
}

void TIAgaloLED::Rerender() {
  PrepareImages();
  update();
}

void TIAgaloLED::SetLedClass(TIALedClass value) {
  // The switch in BuildOutlines has no default branch, so an unknown class would leave the light
  // without points.
  if (value > ialcTrapezium) return;
  if (Assign(ledClass_, value)) Reshape();
}

// Brings the angle into -1799..1800 before comparing, so a full turn more causes no rebuild: 2700
// becomes -900 and -1800 becomes 1800.
void TIAgaloLED::SetAngle(int value) {
  while (value > 1800) value -= 3600;
  while (value <= -1800) value += 3600;
  if (Assign(angle_, value)) Reshape();
}

void TIAgaloLED::SetGap(int value) {
  if (value >= 0 && Assign(gap_, value)) Reshape();
}

void TIAgaloLED::SetInnerBorderStyle(TIABorderLedStyle value) {
  if (value <= iablsNone && Assign(innerStyle_, value)) Reshape();
}

void TIAgaloLED::SetOuterBorderStyle(TIABorderLedStyle value) {
  if (value <= iablsNone && Assign(outerStyle_, value)) Reshape();
}

void TIAgaloLED::SetInnerBorderDepth(int value) {
  if (value >= 0 && Assign(innerDepth_, value)) Reshape();
}

void TIAgaloLED::SetOuterBorderDepth(int value) {
  if (value >= 0 && Assign(outerDepth_, value)) Reshape();
}

void TIAgaloLED::SetLedWidth(int value) {
  if (value >= 0 && Assign(ledWidth_, value)) Reshape();
}

void TIAgaloLED::SetLedHeight(int value) {
  if (value >= 0 && Assign(ledHeight_, value)) Reshape();
}

void TIAgaloLED::SetGapColor(TColor value) {
  if (Assign(gapColor_, value)) Rerender();
}

void TIAgaloLED::SetBorderColor(TColor value) {
  if (Assign(borderColor_, value)) Rerender();
}

void TIAgaloLED::SetLedPlasticColor(TColor value) {
  if (!Assign(plasticColor_, value)) return;
  Rerender();
  // The glow takes the lens colour.
  if (halo_ && halo_->isVisible()) halo_->update();
}

// The range keeps the noise argument at 3 or more and limits the lens margin in RenderImage to
// half of the smaller radius.
void TIAgaloLED::SetLedPlasticDepth(int value) {
  if (value >= 1 && value <= 10 && Assign(plasticDepth_, value)) Rerender();
}

// Drops both images, so the next paint renders them again with fresh grain; ShowLedOn keeps them
// and just swaps which one is drawn.
void TIAgaloLED::SetLedOn(bool value) {
  if (!Assign(ledOn_, value)) return;
  PrepareImages();
  update();
  SyncHalo();
}

void TIAgaloLED::ShowLedOn(bool value) {
  if (!Assign(ledOn_, value)) return;
  update();
  SyncHalo();
}

void TIAgaloLED::SetLedPlasticSubsMode(TIAglSubstanceMode value) {
  if (value <= iasmStretch && Assign(plasticMode_, value)) Rerender();
}

void TIAgaloLED::SetBorderSubsMode(TIAglSubstanceMode value) {
  if (value <= iasmStretch && Assign(borderMode_, value)) Rerender();
}

void TIAgaloLED::SetBorderSubstance(const QImage& picture) {
  borderSubstance_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
  // The shifted copies belong to the old picture. Clearing them first matters when the new one is
  // null, because MakeSubstanceCopies then returns early and the rings must fall back to plain
  // colours.
  borderLight_ = borderDark_ = QImage();
  MakeSubstanceCopies();
  Rerender();
}

void TIAgaloLED::SetLedPlasticSubstance(const QImage& picture) {
  plasticSubstance_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
  Rerender();
}

void TIAgaloLED::MakeSubstanceCopies() {
  if (borderSubstance_.isNull()) return;
  borderLight_ = ShiftedCopy(borderSubstance_, 64);
  borderDark_ = ShiftedCopy(borderSubstance_, -64);
}

void TIAgaloLED::SetGaloON(bool value) {
  if (!Assign(galoOn_, value)) return;
  SyncHalo();
  update();
}

// Size 0 is accepted and makes SyncHalo hide the glow.
void TIAgaloLED::SetGaloSize(int value) {
  if (value < 0 || value > 49 || !Assign(galoSize_, value)) return;
  SyncHalo();
  update();
}

void TIAgaloLED::SetGaloIntensity(int value) {
  if (value < 1 || value > 10 || !Assign(galoIntensity_, value)) return;
  // Intensity affects neither the glow's place nor its visibility, so a repaint is enough.
  if (halo_) halo_->update();
}

// ---- geometry ----

void TIAgaloLED::Geometry(int left, int top, int width, int height) {
  // Negative sizes become 0. SyncHalo is called directly because Qt holds back move and resize
  // events while a widget is hidden.
  QWidget::setGeometry(left, top, std::max(width, 0), std::max(height, 0));
  SyncHalo();
}

void TIAgaloLED::SetBounds(int left, int top, int width, int height) {
  // A size the light already has is no resize: only the place changes.
  if (width == this->width() && height == this->height()) {
    Geometry(left, top, width, height);
    return;
  }
  // The requested size is applied first and then judged: Resized derives the lens from it, or puts
  // the fitted size back when the light stands askew.
  Geometry(left, top, width, height);
  Resized(width, height);
}

void TIAgaloLED::SetWidth(int value) {
  if (!AxisAligned()) return;
  fittedWidth_ = value;
  SetBounds(x(), y(), value, height());
}

void TIAgaloLED::SetHeight(int value) {
  if (!AxisAligned()) return;
  fittedHeight_ = value;
  SetBounds(x(), y(), width(), value);
}

void TIAgaloLED::Resized(int width, int height) {
  const bool aligned = AxisAligned();
  // At a slanted angle width and height each mix both lens sides, so a foreign size is refused
  // rather than converted.
  if (!aligned && (width != fittedWidth_ || height != fittedHeight_)) {
    Geometry(x(), y(), fittedWidth_, fittedHeight_);
    return;
  }
  if (aligned) {
    const double a = angle_ * kPi / 1800;
    // Upright means 0 or 1800; at 900 or -900 the sides swap. A 40 x 20 control at 900 with rings
    // of 2 gets a lens 16 wide and 36 high, which FitToRotation turns back into 40 x 20.
    const bool upright = std::fabs(std::fabs(std::cos(a)) - 1) < 0.0001;
    const int o2 = 2 * RingWidth();
    // The lens stops at 0, so a box narrower than its rings grows back: width 3 with rings of 2
    // gives lens 0 and a fitted width of 4.
    ledWidth_ = std::max(0, (upright ? width : height) - o2);
    ledHeight_ = std::max(0, (upright ? height : width) - o2);
  }
  FitToRotation();
  PrepareImages();
  update();
}

void TIAgaloLED::FitToRotation() {
  const double a = angle_ * kPi / 1800;
  const int o = RingWidth();
  const double w = 2 * o + ledWidth_, h = 2 * o + ledHeight_;
  // The bounding box of the rotated rectangle. A lens of 22 x 12 with rings of 2 makes 26 x 16; at
  // 450 both sides become 42 * 0.7071, rounded to 30.
  fittedWidth_ = IAgaloLEDRnd(std::fabs(std::cos(a) * w) + std::fabs(std::sin(a) * h));
  fittedHeight_ = IAgaloLEDRnd(std::fabs(std::sin(a) * w) + std::fabs(std::cos(a) * h));
  Geometry(x(), y(), fittedWidth_, fittedHeight_);
  // Has to follow Geometry, because the outlines are centred on the control's new width and
  // height.
  BuildOutlines();
}

void TIAgaloLED::BuildOutlines() {
  const int o = RingWidth(), W = ledWidth_, H = ledHeight_;
  // Lens points and the unit direction each moves in; trapezium tops move sideways by d div 2.
  std::vector<QPointF> lens, dir;
  std::vector<bool> halfX;
  // Points must be added clockwise as seen on screen. The bevel takes its lit and shaded sides
  // from the direction of the edges, so the reverse order would swap them.
  auto add = [&](double x, double y, double dx, double dy, bool half = false) {
    lens.emplace_back(x, y);
    dir.emplace_back(dx, dy);
    halfX.push_back(half);
  };
  // At least 1, so the angle steps below do not divide by zero for an empty lens. A 22 x 12
  // ellipse gets 44 points.
  const int m = std::max({W, H, 1});
  switch (ledClass_) {
    case ialcRect:
      add(o, o, -1, -1);
      add(o + W, o, 1, -1);
      add(o + W, o + H, 1, 1);
      add(o, o + H, -1, 1);
      break;
    case ialcRound:
      for (int i = 0; i < 2 * m; ++i) {
        const double t = i * kPi / m;
        add(o + W / 2.0 + W / 2.0 * std::sin(t), o + H / 2.0 - H / 2.0 * std::cos(t), std::sin(t), -std::cos(t));
      }
      break;
    case ialcRomb:
      add(o + W / 2, o, 0, -1);
      add(o + W, o + H / 2, 1, 0);
      add(o + W / 2, o + H, 0, 1);
      add(o, o + H / 2, -1, 0);
      break;
    case ialcHalfCircle:
      for (int i = 0; i < 2 * m; ++i) {
        // Dividing by 2 * m - 1 puts the last arc point exactly at half a turn, on the lower
        // corner.
        const double t = i * kPi / (2 * m - 1);
        add(o + W * std::sin(t), o + H / 2.0 - H / 2.0 * std::cos(t), std::sin(t), -std::cos(t));
      }
      // Both corners repeat the arc's end points but move diagonally, so the rings also run along
      // the flat left side.
      add(o, o + H, -1, 1);
      add(o, o, -1, -1);
      break;
    case ialcTriangle:
      add(o + W / 2, o, 0, -1);
      add(o + W, o + H, 1, 1);
      add(o, o + H, -1, 1);
      break;
    case ialcTrapezium:
      add(o + W / 4, o, -1, -1, true);
      add(o + (3 * W) / 4, o, 1, -1, true);
      add(o + W, o + H, 1, 1);
      add(o, o + H, -1, 1);
      break;
  }
  auto moved = [&](const TIAxyPoly& from, int d) {
    TIAxyPoly to(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
      // Integer halving: a trapezium top moved out by 3 shifts 1 sideways and 3 up.
      const double dx = halfX[i] ? dir[i].x() * (d / 2) : dir[i].x() * d;
      to[i] = from[i] + QPointF(dx, dir[i].y() * d);
    }
    return to;
  };
  realPolys_[0] = lens;
  realPolys_[1] = moved(realPolys_[0], gap_);
  // Each outline grows from the previous one. Without a style it equals its predecessor, so the
  // four outlines keep matching indices and the ring has no area.
  realPolys_[2] = innerStyle_ == iablsNone ? realPolys_[1] : moved(realPolys_[1], innerDepth_);
  realPolys_[3] = outerStyle_ == iablsNone ? realPolys_[2] : moved(realPolys_[2], outerDepth_);

  // Rotated about the centre of the unrotated box onto the centre of the control.
  const double a = angle_ * kPi / 1800, ca = std::cos(a), sa = std::sin(a);
  const double bx = (2 * o + W) / 2.0, by = (2 * o + H) / 2.0;
  const double cx = width() / 2.0, cy = height() / 2.0;
  for (int k = 0; k < 4; ++k) {
    polys_[k].resize(realPolys_[k].size());
    for (std::size_t i = 0; i < realPolys_[k].size(); ++i) {
      const QPointF p = realPolys_[k][i];
      // With y pointing down, these signs turn a positive angle counter-clockwise on screen: at
      // 900 a point right of the centre ends up above it.
      const double x = cx + ca * (p.x() - bx) + sa * (p.y() - by);
      const double y = cy - sa * (p.x() - bx) + ca * (p.y() - by);
      realPolys_[k][i] = QPointF(x, y);
      polys_[k][i] = QPoint(IAgaloLEDRnd(x), IAgaloLEDRnd(y));
    }
  }
  // Uses the same rounded points as the drawing, so the window's edge and the outer ring agree.
  setMask(QRegion(QPolygon(QList<QPoint>(polys_[3].begin(), polys_[3].end())), Qt::OddEvenFill));
  update();
}

// ---- rendering ----

bool TIAgaloLED::IsShadedEdge(int angle) {
  // For a clockwise rectangle the top edge runs at 0 and the left at 900, both lit; the right at
  // -900 and the bottom at 1800 are shaded. Sums beyond 1800 work too, since just sine and cosine
  // are used.
  const double a = angle * kPi / 1800, s = std::sin(a), c = std::cos(a);
  const double r = 1 / std::sqrt(2.0);
  return (s > 0 && c <= -r) || (s <= 0 && c <= r);
}

void TIAgaloLED::PrepareImages() {
  // Every change of a light's look comes here, often several in a row while a
  // record is read: the images are rendered once, when first shown.
  imagesReady_ = false;
  onImage_ = offImage_ = QImage();
}

void TIAgaloLED::EnsureImages() const {
  if (imagesReady_) return;
  // At least one pixel, so that even a control of size 0 gets a valid, black image.
  const QRect all(0, 0, std::max(width(), 1), std::max(height(), 1));
  RenderImage(offImage_, false, all);
  RenderImage(onImage_, true, all);
  imagesReady_ = true;
}

const QImage& TIAgaloLED::OnImage() const {
  EnsureImages();
  return onImage_;
}

const QImage& TIAgaloLED::OffImage() const {
  EnsureImages();
  return offImage_;
}

void TIAgaloLED::RenderImage(QImage& image, bool on, const QRect& area) const {
  const int wc = width(), hc = height();
  image = QImage(area.size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  if (wc <= 0 || hc <= 0) return;
  // A lit lens has its full colour, an unlit one half of it: 255 stays 255 or becomes 127.
  const int f = on ? 2 : 1;
  const int o = RingWidth();
  const bool substance = !plasticSubstance_.isNull();
  if (substance) {
    // The inner block ends this painter before the loop below writes to the pixels directly, and
    // the picture must be in place by then because the loop reads it back.
    QPainter p(&image);
    p.translate(-area.left(), -area.top());
    DrawSubstance(p, plasticSubstance_, plasticMode_, wc, hc, area);
  }
  const TColor c = ColorToRGB(plasticColor_);
  const int lr = (GetRValue(c) * f) / 2, lg = (GetGValue(c) * f) / 2, lb = (GetBValue(c) * f) / 2;
  const double r1 = wc / 2.0 - o, r2 = hc / 2.0 - o;
  // A greater depth enlarges v, which shrinks the divisor and steepens the fall towards the rim.
  const double v = plasticDepth_ / 20.0 * std::min(r1, r2);
  const double divisor = r1 + r2 - 2 * v;
  const double k = substance ? 127 : 90;
  for (int y = area.top(); y <= std::min(area.bottom(), hc - 1); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y - area.top())) - area.left();
    for (int x = area.left(); x <= std::min(area.right(), wc - 1); ++x) {
      // Brightest at the centre, falling with the sum of both distances. For 26 x 16 with rings of
      // 2 and depth 5, r1 is 11, r2 is 6, v is 1.5 and the divisor 14; a summed distance of 17
      // gives 255 - 90 * 17 / 14, so 146.
      int s = divisor == 0 ? 0 : IAgaloLEDRnd(255 - k * (std::fabs(x - wc / 2.0) + std::fabs(y - hc / 2.0)) / divisor);
      // Depth also sets the grain: at 5 the shift is between +1 and +15, at 10 between -14 and
      // +15. The clamp keeps s usable as a fraction of 255.
      s = std::clamp(s + 15 - noise_(3 * plasticDepth_), 0, 255);
      if (substance) {
        const QRgb p = line[x];
        line[x] = qRgb(s * ((qRed(p) * f) / 2) / 255, s * ((qGreen(p) * f) / 2) / 255, s * ((qBlue(p) * f) / 2) / 255);
      } else {
        line[x] = qRgb(s * lr / 255, s * lg / 255, s * lb / 255);
      }
    }
  }

  QPainter p(&image);
  p.translate(-area.left(), -area.top());
  p.setPen(Qt::NoPen);
  const std::size_t n = polys_[0].size();
  auto fill = [&](const QPainterPath& region, const QImage& picture, TColor color) {
    if (region.isEmpty()) return;
    if (!picture.isNull()) {
      // Saving and restoring keeps this clip from cutting off the regions filled afterwards. Tiles
      // start at the control's corner for each region, so the pattern runs on across ring borders.
      p.save();
      p.setClipPath(region);
      DrawSubstance(p, picture, borderMode_, wc, hc, area);
      p.restore();
    } else {
      p.fillPath(region, ToQColor(color));
    }
  };
  if (gap_ != 0) {
    QPainterPath region;
    // Neighbouring quadrilaterals can overlap after rounding; with the odd-even rule such an
    // overlap would become a hole.
    region.setFillRule(Qt::WindingFill);
    for (std::size_t i = 0; i < n; ++i) region.addPolygon(Quad(polys_[0], polys_[1], i));
    fill(region, borderSubstance_, gapColor_);
  }
  // A ring's quadrilaterals go to the lit or the shaded side by the direction of their edge.
  auto ring = [&](const TIAglPoly& from, const TIAglPoly& to, TIABorderLedStyle style) {
    if (style == iablsNone) return;
    QPainterPath lit, shaded;
    lit.setFillRule(Qt::WindingFill);
    shaded.setFillRule(Qt::WindingFill);
    for (std::size_t i = 0; i < n; ++i) {
      // A sunken ring is a raised one with its edges turned by half a circle: the top edge at 0 is
      // lit when raised, and at 1800 shaded when sunken.
      const int e = EdgeAngle(to, i) + (style == iablsDown ? 1800 : 0);
      (IsShadedEdge(e) ? shaded : lit).addPolygon(Quad(from, to, i));
    }
    const bool copies = !borderLight_.isNull() && !borderDark_.isNull();
    fill(lit, copies ? borderLight_ : QImage(), LightenColor32(borderColor_));
    fill(shaded, copies ? borderDark_ : QImage(), DarkenColor32(borderColor_));
  };
  ring(polys_[2], polys_[3], outerStyle_);
  ring(polys_[1], polys_[2], innerStyle_);
}

// ---- painting and the halo ----

void TIAgaloLED::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // Widened to 64 bits before multiplying, as the product for a huge light would overflow an int.
  if (static_cast<qint64>(width()) * height() <= kMaxImagePixels) {
    EnsureImages();
    p.drawImage(0, 0, ledOn_ ? onImage_ : offImage_);
  } else if (const QRect area = event->rect() & rect(); !area.isEmpty()) {
    QImage part;
    RenderImage(part, ledOn_, area);
    p.drawImage(area.topLeft(), part);
  }
  // A small red mark in the top left corner shows that the owner has the keyboard focus; the mask
  // hides whatever part of it lies outside the outline.
  if (parentWidget() && parentWidget()->hasFocus()) {
    p.setPen(QColor(255, 0, 0));
    p.setBrush(QColor(255, 0, 0));
    p.drawPolygon(QPolygon({QPoint(3, 0), QPoint(5, 5), QPoint(0, 3)}));
  }
}

void TIAgaloLED::moveEvent(QMoveEvent*) { SyncHalo(); }

bool TIAgaloLED::event(QEvent* e) {
  // The base class goes first, so SyncHalo sees the widget after Qt has handled the change.
  const bool handled = QWidget::event(e);
  switch (e->type()) {
    case QEvent::ParentChange:
      // Before SyncHalo, so that the new owner's later moves are followed as well.
      WatchOwner();
      SyncHalo();
      break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      SyncHalo();
      break;
    default:
      break;
  }
  return handled;
}

bool TIAgaloLED::eventFilter(QObject* watched, QEvent* e) {
  // The owner moves, changes size or place, or shows and hides with the light inside it.
  if (watched == owner_) {
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ParentChange:
        SyncHalo();
        break;
      default:
        break;
    }
  }
  // The owner's events are just observed here and passed on to the base class.
  return QWidget::eventFilter(watched, e);
}

void TIAgaloLED::WatchOwner() {
  if (owner_ == parentWidget()) return;
  if (owner_) owner_->removeEventFilter(this);
  owner_ = parentWidget();
  if (owner_) owner_->installEventFilter(this);
}

QWidget* TIAgaloLED::HaloHost() const {
  QWidget* owner = parentWidget();
  if (!owner) return nullptr;
  return owner->parentWidget() ? owner->parentWidget() : owner;
}

void TIAgaloLED::SyncHalo() {
  QWidget* host = HaloHost();
  // isVisibleTo asks whether the light would show if the host did, so the glow can be set up
  // before the panel itself is on screen.
  const bool shown = ledOn_ && galoOn_ && galoSize_ > 0 && host && isVisibleTo(host);
  if (!shown) {
    if (halo_) halo_->hide();
    return;
  }
  // A widget left in a former host would be placed by the wrong coordinates, so the glow is made
  // anew when the host changes.
  if (!halo_ || halo_->parentWidget() != host) {
    delete halo_;
    halo_ = new THaloWidget(host, *this);
  }
  const int g = galoSize_;
  const QPoint at = mapTo(host, QPoint(0, 0));
  // Widened by the glow size on each side: size 10 round a 26 x 16 light gives 46 x 36, starting
  // 10 left of and above it.
  halo_->setGeometry(at.x() - g, at.y() - g, width() + 2 * g, height() + 2 * g);
  // Over everything at its place, the light included, as a glow on the screen would be.
  halo_->raise();
  halo_->show();
  halo_->update();
}
