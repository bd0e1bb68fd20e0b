/*
 * Draws pen, brush, text and picture calls, given in logical coordinates, through a QPainter so
 * that thin lines and boxes match the Windows desktop pixel for pixel. A drawing call logs itself
 * if a recording is on, asks Impl::Begin for the painter, maps its coordinates to device pixels
 * and takes colours and modes from the canvas's Pen, Brush and Font. The painter is opened on
 * first use and stays open between calls, so it has to be released before the image under it is
 * replaced; TBitmap and the non-const BitmapImage do that. Text goes through a per-thread list of
 * measured fonts, transparent bitmaps through a per-thread list of masks.
 */
#include "platform/Graphics.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>

#include "platform/Files.h"
#include "platform/GraphicsQt.h"
#include "platform/Jpeg.h"

// ---------------------------------------------------------------- colours

TColor ColorToRGB(TColor color) {
  // The XP desktop scheme; indices are the system colour numbers.
  static constexpr std::array<TColor, 31> kSystem = {
      RGBColor(0xD4, 0xD0, 0xC8),  // scroll bar
      RGBColor(0x00, 0x4E, 0x98),  // background
      RGBColor(0x00, 0x54, 0xE3),  // active caption
      RGBColor(0x7A, 0x96, 0xDF),  // inactive caption
      RGBColor(0xFF, 0xFF, 0xFF),  // menu
      RGBColor(0xFF, 0xFF, 0xFF),  // window
      RGBColor(0x00, 0x00, 0x00),  // window frame
      RGBColor(0x00, 0x00, 0x00),  // menu text
      RGBColor(0x00, 0x00, 0x00),  // window text
      RGBColor(0xFF, 0xFF, 0xFF),  // caption text
      RGBColor(0xD4, 0xD0, 0xC8),  // active border
      RGBColor(0xD4, 0xD0, 0xC8),  // inactive border
      RGBColor(0x80, 0x80, 0x80),  // application work space
      RGBColor(0x31, 0x6A, 0xC5),  // highlight
      RGBColor(0xFF, 0xFF, 0xFF),  // highlight text
      RGBColor(0xEC, 0xE9, 0xD8),  // button face
      RGBColor(0xAC, 0xA8, 0x99),  // button shadow
      RGBColor(0xAC, 0xA8, 0x99),  // grey text
      RGBColor(0x00, 0x00, 0x00),  // button text
      RGBColor(0xD8, 0xE4, 0xF8),  // inactive caption text
      RGBColor(0xFF, 0xFF, 0xFF),  // button highlight
      RGBColor(0x71, 0x6F, 0x64),  // 3D dark shadow
      RGBColor(0xF1, 0xEF, 0xE2),  // 3D light
      RGBColor(0x00, 0x00, 0x00),  // info text
      RGBColor(0xFF, 0xFF, 0xE1),  // info background
      RGBColor(0xB5, 0xB5, 0xB5),  // (unused slot)
      RGBColor(0x00, 0x00, 0x80),  // hot light
      RGBColor(0x3D, 0x95, 0xFF),  // gradient active caption
      RGBColor(0x9D, 0xB9, 0xEB),  // gradient inactive caption
      RGBColor(0x31, 0x6A, 0xC5),  // menu highlight
      RGBColor(0xEC, 0xE9, 0xD8),  // menu bar
  };
  if (IsSystemColor(color)) {
    // The low byte of a system colour is the index into the table. The table ends at 30, so an
    // index such as 31 gives black instead of reading past the end.
    const auto index = static_cast<std::size_t>(color & 0xFF);
    return index < kSystem.size() ? kSystem[index] : clr::Black;
  }
  // An ordinary colour keeps its three colour bytes; whatever the top byte holds is dropped.
  return color & 0xFFFFFF;
}

QColor ToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& color) { return RGBColor(color.red(), color.green(), color.blue()); }

// ---------------------------------------------------------------- fonts

int TFont::Size() const { return -static_cast<int>(std::lround(Height * 72.0 / PixelsPerInch)); }
// Heights are negative here because a negative height means character height and a positive one
// cell height (see ToQFont). With 96 pixels per inch, 10 points give 13.33, stored as -13; Size()
// turns that into 9.75 and rounds it back to 10.
void TFont::SetSize(int points) { Height = -static_cast<int>(std::lround(points * double(PixelsPerInch) / 72.0)); }

// Maps the desktop's font names to the Liberation families, ignoring case and surrounding blanks.
// A name not listed comes back trimmed but otherwise as given, so Qt does its own matching.
QString FontFamilyFor(std::string_view name) {
  const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed();
  const QString key = n.toLower();
  if (key == "arial" || key == "ms sans serif" || key == "microsoft sans serif" || key == "helvetica")
    return QStringLiteral("Liberation Sans");
  if (key == "courier new" || key == "courier") return QStringLiteral("Liberation Mono");
  if (key == "times new roman" || key == "times") return QStringLiteral("Liberation Serif");
  return n;
}

namespace {

// Cell height (ascent + descent) per pixel of character height, per family: turns a
// positive desktop height into the character height Qt wants.
double CellPerEm(const QFont& font) {
  static QHash<QString, double> cache;
  // The pixel size is left out of the key because the ratio is measured at one fixed size and then
  // used for every height.
  const QString key = font.family() + QString::number(font.bold()) + QString::number(font.italic());
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  QFont probe(font);
  // Measuring at 1000 pixels makes the rounding of the metrics negligible in the ratio.
  probe.setPixelSize(1000);
  const QFontMetricsF fm(probe);
  const double ratio = (fm.ascent() + fm.descent()) / 1000.0;
  // A ratio of 0.5 or less is taken as a font without usable metrics and replaced by 1.0, which
  // also keeps ToQFont from dividing by zero.
  cache.insert(key, ratio > 0.5 ? ratio : 1.0);
  return cache.value(key);
}

}  // namespace

QFont ToQFont(const TFont& font, int pixelHeight) {
  QFont f(FontFamilyFor(font.Name));
  f.setBold((font.Style & fsBold) != 0);
  f.setItalic((font.Style & fsItalic) != 0);
  f.setUnderline((font.Style & fsUnderline) != 0);
  f.setStrikeOut((font.Style & fsStrikeOut) != 0);
  // Without kerning a glyph's advance does not depend on its neighbour.
  f.setKerning(false);
  // Unhinted outlines give widths proportional to the height (label bounds scale
  // with zoom) and identical on every machine; unsmoothed glyphs keep pixels exact.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
  if (pixelHeight == 0) pixelHeight = -11;  // 0 asks for the default height
  int em = std::abs(pixelHeight);
  if (pixelHeight > 0) em = static_cast<int>(std::lround(pixelHeight / CellPerEm(f)));
  // Qt refuses a pixel size of zero or less, so a tiny cell height still ends up as one pixel.
  f.setPixelSize(std::max(1, em));
  return f;
}

// ---------------------------------------------------------------- canvas internals

namespace {

// a * b / c rounded half away from zero, without intermediate overflow.
int MulDiv(int a, int b, int c) {
  // A zero divisor gives 0 rather than a division fault.
  if (c == 0) return 0;
  const std::int64_t p = std::int64_t(a) * b;
  const std::int64_t half = std::abs(std::int64_t(c)) / 2;
  // Half the divisor is added in the direction of p's own sign, then the truncating division drops
  // the rest. 7 / 2 becomes (7 + 1) / 2 = 4, and -7 / 2 becomes (-7 - 1) / 2 = -4; a negative
  // divisor only flips the sign of the result.
  const std::int64_t q = ((p < 0) != (c < 0)) ? (p - (p < 0 ? half : -half)) / c : (p + (p < 0 ? -half : half)) / c;
  return static_cast<int>(q);
}

// Translates a pen mode into the raster operation between the drawn colour and the pixels already
// there. Fills use it too, because Rectangle, Ellipse, RoundRect, Polygon and the curves paint
// their inside in the pen's mode.
QPainter::CompositionMode ModeFor(TPenMode mode) {
  switch (mode) {
    case pmBlack: return QPainter::RasterOp_ClearDestination;
    case pmWhite: return QPainter::RasterOp_SetDestination;
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmNotCopy: return QPainter::RasterOp_NotSource;
    case pmMergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge: return QPainter::RasterOp_SourceOrDestination;
    // Qt has no "not (a or b)", so the negated modes are written with both sides inverted: not (S
    // or D) equals (not S) and (not D), and likewise not (S and D) equals (not S) or (not D).
    case pmNotMerge: return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask: return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask: return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    case pmNop:
    case pmCopy: break;
  }
  return QPainter::CompositionMode_SourceOver;
}

// On/off run lengths of the styled one-pixel pens, counted in pixels along the line.
std::span<const int> DashPattern(TPenStyle style) {
  // Entries at even places are drawn runs, those at odd places gaps, so a pattern needs an even
  // number of entries. kDash draws 18 pixels, skips 6 and repeats after 24.
  static constexpr int kDash[] = {18, 6};
  static constexpr int kDot[] = {3, 3};
  static constexpr int kDashDot[] = {9, 6, 3, 6};
  static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case psDash: return kDash;
    case psDot: return kDot;
    case psDashDot: return kDashDot;
    case psDashDotDot: return kDashDotDot;
    // An empty pattern means an unbroken line; psInsideFrame ends here as well as the solid style.
    default: return {};
  }
}

Qt::BrushStyle HatchFor(TBrushStyle style) {
  switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

QString ToQString(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Parametric angle (degrees, counter-clockwise) of the point where the ray from the
// centre of the box through (x, y) meets the ellipse.
double EllipseAngle(const QRectF& box, double x, double y) {
  const double a = box.width() / 2, b = box.height() / 2;
  // Device y grows downwards while the angle runs counter-clockwise, so dy is taken from the
  // centre up to the point.
  const double dx = x - box.center().x(), dy = box.center().y() - y;
  // The centre itself has no direction, so it counts as angle 0.
  if (dx == 0 && dy == 0) return 0;
  // Each offset is scaled by the other half-axis, which turns the ellipse into a circle before the
  // angle is taken. In a box 200 by 100 a point 50 right of and 50 above the centre gives
  // atan2(5000, 2500), about 63.4 degrees and not 45.
  return std::atan2(dy * a, dx * b) * 180.0 / std::numbers::pi;
}

}  // namespace

namespace {

// A panel paints each element on a canvas of its own, in a few fonts and mostly
// the same short texts (digits, units, captions) frame after frame: resolving
// the font and measuring its texts anew for every element and every frame cost
// more than drawing them. The faces last used are kept per thread.
class TFontFace {
 public:
  TFontFace(const TFont& font, int devHeight)
      : key_(font), devHeight_(devHeight), font_(ToQFont(font, devHeight)), metrics_(font_) {
    // Rounding up leaves room for the whole glyph; the small subtraction keeps floating-point
    // noise from adding a pixel, so 12.0000001 stays 12 instead of becoming 13.
    ascent_ = static_cast<int>(std::ceil(metrics_.ascent() - 1e-6));
    cell_ = ascent_ + static_cast<int>(std::ceil(metrics_.descent() - 1e-6));
  }
  // The device height belongs to the key because the same TFont has another pixel size at another
  // zoom.
  bool Is(const TFont& font, int devHeight) const { return devHeight == devHeight_ && font == key_; }
  const QFont& Font() const { return font_; }
  int Ascent() const { return ascent_; }
  int Cell() const { return cell_; }
  // Looks the width up by the text itself and measures only on a miss. The result is in device
  // pixels; TextWidth and TextOut convert it to logical units.
  int Width(std::string_view text) {
    if (auto it = widths_.find(text); it != widths_.end()) return it->second;
    // Texts made from running values never end: past a bound the kept ones start anew.
    if (widths_.size() >= kMostTexts) widths_.clear();
    // The advance of the whole text is rounded once, so glyph errors do not add up: ten glyphs of
    // 6.4 pixels give 64, not 60.
    const int w = static_cast<int>(std::lround(metrics_.horizontalAdvance(ToQString(text))));
    widths_.emplace(std::string(text), w);
    return w;
  }
  // Text with its baseline at `baseline`, as QPainter::drawText draws it (the same
  // pixels) but laid out once per text: shaping it anew for every paint was
  // most of what a panel of numeric displays cost.
  void Draw(QPainter& p, QPoint baseline, std::string_view text) {
    // Laid-out text puts its lines elsewhere, and a turned painter would lay it out anew each time.
    if (!p.transform().isIdentity() || font_.underline() || font_.strikeOut()) {
      p.drawText(baseline, ToQString(text));
      return;
    }
    auto it = layouts_.find(text);
    if (it == layouts_.end()) {
      if (layouts_.size() >= kMostTexts) layouts_.clear();
      QStaticText layout(ToQString(text));
      // Plain text is set explicitly because QStaticText otherwise guesses the format, and a text
      // that looks like markup would lose its tags.
      layout.setTextFormat(Qt::PlainText);
      // The layout is prepared for the untransformed case and this font. The painter must carry
      // the same font when it is drawn, which Impl::Text sees to, or Qt would lay it out again.
      layout.prepare(QTransform(), font_);
      it = layouts_.emplace(std::string(text), std::move(layout)).first;
    }
    // drawStaticText wants the top of the text where drawText wants the baseline, so the ascent
    // comes off again. It is the unrounded one: with an ascent of 11.3 and a cell starting at 100
    // the baseline is 112 and the layout starts at 100.7.
    p.drawStaticText(QPointF(baseline.x(), baseline.y() - metrics_.ascent()), it->second);
  }

 private:
  static constexpr std::size_t kMostTexts = 1024;
  // The transparent hash, with std::equal_to<>, lets the maps be searched by string_view, so a hit
  // does not build a std::string.
  struct THash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  TFont key_;
  int devHeight_;
  QFont font_;
  // Built from font_ in the constructor's initialiser list, so it has to stay declared after
  // font_: members are initialised in the order of declaration.
  QFontMetricsF metrics_;
  int ascent_ = 0, cell_ = 0;
  std::unordered_map<std::string, int, THash, std::equal_to<>> widths_;
  std::unordered_map<std::string, QStaticText, THash, std::equal_to<>> layouts_;
};

// Returns the face for a font at a device height, from this thread's list if it is there. The list
// is kept in order of last use, and the shared pointer lets a canvas go on using a face after the
// list has dropped it.
std::shared_ptr<TFontFace> FontFace(const TFont& font, int devHeight) {
  constexpr std::size_t kMostFaces = 32;
  thread_local std::vector<std::shared_ptr<TFontFace>> faces;  // the last used first
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i]->Is(font, devHeight)) {
      // Rotating the range that ends with the hit moves that face to the front and shifts the ones
      // before it back by one: A B C with a hit on C becomes C A B.
      std::rotate(faces.begin(), faces.begin() + static_cast<std::ptrdiff_t>(i),
                  faces.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return faces.front();
    }
  // The last entry is the one unused for longest, so it makes room for the new face.
  if (faces.size() >= kMostFaces) faces.pop_back();
  faces.insert(faces.begin(), std::make_shared<TFontFace>(font, devHeight));
  return faces.front();
}

}  // namespace

struct TCanvas::Impl {
  // The paint target, not owned; whoever attached it must keep it alive while the painter may be
  // open.
  QPaintDevice* device = nullptr;
  // Points either at `own` or at a painter handed in from outside, and is null while neither is
  // open.
  QPainter* painter = nullptr;
  std::unique_ptr<QPainter> own;
  // Set when the canvas was made for someone else's painter, whose saved state the destructor then
  // restores.
  bool external = false;

  TMapMode mapMode = mmText;
  // Window origin and extent (wo, we) and viewport origin and extent (vo, ve). A point maps as (x
  // - wox) * vex / wex + vox; in mmText only the origins count. The extents are divisors in one
  // direction or the other, so the setters keep them away from zero.
  int wox = 0, woy = 0, wex = 1, wey = 1, vox = 0, voy = 0, vex = 1, vey = 1;

  bool clipped = false;
  QRect clip;  // device pixels

  // Font of the last text call, looked up again only when the font or the scale changes.
  std::shared_ptr<TFontFace> face;
  int ascent = 0, cell = 0;

  // Gives the open painter or opens one on the device. Null means nothing can be drawn, for lack
  // of a device or because it refuses painting as a null image does, and the drawing methods then
  // return without painting.
  QPainter* Begin() {
    if (painter) return painter;
    if (!device) return nullptr;
    own = std::make_unique<QPainter>();
    if (!own->begin(device)) {
      own.reset();
      return nullptr;
    }
    painter = own.get();
    // Must come after `painter` is set, because Prepare works on that member.
    Prepare();
    return painter;
  }

  void Prepare() {
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, false);
    painter->setBackgroundMode(Qt::TransparentMode);
    // A clip set while no painter was open, or before the last Release, takes effect here, so it
    // outlives the single painter.
    if (clipped) painter->setClipRect(clip);
  }

  // Closes only a painter this canvas opened. A foreign one stays active, since its owner goes on
  // using it.
  void End() {
    if (own) {
      own->end();
      own.reset();
      painter = nullptr;
    }
  }

  // The target as an image, or null for a widget or another device. It asks the painter first
  // because a canvas made for a foreign painter has no device of its own.
  QImage* Image() const {
    QPaintDevice* dev = painter ? painter->device() : device;
    if (dev && dev->devType() == QInternal::Image) return static_cast<QImage*>(dev);
    return nullptr;
  }

  QRect DeviceBounds() const {
    QPaintDevice* dev = painter ? painter->device() : device;
    return dev ? QRect(0, 0, dev->width(), dev->height()) : QRect();
  }

  // With wex 100, vex 200 and vox 10, logical 30 becomes 30 * 200 / 100 + 10 = 70. The offset is
  // added after scaling, so rounding applies to the distance from the origin alone.
  int DevX(int x) const { return mapMode == mmText ? x - wox + vox : MulDiv(x - wox, vex, wex) + vox; }
  int DevY(int y) const { return mapMode == mmText ? y - woy + voy : MulDiv(y - woy, vey, wey) + voy; }
  QPoint Dev(int x, int y) const { return {DevX(x), DevY(y)}; }
  // The inverse mapping with the extents swapped: 70 goes back to (70 - 10) * 100 / 200 = 30.
  // Below full size several logical values share a pixel, so a round trip need not return the same
  // number.
  int LogX(int x) const { return mapMode == mmText ? x - vox + wox : MulDiv(x - vox, wex, vex) + wox; }
  int LogY(int y) const { return mapMode == mmText ? y - voy + woy : MulDiv(y - voy, wey, vey) + woy; }
  // Lengths: widths scale with the horizontal extent, heights with the vertical one.
  int DevW(int w) const { return mapMode == mmText ? w : MulDiv(w, std::abs(vex), std::abs(wex)); }
  // The extents are taken without their sign, so a flipped axis does not turn a height negative.
  int DevH(int h) const { return mapMode == mmText ? h : MulDiv(h, std::abs(vey), std::abs(wey)); }
  int LogW(int w) const { return mapMode == mmText ? w : MulDiv(w, std::abs(wex), std::abs(vex)); }
  int LogH(int h) const { return mapMode == mmText ? h : MulDiv(h, std::abs(wey), std::abs(vey)); }

  // Device box of a logical rectangle; right and bottom stay exclusive after a flip.
  QRect DevBox(int l, int t, int r, int b) const {
    QPoint a = Dev(l, t), c = Dev(r, b);
    // The corners are sorted because a negative extent swaps them, and one is taken off since
    // QRect's corner form includes its last pixel. In mmText 10 to 20 covers pixels 10 to 19;
    // equal edges give an empty box, which the callers skip.
    return QRect(QPoint(std::min(a.x(), c.x()), std::min(a.y(), c.y())),
                 QPoint(std::max(a.x(), c.x()) - 1, std::max(a.y(), c.y()) - 1));
  }

  // A width of zero or less means one pixel, and a wide pen does not get thinner than one pixel
  // however small the scale.
  int PenDevWidth(const TPen& pen) const { return pen.Width <= 0 ? 1 : std::max(1, DevW(pen.Width)); }
  static bool PenVisible(const TPen& pen) { return pen.Style != psClear && pen.Mode != pmNop; }
  static QColor PenColor(const TPen& pen) {
    if (pen.Mode == pmBlack) return Qt::black;
    if (pen.Mode == pmWhite) return Qt::white;
    return ToQColor(pen.Color);
  }

  QBrush BrushFor(const TBrush& brush) const {
    if (brush.Style == bsClear) return Qt::NoBrush;
    return QBrush(ToQColor(brush.Color), HatchFor(brush.Style));
  }

  // Geometric pen for outlines wider than a pixel and for curves.
  QPen QtPen(const TPen& pen) const {
    if (!PenVisible(pen)) return Qt::NoPen;
    const int w = PenDevWidth(pen);
    QPen p(PenColor(pen));
    // Wide pens return before the dash pattern is looked up, so a dashed style on a pen three
    // pixels wide draws an unbroken stroke.
    if (w > 1) {
      p.setWidth(w);
      p.setCapStyle(Qt::RoundCap);
      p.setJoinStyle(Qt::RoundJoin);
      return p;
    }
    p.setWidth(0);  // cosmetic: one pixel whatever the transform
    auto dashes = DashPattern(pen.Style);
    if (!dashes.empty()) {
      QList<qreal> pattern;
      for (int v : dashes) pattern.append(v);
      p.setDashPattern(pattern);
    }
    return p;
  }

  // The mode stays on the painter after the call. That is why text, FillRect and the bitmap
  // methods set SourceOver themselves: an earlier line in pmXor would otherwise still govern them.
  void SetMode(QPainter* p, TPenMode mode) { p->setCompositionMode(ModeFor(mode)); }

  // One-pixel line from a to b without b, stepping like the desktop's line algorithm
  // so the pixels are exact in both directions. `phase` carries the dash pattern along
  // joined segments.
  void PixelLine(QPainter* p, QPoint a, QPoint b, const QColor& color, TPenStyle style, int& phase) {
    const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    const int sx = b.x() >= a.x() ? 1 : -1, sy = b.y() >= a.y() ? 1 : -1;
    // The longer axis gets one pixel per step, so n is also the number of pixels without the end
    // point. A line to its own start has n = 0 and paints nothing.
    const int n = std::max(dx, dy);
    if (n == 0) return;
    auto dashes = DashPattern(style);
    if (dashes.empty() && (dx == 0 || dy == 0)) {
      // Steps back one pixel from b along the moving axis, as b is left out. From (5,2) to (2,2)
      // the last pixel is (3,2), and the filled strip covers x 3 to 5.
      const QPoint last(b.x() - (dx ? sx : 0), b.y() - (dy ? sy : 0));
      p->fillRect(QRect(QPoint(std::min(a.x(), last.x()), std::min(a.y(), last.y())),
                        QPoint(std::max(a.x(), last.x()), std::max(a.y(), last.y()))),
                  color);
      return;
    }
    int period = 0;
    for (int v : dashes) period += v;
    QVarLengthArray<QPoint, 256> points;
    // The phase moves on for skipped pixels too, since `continue` still runs the loop's increment;
    // the pattern would stall in a gap otherwise.
    for (int i = 0; i < n; ++i, ++phase) {
      if (period) {
        // Walks the runs until the position falls inside one. With the dash pattern and phase 20,
        // 18 comes off and leaves 2 in run 1; odd runs are gaps, so the pixel is skipped.
        int pos = phase % period, k = 0;
        while (pos >= dashes[k]) pos -= dashes[k++];
        if (k % 2) continue;
      }
      // Minor-axis offset rounded half up along the step.
      const int minor = static_cast<int>((2LL * i * (dx >= dy ? dy : dx) + n) / (2LL * n));
      // From (0,0) to (4,2) the minor offsets are 0, 1, 1, 2, giving (0,0), (1,1), (2,1), (3,2).
      // The factor 2LL makes the product 64 bits wide, so long lines do not overflow.
      points.append(dx >= dy ? QPoint(a.x() + sx * i, a.y() + sy * minor) : QPoint(a.x() + sx * minor, a.y() + sy * i));
    }
    if (points.isEmpty()) return;
    // Many short lines of one colour follow each other (a running sheet's pin
    // states): a pen made for each would cost more than its pixels.
    const QPen& current = p->pen();
    // The colour alone is not enough: wide strokes, dashed curves and text leave their own pens on
    // the same painter. The tests together recognise exactly the pen built below, whose square cap
    // is Qt's default.
    if (current.style() != Qt::SolidLine || current.width() != 0 || current.capStyle() != Qt::SquareCap || current.color() != color ||
        current.brush().style() != Qt::SolidPattern) {
      QPen pen(color);
      pen.setWidth(0);
      p->setPen(pen);
    }
    // All pixels go out in one call, and the painter's composition mode applies to them.
    p->drawPoints(points.constData(), static_cast<int>(points.size()));
  }

  // Outline through device points with the canvas pen: exact pixels for thin pens,
  // a round-joined stroke through the pixel centres for wide ones.
  void Outline(QPainter* p, std::span<const QPoint> pts, bool closed, const TPen& pen) {
    if (pts.size() < 2 || !PenVisible(pen)) return;
    SetMode(p, pen.Mode);
    const int w = PenDevWidth(pen);
    if (w == 1) {
      // One phase for the whole outline lets the dashes run on round the corners instead of
      // starting anew on each side.
      int phase = 0;
      const QColor color = PenColor(pen);
      // Each segment leaves out its end pixel and the next one starts there, so a corner is
      // painted once; in pmXor a second pass would erase it. An open outline therefore ends one
      // pixel short of its last point.
      for (std::size_t i = 0; i + 1 < pts.size(); ++i) PixelLine(p, pts[i], pts[i + 1], color, pen.Style, phase);
      if (closed) PixelLine(p, pts.back(), pts.front(), color, pen.Style, phase);
    } else {
      QPolygonF poly;
      // Half a pixel moves the points from pixel corners to pixel centres, so a wide stroke lies
      // evenly around them.
      for (const QPoint& q : pts) poly.append(QPointF(q) + QPointF(0.5, 0.5));
      p->setPen(QtPen(pen));
      p->setBrush(Qt::NoBrush);
      if (closed)
        p->drawPolygon(poly);
      else
        p->drawPolyline(poly);
    }
  }

  // Has to run before Text, DevTextWidth or any use of ascent and cell, which rely on `face`
  // without checking it. The sign of the height is kept because it tells character height from
  // cell height: -10 at double scale asks for -20.
  void EnsureFont(const TFont& font) {
    const int devHeight = font.Height < 0 ? -DevH(-font.Height) : DevH(font.Height);
    if (face && face->Is(font, devHeight)) return;
    face = FontFace(font, devHeight);
    ascent = face->Ascent();
    cell = face->Cell();
  }

  int DevTextWidth(std::string_view text) const { return face->Width(text); }

  // Text with its top-left at the device point, turned by the font's orientation.
  // `opaque` paints the text cell in the brush colour first.
  void Text(QPainter* p, QPoint at, std::string_view text, const TFont& font, const QColor* opaque) {
    // Orientation counts tenths of a degree counter-clockwise, so 900 is text running upwards.
    // QPainter::rotate turns clockwise, hence the minus sign below.
    const double angle = font.Orientation / 10.0;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setFont(face->Font());
    p->setPen(ToQColor(font.Color));
    if (angle == 0) {
      if (opaque) p->fillRect(QRect(at.x(), at.y(), DevTextWidth(text), cell), *opaque);
      face->Draw(*p, QPoint(at.x(), at.y() + ascent), text);
      return;
    }
    p->save();
    // Moving the origin to the text's corner before turning makes that corner the pivot; in the
    // other order the text would swing around the device origin.
    p->translate(at);
    p->rotate(-angle);
    if (opaque) p->fillRect(QRect(0, 0, DevTextWidth(text), cell), *opaque);
    // Turned text skips the kept layouts, which are prepared for an upright painter only.
    p->drawText(QPoint(0, ascent), ToQString(text));
    p->restore();
  }

  enum class Curve { Arc, Pie, Chord };
  // Common path of Arc, Pie and Chord. v holds the two corners of the box, then a point on the
  // start ray and one on the end ray, all logical; the points need not lie on the ellipse.
  void DrawCurve(QPainter* p, Curve kind, const int (&v)[8], const TPen& pen, const TBrush& brush) {
    const QRect box = DevBox(v[0], v[1], v[2], v[3]);
    if (box.isEmpty()) return;
    const bool thin = !PenVisible(pen) || PenDevWidth(pen) == 1;
    // A one-pixel outline covers one pixel more than the width Qt is given, so the thin box is one
    // smaller: pixels 10 to 19 are passed as left 10, width 9. A wide pen has the same size but
    // sits on pixel centres.
    const QRectF r = thin ? QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1)
                          : QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPoint s = Dev(v[4], v[5]), e = Dev(v[6], v[7]);
    const double a0 = EllipseAngle(r, s.x(), s.y());
    // The curve runs counter-clockwise from start to end, so a span of zero or less gets a full
    // turn added. 170 to -170 degrees gives -340 and then 20; equal rays give 360, the whole
    // ellipse.
    double span = EllipseAngle(r, e.x(), e.y()) - a0;
    while (span <= 0) span += 360;
    // Qt takes these angles in sixteenths of a degree, so 90 degrees is passed as 1440.
    const int qa = static_cast<int>(std::lround(a0 * 16)), qs = static_cast<int>(std::lround(span * 16));
    SetMode(p, pen.Mode);
    p->setPen(QtPen(pen));
    switch (kind) {
      case Curve::Arc:
        p->setBrush(Qt::NoBrush);
        p->drawArc(r, qa, qs);
        break;
      case Curve::Pie:
        p->setBrush(BrushFor(brush));
        p->drawPie(r, qa, qs);
        break;
      case Curve::Chord:
        p->setBrush(BrushFor(brush));
        p->drawChord(r, qa, qs);
        break;
    }
  }
};

// ---------------------------------------------------------------- TCanvas

TCanvas::TCanvas() : d_(std::make_unique<Impl>()) {}

// Only remembers the device; the painter is opened by the first call that draws.
TCanvas::TCanvas(QPaintDevice* device) : TCanvas() { d_->device = device; }

TCanvas::TCanvas(QPainter* painter) : TCanvas() {
  d_->external = true;
  d_->painter = painter;
  if (painter && painter->isActive()) {
    // Saved before Prepare changes hints and clip, so that the restore in the destructor gives the
    // owner its painter back as it was.
    painter->save();
    d_->Prepare();
  } else {
    // A null or inactive painter is dropped. Begin then finds neither painter nor device, so the
    // drawing calls do nothing, and the destructor has nothing to restore.
    d_->painter = nullptr;
  }
}

TCanvas::~TCanvas() {
  // Uses the foreign painter once more, so that painter has to outlive the canvas and still be
  // active.
  if (d_->external && d_->painter) d_->painter->restore();
  d_->End();
}

void TCanvas::AttachDevice(QPaintDevice* device) {
  // The painter is closed while the old device is still there; the next drawing call opens one on
  // the new device.
  d_->End();
  d_->device = device;
}

// Frees the device for others to read, replace or paint on. Mapping, clip and pen position stay,
// and the next drawing call opens the painter again.
void TCanvas::Release() {
  d_->End();
}

// Callers test recording_ first; it is used here without a check. The arguments are logged as
// passed, in logical units before any mapping, along with the pen, brush and font in force.
void TCanvas::Record(const char* name, std::initializer_list<int> args, std::string_view text) {
  recording_->push_back(TCanvasCall{name, std::vector<int>(args), std::string(text), Pen, Brush, Font});
}

void TCanvas::RecordPoints(const char* name, std::span<const TPoint> points) {
  TCanvasCall call{name, {}, {}, Pen, Brush, Font};
  // Points are flattened in pairs: (1,2), (3,4) is logged as 1, 2, 3, 4.
  for (const TPoint& p : points) {
    call.Args.push_back(p.X);
    call.Args.push_back(p.Y);
  }
  recording_->push_back(std::move(call));
}

void TCanvas::MoveTo(int x, int y) {
  if (recording_) Record("MoveTo", {x, y});
  penPos_ = {x, y};
}

void TCanvas::LineTo(int x, int y) {
  if (recording_) Record("LineTo", {x, y});
  const TPoint from = penPos_;
  // The position moves before the painter is asked for, so a canvas that cannot draw still tracks
  // it.
  penPos_ = {x, y};
  QPainter* p = d_->Begin();
  if (!p) return;
  const QPoint pts[] = {d_->Dev(from.X, from.Y), d_->Dev(x, y)};
  d_->Outline(p, pts, false, Pen);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (recording_) Record("Rectangle", {left, top, right, bottom});
  QPainter* p = d_->Begin();
  if (!p) return;
  const QRect box = d_->DevBox(left, top, right, bottom);
  if (box.isEmpty()) return;
  const QBrush brush = d_->BrushFor(Brush);
  if (!Impl::PenVisible(Pen)) {
    // Without an outline the fill is one pixel smaller, as on the desktop.
    d_->SetMode(p, Pen.Mode);
    if (brush.style() != Qt::NoBrush) p->fillRect(box.adjusted(0, 0, -1, -1), brush);
    return;
  }
  int w = d_->PenDevWidth(Pen);
  QRect frame = box;
  // Shrinks the frame by half the pen so the stroke stays inside. With width 3 and pixels 0 to 9
  // the frame becomes 1 to 8, and a stroke centred there reaches 0 and 9 exactly; other wide pens
  // spill over the edge.
  if (Pen.Style == psInsideFrame && w > 1) frame = box.adjusted(w / 2, w / 2, -(w / 2), -(w / 2));
  d_->SetMode(p, Pen.Mode);
  // The fill stays one pixel inside the frame, so a thin outline and the fill do not touch the
  // same pixels. That matters in modes that combine with what is already there.
  if (brush.style() != Qt::NoBrush) p->fillRect(frame.adjusted(1, 1, -1, -1), brush);
  const QPoint corners[] = {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()};
  if (w == 1) {
    d_->Outline(p, corners, true, Pen);
  } else {
    QPen pen = d_->QtPen(Pen);
    // QtPen joins wide strokes round; the mitre gives the rectangle square corners.
    pen.setJoinStyle(Qt::MiterJoin);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  if (recording_) Record("Ellipse", {left, top, right, bottom});
  QPainter* p = d_->Begin();
  if (!p) return;
  const QRect box = d_->DevBox(left, top, right, bottom);
  if (box.isEmpty()) return;
  d_->SetMode(p, Pen.Mode);
  p->setBrush(d_->BrushFor(Brush));
  if (!Impl::PenVisible(Pen)) {
    p->setPen(Qt::NoPen);
    // Without an outline the ellipse is one pixel smaller, in step with Rectangle.
    p->drawEllipse(QRectF(box.adjusted(0, 0, -1, -1)));
    return;
  }
  p->setPen(d_->QtPen(Pen));
  if (d_->PenDevWidth(Pen) == 1)
    p->drawEllipse(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
  else
    p->drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  if (recording_) Record("RoundRect", {left, top, right, bottom, cornerWidth, cornerHeight});
  QPainter* p = d_->Begin();
  if (!p) return;
  const QRect box = d_->DevBox(left, top, right, bottom);
  if (box.isEmpty()) return;
  // The corner sizes are full diameters of the corner ellipse, so a corner width of 20 gives a
  // radius of 10. A negative size counts like a positive one.
  const double rx = d_->DevW(std::abs(cornerWidth)) / 2.0, ry = d_->DevH(std::abs(cornerHeight)) / 2.0;
  d_->SetMode(p, Pen.Mode);
  p->setBrush(d_->BrushFor(Brush));
  p->setPen(d_->QtPen(Pen));
  const bool thin = !Impl::PenVisible(Pen) || d_->PenDevWidth(Pen) == 1;
  const QRectF r = thin ? QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1)
                        : QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
  p->drawRoundedRect(r, rx, ry, Qt::AbsoluteSize);
}

void TCanvas::FillRect(const TRect& r) {
  if (recording_) Record("FillRect", {r.Left, r.Top, r.Right, r.Bottom});
  QPainter* p = d_->Begin();
  if (!p || Brush.Style == bsClear) return;
  const QRect box = d_->DevBox(r.Left, r.Top, r.Right, r.Bottom);
  // The pen plays no part here: the box is painted over in full, right and bottom rows included,
  // whatever the pen's mode or style.
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!box.isEmpty()) p->fillRect(box, d_->BrushFor(Brush));
}

// Draws the border with the brush, not the pen, as filled strips inside the rectangle.
void TCanvas::FrameRect(const TRect& r) {
  if (recording_) Record("FrameRect", {r.Left, r.Top, r.Right, r.Bottom});
  QPainter* p = d_->Begin();
  if (!p || Brush.Style == bsClear) return;
  const QRect box = d_->DevBox(r.Left, r.Top, r.Right, r.Bottom);
  if (box.isEmpty()) return;
  const QBrush brush = d_->BrushFor(Brush);
  // One logical unit thick, at least one pixel.
  const int bw = std::clamp(d_->DevW(1), 1, box.width()), bh = std::clamp(d_->DevH(1), 1, box.height());
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->fillRect(QRect(box.left(), box.top(), box.width(), bh), brush);
  if (box.height() > bh) p->fillRect(QRect(box.left(), box.bottom() - bh + 1, box.width(), bh), brush);
  // The sides fill only the rows between the top and bottom strips, so a box 10 high with
  // one-pixel strips gets sides of 8. A box too low to have such rows is done already.
  if (box.height() > 2 * bh) {
    const QRect side(box.left(), box.top() + bh, bw, box.height() - 2 * bh);
    p->fillRect(side, brush);
    if (box.width() > bw) p->fillRect(side.translated(box.width() - bw, 0), brush);
  }
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (recording_) RecordPoints("Polygon", points);
  QPainter* p = d_->Begin();
  if (!p || points.size() < 2) return;
  QVarLengthArray<QPoint, 32> dev;
  for (const TPoint& pt : points) dev.append(d_->Dev(pt.X, pt.Y));
  const QBrush brush = d_->BrushFor(Brush);
  // Two points enclose nothing, so they skip the fill and only get their outline.
  if (brush.style() != Qt::NoBrush && points.size() > 2) {
    d_->SetMode(p, Pen.Mode);
    p->setPen(Qt::NoPen);
    p->setBrush(brush);
    // With the odd-even rule an area crossed twice stays empty, such as the middle of a
    // five-pointed star drawn in one stroke.
    p->drawPolygon(dev.constData(), static_cast<int>(dev.size()), Qt::OddEvenFill);
  }
  // The outline comes after the fill, which would otherwise paint over its inner half.
  d_->Outline(p, std::span<const QPoint>(dev.constData(), dev.size()), true, Pen);
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  if (recording_) RecordPoints("Polyline", points);
  QPainter* p = d_->Begin();
  if (!p) return;
  QVarLengthArray<QPoint, 32> dev;
  for (const TPoint& pt : points) dev.append(d_->Dev(pt.X, pt.Y));
  d_->Outline(p, std::span<const QPoint>(dev.constData(), dev.size()), false, Pen);
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (recording_) Record("Arc", {x1, y1, x2, y2, x3, y3, x4, y4});
  if (QPainter* p = d_->Begin()) d_->DrawCurve(p, Impl::Curve::Arc, {x1, y1, x2, y2, x3, y3, x4, y4}, Pen, Brush);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (recording_) Record("Pie", {x1, y1, x2, y2, x3, y3, x4, y4});
  if (QPainter* p = d_->Begin()) d_->DrawCurve(p, Impl::Curve::Pie, {x1, y1, x2, y2, x3, y3, x4, y4}, Pen, Brush);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  if (recording_) Record("Chord", {x1, y1, x2, y2, x3, y3, x4, y4});
  if (QPainter* p = d_->Begin()) d_->DrawCurve(p, Impl::Curve::Chord, {x1, y1, x2, y2, x3, y3, x4, y4}, Pen, Brush);
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  if (recording_) Record("TextOut", {x, y}, text);
  // The font is looked up before the painter, so the position below advances even on a canvas that
  // cannot draw.
  d_->EnsureFont(Font);
  // The pen position moves to the right end of the text, its width converted back from device
  // pixels to logical units.
  penPos_ = {x + d_->LogW(d_->DevTextWidth(text)), y};
  QPainter* p = d_->Begin();
  if (!p) return;
  const QColor back = ToQColor(Brush.Color);
  // Only a solid brush paints the cell behind the text; with any other style what lies behind
  // shows through.
  d_->Text(p, d_->Dev(x, y), text, Font, Brush.Style == bsSolid ? &back : nullptr);
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  if (recording_) Record("TextRect", {r.Left, r.Top, r.Right, r.Bottom, x, y}, text);
  QPainter* p = d_->Begin();
  if (!p) return;
  d_->EnsureFont(Font);
  const QRect box = d_->DevBox(r.Left, r.Top, r.Right, r.Bottom);
  p->save();
  // An existing clip is narrowed, not replaced, so the text cannot leave the area set by
  // SetClipRect. The surrounding save and restore bring the old clip back.
  p->setClipRect(box, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  if (Brush.Style == bsSolid) p->fillRect(box, ToQColor(Brush.Color));
  // No cell colour is passed, because the whole rectangle has been filled already.
  d_->Text(p, d_->Dev(x, y), text, Font, nullptr);
  p->restore();
}

// Measures at the size in use on the device and converts back, so the answer fits what TextOut
// draws at the current scale. No painter is needed.
int TCanvas::TextWidth(std::string_view text) {
  d_->EnsureFont(Font);
  return d_->LogW(d_->DevTextWidth(text));
}

int TCanvas::TextHeight(std::string_view) {
  d_->EnsureFont(Font);
  // The height is that of the font's cell, ascent plus descent, and the same for any text, even an
  // empty one.
  return d_->LogH(d_->cell);
}

namespace {

// A transparent bitmap's picture with the pixels of its transparent colour left out
// (a mask); other bitmaps as they are. A panel draws the same few pictures (knobs,
// lamps) hundreds of times per paint, so the last masks made are kept, under the
// picture's version: painting into a picture or setting a pixel makes a new version.
// A picture that is being painted into keeps its version, so it is masked anew.
QImage MaskedImage(const TBitmap& bitmap) {
  const QImage& image = BitmapImage(bitmap);
  if (!bitmap.Transparent()) return image;
  TColor key = bitmap.TransparentColor();
  // With the default colour the bottom-left pixel says what is transparent. Reading it needs at
  // least one pixel, so callers sort out empty bitmaps first. The alpha byte is masked off to
  // compare colours alone.
  const QRgb keyRgb = (key == clr::Default ? image.pixel(0, image.height() - 1) : ToQColor(key).rgb()) & 0xFFFFFF;
  struct TMask {
    qint64 version;
    // Part of the lookup beside the version, since one unchanged picture can be masked for
    // different transparent colours.
    QRgb key;
    QImage masked;
  };
  static thread_local std::vector<TMask> kept;
  constexpr std::size_t kKept = 32;
  const bool keepable = !image.paintingActive();
  if (keepable)
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i].version == image.cacheKey() && kept[i].key == keyRgb) {
        // The most recent first, so a panel's few pictures stay.
        std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                    kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return kept.front().masked;
      }
  // The conversion supplies an alpha channel and exactly one QRgb per pixel, which the loop below
  // relies on. The bitmap's own image is not changed.
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  const int width = masked.width();
  for (int row = 0; row < masked.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
    // A matching pixel is set to 0, which is alpha zero, so drawing with SourceOver leaves the
    // background untouched there.
    for (int col = 0; col < width; ++col)
      if ((line[col] & 0xFFFFFF) == keyRgb) line[col] = 0;
  }
  if (keepable) {
    // One entry goes before one comes in, so the list does not grow past kKept and testing for
    // equality is enough.
    if (kept.size() == kKept) kept.pop_back();
    kept.insert(kept.begin(), TMask{image.cacheKey(), keyRgb, masked});
  }
  return masked;
}

}  // namespace

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  if (recording_) Record("Draw", {x, y, bitmap.Width(), bitmap.Height()});
  QPainter* p = d_->Begin();
  if (!p || bitmap.Empty()) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The bitmap's size goes through the mapping like any rectangle, so at double scale a picture 16
  // wide covers 32 pixels.
  p->drawImage(d_->DevBox(x, y, x + bitmap.Width(), y + bitmap.Height()), MaskedImage(bitmap));
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap) {
  if (recording_) Record("StretchDraw", {r.Left, r.Top, r.Right, r.Bottom});
  QPainter* p = d_->Begin();
  if (!p || bitmap.Empty()) return;
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->drawImage(d_->DevBox(r.Left, r.Top, r.Right, r.Bottom), MaskedImage(bitmap));
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (recording_)
    Record("CopyRect", {dest.Left, dest.Top, dest.Right, dest.Bottom, sourceRect.Left, sourceRect.Top,
                        sourceRect.Right, sourceRect.Bottom});
  QPainter* p = d_->Begin();
  // Pixels can only be taken from an image; with any other source nothing is copied.
  const QImage* from = source.d_->Image();
  if (!p || !from) return;
  const QRect src = source.d_->DevBox(sourceRect.Left, sourceRect.Top, sourceRect.Right, sourceRect.Bottom);
  const QImage piece = from->copy(src);  // a copy, so source and destination may overlap
  // Replaces the target pixels instead of blending with them, and the usual mode is put back
  // afterwards.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(d_->DevBox(dest.Left, dest.Top, dest.Right, dest.Bottom), piece);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

TColor TCanvas::Pixels(int x, int y) {
  const QImage* image = d_->Image();
  const QPoint pt = d_->Dev(x, y);
  // The test is made on the mapped device pixel. A point outside the image, or a canvas that does
  // not paint on one, gives ClrInvalid.
  if (!image || !image->rect().contains(pt)) return ClrInvalid;
  return FromQColor(QColor::fromRgb(image->pixel(pt)));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  if (recording_) Record("SetPixels", {x, y, color});
  QPainter* p = d_->Begin();
  if (!p) return;
  p->setCompositionMode(QPainter::CompositionMode_Source);
  // Sets a single device pixel whatever the scale, so at a larger zoom it does not fill the
  // logical unit.
  p->fillRect(QRect(d_->Dev(x, y), QSize(1, 1)), ToQColor(color));
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

TRect TCanvas::ClipRect() const {
  const QRect r = d_->clipped ? d_->clip : d_->DeviceBounds();
  // QRect's right and bottom are the last pixels inside, so one is added to get exclusive edges.
  // The corners are sorted afterwards because a flipped axis swaps them.
  const TPoint a = DPtoLP({r.left(), r.top()}), b = DPtoLP({r.right() + 1, r.bottom() + 1});
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

void TCanvas::SetClipRect(const TRect& r) {
  d_->clipped = true;
  // The clip is turned into device pixels now, with the current mapping; changing the mapping
  // later does not move it.
  d_->clip = d_->DevBox(r.Left, r.Top, r.Right, r.Bottom);
  // An open painter needs the clip at once; one opened later gets it from Prepare.
  if (d_->painter) d_->painter->setClipRect(d_->clip);
}

void TCanvas::ResetClipRect() {
  d_->clipped = false;
  if (d_->painter) d_->painter->setClipping(false);
}

void TCanvas::SetMapMode(TMapMode mode) { d_->mapMode = mode; }
TMapMode TCanvas::MapMode() const { return d_->mapMode; }
void TCanvas::SetWindowOrg(int x, int y) { d_->wox = x, d_->woy = y; }
void TCanvas::SetViewportOrg(int x, int y) { d_->vox = x, d_->voy = y; }
// A zero extent would divide by zero; the desktop refuses it and keeps the old one.
void TCanvas::SetWindowExt(int cx, int cy) {
  if (cx != 0 && cy != 0) d_->wex = cx, d_->wey = cy;
}
// Both values are taken or neither: (5, 0) leaves the old pair. Opposite signs of window and
// viewport extent flip an axis, which the mapping and DevBox allow for.
void TCanvas::SetViewportExt(int cx, int cy) {
  if (cx != 0 && cy != 0) d_->vex = cx, d_->vey = cy;
}
TPoint TCanvas::LPtoDP(TPoint p) const { return {d_->DevX(p.X), d_->DevY(p.Y)}; }
TPoint TCanvas::DPtoLP(TPoint p) const { return {d_->LogX(p.X), d_->LogY(p.Y)}; }

// ---------------------------------------------------------------- TBitmap

struct TBitmap::Impl {
  // The canvas holds the address of this member, so a new picture is assigned into it and the
  // member itself stays where it is.
  QImage image;
  std::unique_ptr<TCanvas> canvas;
};

TBitmap::TBitmap() : d_(std::make_unique<Impl>()) {}

TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }

// The canvas goes first, because its painter may still be open on the image.
TBitmap::~TBitmap() { d_->canvas.reset(); }

int TBitmap::Width() const { return d_->image.width(); }
int TBitmap::Height() const { return d_->image.height(); }
bool TBitmap::Empty() const { return d_->image.isNull(); }

void TBitmap::SetSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == Width() && height == Height()) return;
  // The open painter has to end before the image under it is exchanged. The canvas object stays,
  // so references from Canvas() remain usable.
  if (d_->canvas) d_->canvas->Release();
  // One zero side is enough to empty the bitmap: SetSize(0, 50) leaves both Width and Height at 0.
  if (width == 0 || height == 0) {
    d_->image = QImage();
    return;
  }
  QImage grown(width, height, QImage::Format_RGB32);
  // New area starts white and the old pixels stay at the top left; what no longer fits is cut off.
  // Going from 10x10 to 20x5 keeps the upper five rows and adds ten white columns.
  grown.fill(Qt::white);
  if (!d_->image.isNull()) {
    // The block ends this painter before `grown` is moved from.
    QPainter p(&grown);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, d_->image);
  }
  d_->image = std::move(grown);
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  if (d_->canvas) d_->canvas->Release();
  // Takes pixels of its own straight away. The source is const, so its canvas is not released and
  // may still have a painter open.
  d_->image = BitmapImage(source).copy();
  pixelFormat_ = source.pixelFormat_;
  transparent_ = source.transparent_;
  transparentColor_ = source.transparentColor_;
}

TCanvas& TBitmap::Canvas() {
  if (!d_->canvas) d_->canvas = std::make_unique<TCanvas>(&d_->image);
  return *d_->canvas;
}

// Ends the bitmap's painter before giving write access, as a QImage takes only one painter at a
// time. The const version below leaves the painter open and is for reading.
QImage& BitmapImage(TBitmap& bitmap) {
  if (bitmap.d_->canvas) bitmap.d_->canvas->Release();
  return bitmap.d_->image;
}

// Raster painting is synchronous, so an image being painted can be read at any time.
const QImage& BitmapImage(const TBitmap& bitmap) { return bitmap.d_->image; }

QIcon IconFile(const std::filesystem::path& name) {
  std::string bytes;
  try {
    bytes = files::ReadFileBytes(name, files::kMaxWholeFileBytes);
  } catch (const files::EFileError&) {
    // A file that cannot be read gives an empty icon, not an exception.
    return {};
  }
  QByteArray data = QByteArray::fromStdString(bytes);
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  QIcon icon;
  // An icon file may hold the same picture in several sizes; each one is added so that Qt can
  // choose. A picture that fails to decode is skipped.
  do {
    const QImage picture = reader.read();
    if (!picture.isNull()) icon.addPixmap(QPixmap::fromImage(picture));
  } while (reader.jumpToNextImage());
  return icon;
}

void TBitmap::LoadFromFile(const std::filesystem::path& path) {
  // The picture is decoded into a local first, so a failure throws with the bitmap still
  // unchanged.
  QImage loaded;
  try {
    const std::string bytes = files::ReadFileBytes(path, files::kMaxWholeFileBytes);
    // The content decides which decoder is used, not the file's extension.
    if (jpeg::LooksLikeJpeg(bytes))
      loaded = jpeg::Decode(bytes);
    else
      loaded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  } catch (const std::exception& e) {
    throw EInvalidGraphic("Bilddatei \"" + path.string() + "\" kann nicht gelesen werden: " + e.what());
  }
  if (loaded.isNull()) throw EInvalidGraphic("Bilddatei \"" + path.string() + "\" kann nicht gelesen werden");
  if (d_->canvas) d_->canvas->Release();
  // Read from the decoded picture before the conversion below, after which the depth would be 32
  // for every file. An opaque picture decoded to 32 bits also counts as pf32bit.
  pixelFormat_ = loaded.hasAlphaChannel() || loaded.depth() == 32 ? pf32bit : pf24bit;
  d_->image = loaded.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::SaveToFile(const std::filesystem::path& path) const {
  const QImage& image = BitmapImage(*this);
  const QImage out = image.convertToFormat(pixelFormat_ == pf32bit ? QImage::Format_ARGB32 : QImage::Format_RGB888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The file is encoded in memory first, so an empty bitmap or a failed encoding throws before
  // anything is written.
  if (image.isNull() || !out.save(&buffer, "BMP"))
    throw EInvalidGraphic("Bilddatei \"" + path.string() + "\" kann nicht geschrieben werden");
  try {
    files::AtomicWriteFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const std::exception& e) {
    throw EInvalidGraphic("Bilddatei \"" + path.string() + "\" kann nicht geschrieben werden: " + e.what());
  }
}

void TBitmap::SaveToJpegFile(const std::filesystem::path& path, int quality) const {
  const QImage& image = BitmapImage(*this);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoded in memory before the file is touched, as in SaveToFile. The 24-bit format fits because
  // JPEG has no alpha channel; quality goes to Qt's writer unchanged.
  if (image.isNull() || !image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", quality))
    throw EInvalidGraphic("Bilddatei \"" + path.string() + "\" kann nicht geschrieben werden");
  try {
    files::AtomicWriteFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const std::exception& e) {
    throw EInvalidGraphic("Bilddatei \"" + path.string() + "\" kann nicht geschrieben werden: " + e.what());
  }
}

// ---------------------------------------------------------------- TRecordingCanvas

TRecordingCanvas::TRecordingCanvas(int width, int height) : bitmap_(std::make_unique<TBitmap>(width, height)) {
  // Paints straight on the bitmap's image, not through the bitmap's own canvas, so two canvases
  // share one image and only one may have a painter open.
  AttachDevice(&BitmapImage(*bitmap_));
  // From here on the canvas methods log their calls into calls_ as well as painting them.
  recording_ = &calls_;
}

// The painter must end here, while bitmap_ still exists: members are destroyed before the base
// class destructor, which would otherwise close a painter on a deleted image.
TRecordingCanvas::~TRecordingCanvas() { Release(); }

// Returns the matching calls in the order they were made, as copies that later drawing does not
// alter.
std::vector<TCanvasCall> TRecordingCanvas::CallsNamed(std::string_view name) const {
  std::vector<TCanvasCall> out;
  for (const TCanvasCall& c : calls_)
    if (c.Name == name) out.push_back(c);
  return out;
}

TBitmap& TRecordingCanvas::Bitmap() {
  // Ends the painter so that the caller can read or paint the bitmap; the next recorded call that
  // draws opens it again.
  Release();
  return *bitmap_;
}
