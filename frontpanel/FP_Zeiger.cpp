/*
 * Turns a measured value into the angle of a needle and paints the instrument around it. TMeter
 * limits the value to its range, spreads it linearly or logarithmically over a quarter turn and
 * hands the angle to its child widget tmesswerk. There the needle either jumps or follows its
 * target in steps driven by one timer that all movements share. Painting is split: the face
 * (background, scale, texts) can be kept as an image until one of its settings changes, and the
 * needle is drawn over it at each paint. Setters that change the range or the inertia pass the
 * value through SetMWert again, so the needle fits the new settings.
 */
#include "frontpanel/FP_Zeiger.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/Colors.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_Pictures.h"
#include "core/ui/DLG_PropSheet.h"
#include "platform/Locale.h"
#include "platform/LocaleFree.h"
#include "platform/Numeric.h"
#include "platform/ObjectStream.h"
#include "platform/Timer.h"

namespace {

constexpr double kZeigerPi = tmesswerk::kPi;

// To pixels: toward zero (T) or to the nearest, halves to even (R); a value that
// is no number gives 0, a huge one stops at a billion.
int T(double v) { return std::isnan(v) ? 0 : static_cast<int>(std::trunc(std::clamp(v, -1e9, 1e9))); }
// R(2.5) is 2 and R(3.5) is 4. The clamp must come before the cast, because converting a double
// outside int's range is undefined.
int R(double v) { return std::isnan(v) ? 0 : static_cast<int>(DelphiRound(std::clamp(v, -1e9, 1e9))); }

// Up to 15 significant digits with the system's decimal separator.
std::string GeneralFloat(double v) {
  char buffer[64];
  numtext::FormatTo(buffer, sizeof buffer, "%.15G", v);
  std::string s = buffer;
  // A number printed with %G has at most one dot, so replacing the first is enough: 0.5 becomes
  // "0,5" where the comma is the separator.
  if (const auto dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, userlocale::DecimalSeparator());
  return s;
}

}  // namespace

// One 50 ms timer for every movement: a panel of hundreds of instruments runs one
// timer, and a needle at rest costs nothing until its next value. The timer lives
// while movements do.
class TMeterTicker {
 public:
  static void Add(tmesswerk* m) {
    if (!timer_) {
      timer_ = std::make_unique<TTimer>();
      timer_->SetInterval(50);
      timer_->OnTimer = [] {
        // The loop walks the list itself, so a tick must not create or destroy a movement;
        // TimerTick only changes angles and asks for repaints.
        for (tmesswerk* each : movements_)
          if (each->moving_) each->TimerTick();
      };
    }
    // The size before the push is the index the new entry gets. Remove relies on it to find the
    // entry without a search.
    m->tickerIndex_ = movements_.size();
    movements_.push_back(m);
  }
  // The last one takes the place of the one that goes.
  static void Remove(tmesswerk* m) {
    // With three movements, removing index 0 moves the one at index 2 there and corrects its
    // tickerIndex_. If m is itself the last, the two assignments change nothing and the pop
    // removes it.
    tmesswerk* last = movements_.back();
    movements_[m->tickerIndex_] = last;
    last->tickerIndex_ = m->tickerIndex_;
    movements_.pop_back();
    if (movements_.empty()) timer_.reset();
  }

 private:
  // Pointers are not owned: the constructor of a movement enters it and the destructor takes it
  // out. Position in the list and tickerIndex_ must agree at all times.
  static inline std::vector<tmesswerk*> movements_;
  static inline std::unique_ptr<TTimer> timer_;
};

// ---- movement ----

tmesswerk::tmesswerk(QWidget* parent) : QWidget(parent) { TMeterTicker::Add(this); }

tmesswerk::~tmesswerk() { TMeterTicker::Remove(this); }

// Width over height: 5 to 3 for layout 0 (160 by 96 fits it), 1 for the square corner layouts 4 to
// 7, and a negative number for layouts without a fixed ratio.
double tmesswerk::AspectRatio(int layout) {
  if (layout == 0) return 1.6666666666666667;
  return layout >= 4 && layout <= 7 ? 1 : -1;
}

// The point from which the scale and the needle tip are computed, in the widget's pixels. It lies
// outside the widget for layouts 0 to 3: half a height below the bottom edge, or half a width
// beyond the left (2) or right (3) edge. Layouts 4 to 7 put it near a corner: lower left, lower
// right, upper left, upper right.
TPoint tmesswerk::Pivot() const {
  const int W = width(), H = height();
  switch (Layout) {
    case 2: return {-(W / 2), H / 2};
    case 3: return {W + W / 2, H / 2};
    case 4: return {R(W / 10.0), R(H - 0.125 * H)};
    case 5: return {R(W - W / 10.0), R(H - 0.125 * H)};
    case 6: return {R(W / 10.0), R(0.125 * H)};
    case 7: return {R(W - W / 10.0), R(0.125 * H)};
    default: return {W / 2, H + H / 2};
  }
}

// The side from which the radial lengths of the scale are derived: the width in layouts 2 and 3,
// where the needle moves up and down, otherwise the height.
int tmesswerk::Base() const { return Layout == 2 || Layout == 3 ? width() : height(); }

// The smaller step for layouts 1 to 3 makes up for ScalePoint, which multiplies radii by 3 there:
// with a base of 100 the mirror lies 4 * 3 = 12 pixels from the scale, against 10 in layout 0.
int tmesswerk::MirrorRadius() const {
  const int b = Base();
  return ScaleRadius() - (Layout >= 1 && Layout <= 3 ? b / 25 : b / 10);
}

// Angle pi points straight up from the pivot in layout 0. Layouts 1 to 3 unroll the arc into a
// straight line: u is the distance from pi in quarter turns and gives the place along it, the
// radius only the place across. In layout 1 with W = 100, an angle pi/4 above pi gives u = 0.5 and
// x = 50 - 40 = 10. Layouts 4 to 7 turn the arc by 45 degrees into their corner and shrink radii
// to 0.6.
TPoint tmesswerk::ScalePoint(double angle, double a) const {
  const int W = width(), H = height();
  const TPoint p = Pivot();
  const double u = (angle - kZeigerPi) / (kZeigerPi / 2), c = angle - kZeigerPi / 4, d = 0.6 * a;
  switch (Layout) {
    case 1: return {p.X - R(0.8 * W * u), p.Y + R(2.5 * H) - R(3 * a)};
    case 2: return {R(3 * a) + p.X - R(2.5 * W), p.Y - R(0.8 * H * u)};
    case 3: return {p.X + R(2.5 * W) - R(3 * a), p.Y - R(0.8 * H * u)};
    case 4: return {p.X + T(d * std::sin(c)), p.Y + T(d * std::cos(c))};
    case 5: return {p.X - T(d * std::sin(c)), p.Y + T(d * std::cos(c))};
    case 6: return {p.X + T(d * std::sin(c)), p.Y - T(d * std::cos(c))};
    case 7: return {p.X - T(d * std::sin(c)), p.Y - T(d * std::cos(c))};
    default: return {p.X + T(a * std::sin(angle)), p.Y + T(a * std::cos(angle))};
  }
}

// In layouts 2 to 5 the same angle runs the opposite way here than in ScalePoint, and DrawScale
// turns its logarithmic divisions round to match; a sign changed in one place needs the other
// changed too. In layout 0 with H = 96 the pivot is at y = 144 and the reach is 113, so an upright
// needle ends at y = 31.
TPoint tmesswerk::Tip(double angle) const {
  const int W = width(), H = height();
  const TPoint p = Pivot();
  const double u = (angle - kZeigerPi) / (kZeigerPi / 2), c = angle - kZeigerPi / 4;
  const double r = R(0.8 * H);
  switch (Layout) {
    case 1: return {p.X - R(0.8 * W * u), R(H / 3.0)};
    case 2: return {R(2.0 * W / 3), p.Y + R(0.8 * H * u)};
    case 3: return {R(W - 2.0 * W / 3), p.Y + R(0.8 * H * u)};
    case 4: return {p.X - T(r * std::cos(c)), p.Y - T(r * std::sin(c))};
    case 5: return {p.X + T(r * std::cos(c)), p.Y - T(r * std::sin(c))};
    case 6: return {p.X + T(r * std::sin(c)), p.Y - T(r * std::cos(c))};
    case 7: return {p.X - T(r * std::sin(c)), p.Y - T(r * std::cos(c))};
    default: {
      const double reach = H + H / 5.6;
      return {p.X + T(reach * std::sin(angle)), p.Y + T(reach * std::cos(angle))};
    }
  }
}

// Two one-pixel lines side by side, points 0 to 1 and 2 to 3, make the needle two pixels wide. In
// the corner layouts the second line is shifted across the needle's diagonal, hence the opposite
// sign of y for 5 and 6. Layouts 1 to 3 start at the widget's edge instead of the pivot, so the
// needle stays parallel to itself as it moves.
std::array<TPoint, 4> tmesswerk::NeedleLines(TPoint t) const {
  const int W = width(), H = height();
  const TPoint p = Pivot();
  switch (Layout) {
    case 1: return {TPoint{t.X, H - 1}, t, TPoint{t.X + 1, H - 1}, TPoint{t.X + 1, t.Y}};
    case 2: return {TPoint{1, t.Y}, t, TPoint{1, t.Y + 1}, TPoint{t.X, t.Y + 1}};
    case 3: return {TPoint{W, t.Y}, t, TPoint{W, t.Y + 1}, TPoint{t.X, t.Y + 1}};
    case 4:
    case 7: return {p, t, TPoint{p.X + 1, p.Y + 1}, TPoint{t.X + 1, t.Y + 1}};
    case 5:
    case 6: return {p, t, TPoint{p.X + 1, p.Y - 1}, TPoint{t.X + 1, t.Y - 1}};
    default: return {p, t, TPoint{p.X + 1, p.Y}, TPoint{t.X + 1, t.Y}};
  }
}

// Without inertia the needle has to jump here, because TimerTick does nothing at inertia 0.
// Otherwise only the flag is set and the shared timer does the moving.
void tmesswerk::SetTarget(double angle) {
  TargetAngle = angle;
  if (MTraegheit == 0) {
    CurrentAngle = angle;
    MoveNeedle();
  } else {
    moving_ = true;
  }
}

// Only a tip that moves asks for a repaint.
void tmesswerk::MoveNeedle() {
  // Tips are compared in whole pixels, so an angle change too small to see costs no paint.
  const TPoint tip = Tip(CurrentAngle);
  if (tip == lastTip_) return;
  lastTip_ = tip;
  update();
}

void tmesswerk::TimerTick() {
  // Leaves the angle alone while a paint is running, and keeps inertia 0 away from the divisions
  // below.
  if (Busy || MTraegheit == 0) return;
  // Taken once per tick, so all five steps have the same size. With inertia 2, a distance of 1.2
  // shrinks by 5 * 0.1 = 0.5 in a tick. Below 0.6 the steps are twice as large in proportion: a
  // distance of 0.3 shrinks by 5 * 0.05 = 0.25.
  const double e = TargetAngle - CurrentAngle;
  const double inertia = MTraegheit;
  // Compared after the loop. A standing tip alone does not end the movement, since a slow needle
  // may need several ticks for one pixel; the remaining angle must be practically zero as well.
  const TPoint before = lastTip_;
  for (int i = 0; i < 5; ++i) {
    if (std::fabs(e) < 0.6) {
      CurrentAngle = std::clamp(CurrentAngle + e / (inertia / 2) / 6, kHigh, kLow);
    } else {
      CurrentAngle = std::clamp(CurrentAngle, kHigh, kLow) + e / inertia / 6;
    }
    // Qt merges pending update() calls, so the five steps of a tick normally end in one paint.
    MoveNeedle();
  }
  // A needle at rest needs no ticks until the next target.
  if (lastTip_ == before && std::fabs(TargetAngle - CurrentAngle) < 1e-9) moving_ = false;
}

// Sets the font height and position of the four text boxes for the current size and layout. It
// needs the canvas to measure the texts, so PaintFace must call it before it draws any of them.
void tmesswerk::LayoutTexts(TCanvas& canvas) {
  const int W = width(), H = height();
  canvas.Font.Name = "Arial";
  canvas.Font.Style = fsBold;
  // The box's font, then its place from its text's width and height.
  auto place = [&](TMeterText& t, int fontHeight, auto top, auto left) {
    t.FontHeight = fontHeight;
    canvas.Font.Height = -fontHeight;
    // An empty text is measured as a blank, so boxes aligned to the bottom or the middle still get
    // the height of a real character.
    const int w = canvas.TextWidth(t.Text), h = canvas.TextHeight(t.Text.empty() ? " " : t.Text);
    t.Pos = {left(w), top(h)};
  };
  // Wraps a fixed coordinate as a function, so that place can treat it like one that depends on
  // the measured text.
  auto at = [](int v) { return [v](int) { return v; }; };
  switch (Layout) {
    case 0:
      place(UnitText, H / 6, at(12 * H / 20), [&](int w) { return W / 2 - w / 2; });
      place(LeftText, H / 10, at(12 * H / 14), at(W / 13));
      place(RightText, H / 10, at(12 * H / 14), [&](int w) { return W - W / 13 - w; });
      place(CaptionText, H / 9, at(H / 9), [&](int w) { return W / 2 - w / 2; });
      break;
    case 1:
      place(UnitText, H / 6, at(R(16.0 * H / 20)), [&](int w) { return W / 2 - w / 2; });
      place(LeftText, R(H / 8.0), at(R(H / 20.0)), at(W / 13));
      place(RightText, R(H / 8.0), at(R(H / 20.0)), [&](int w) { return W - W / 13 - w; });
      place(CaptionText, R(H / 8.0), at(R(H / 20.0)), [&](int w) { return W / 2 - w / 2; });
      break;
    case 2:
    case 3:
      // The needle moves vertically here, so the left end's value stands at the bottom and the
      // right end's at the top.
      place(UnitText, H / 30 + 4, [&](int h) { return H / 2 - h / 2; }, at(R(16.0 * W / 20)));
      place(LeftText, R(H / 30.0 + 4), [&](int h) { return H - h; }, at(R(W / 4.0)));
      place(RightText, R(H / 30.0 + 4), at(0), at(R(W / 4.0)));
      place(CaptionText, R(H / 30.0 + 4), [&](int h) { return H / 2 - h / 2; }, at(R(W / 20.0)));
      break;
    default: {
      // True when the pivot is at the bottom. The unit is centred a third of the way in from the
      // pivot's corner: layout 4 at 90 by 90 puts its centre at 30, 60.
      const bool lower = Layout == 4 || Layout == 5;
      const double unitTop = lower ? 2.0 * H / 3 : H / 3.0;
      const double unitLeft = Layout == 4 || Layout == 6 ? W / 3.0 : 2.0 * W / 3;
      place(UnitText, H / 6, [&](int h) { return R(unitTop - h / 2.0); }, [&](int w) { return R(unitLeft - w / 2.0); });
      // Value boxes at the corners away from the pivot; the gap to the right edge is 2 or 3.
      const int gap = lower ? 2 : 3;
      auto rightEdge = [&](int w) { return W - w - gap; };
      const bool leftValueRight = Layout == 4 || Layout == 7;
      // The left end's value stays at the bottom and the right end's at the top; only the sides
      // change. Layouts 4 and 7 have them at bottom right and top left, 5 and 6 at bottom left and
      // top right.
      place(LeftText, H / 12, [&](int h) { return H - h; },
            [&](int w) { return leftValueRight ? W - w - (Layout == 4 ? 2 : 3) : 2; });
      place(RightText, H / 12, at(2), [&](int w) { return leftValueRight ? 2 : rightEdge(w); });
      auto captionTop = [&](int h) { return lower ? 2 : H - h; };
      place(CaptionText, H / 9, captionTop, [&](int w) { return Layout == 4 || Layout == 6 ? rightEdge(w) : 2; });
      break;
    }
  }
}

// Draws the scale line, the mirror line and the division marks. The spacing follows
// ScaleCharacteristic, which is set apart from the element's Charakteristik that bends the
// needle's path; 3 draws no scale at all.
void tmesswerk::DrawScale(TCanvas& canvas) {
  if (ScaleCharacteristic == 3) return;
  canvas.Pen.Mode = pmCopy;
  canvas.Pen.Style = psSolid;
  const int b = Base(), scale = ScaleRadius();
  // A chain of straight pieces over the quarter turn that starts at kHigh. In layouts 1 to 3 the
  // same points fall on a straight line.
  auto arc = [&](double radius, int segments) {
    const TPoint first = ScalePoint(kHigh, radius);
    canvas.MoveTo(first.X, first.Y);
    for (int j = 1; j <= segments; ++j) {
      const TPoint p = ScalePoint(kHigh + (kZeigerPi / 2) * j / segments, radius);
      canvas.LineTo(p.X, p.Y);
    }
  };
  canvas.Pen.Width = 1;
  canvas.Pen.Color = ScaleColour;
  arc(scale, 100);
  canvas.Pen.Width = 2;
  canvas.Pen.Color = ColorToRGB(MirrorColour);
  arc(MirrorRadius(), 50);
  canvas.Pen.Width = 1;
  canvas.Pen.Color = ScaleColour;
  auto tick = [&](double angle, bool isLong) {
    // The lengths are radii for ScalePoint, not pixels: a base of 84 gives 12 for a long mark and
    // 7 for a short one, which layouts 1 to 3 multiply by 3 and the corner layouts by 0.6.
    const TPoint from = ScalePoint(angle, scale), to = ScalePoint(angle, scale + (isLong ? b / 7 : b / 12));
    canvas.MoveTo(from.X, from.Y);
    canvas.LineTo(to.X, to.Y);
  };
  // Drawn before the number of divisions is checked, so a scale with none still marks its low end.
  tick(kLow, MGrossStart == 1);
  const int n = MSkalenteile;
  if (n < 1) return;
  // In layouts 2 to 5 the scale runs mirrored to the needle.
  const bool mirrored = Layout >= 2 && Layout <= 5;
  // n divisions have n + 1 marks. k counts them from 1, as MGrossStart does, while i counts the
  // steps from the end.
  for (int k = 1; k <= n + 1; ++k) {
    const int i = k - 1;
    // Runs from log10(1) = 0 at the first mark to log10(10) = 1 at the last. With 4 divisions the
    // middle one, i = 2, gets log10(5.5) = 0.74 instead of 0.5.
    const double l = std::log10(9.0 * i / n + 1);
    double angle = kLow - (kZeigerPi / 2) * i / n;
    // The marks are measured from kHigh when exactly one of "mirrored" and "falling" holds. When
    // both or neither hold, the two reversals cancel out and kLow is the start.
    const bool down = ScaleCharacteristic == 2;
    if (ScaleCharacteristic == 1 || down)
      angle = mirrored != down ? kHigh + (kZeigerPi / 2) * l : kLow - (kZeigerPi / 2) * l;
    tick(angle, panel::IsLongTick(k, MGrossStart, MGrossSchritt));
  }
}

// Draws everything but the needle. Each setting used here or in the methods it calls must also be
// part of FaceKey, or a kept face would go on showing the old state.
void tmesswerk::PaintFace(TCanvas& canvas) {
  const int W = width(), H = height();
  if (!NoOwnBackground) {
    const TColor bg = ColorToRGB(BackgroundColour);
    GradientFillRect(canvas, TRect{0, 0, W, H}, bg, ScaleColor(bg, 1.08), true, true);
  }
  DrawScale(canvas);
  LayoutTexts(canvas);
  // Without a filled brush the texts are written without a box behind them, so they do not cut
  // into the scale.
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = ScaleColour;
  auto text = [&](const TMeterText& box, const std::string& s) {
    canvas.Font.Height = -box.FontHeight;
    canvas.TextOut(box.Pos.X, box.Pos.Y, s);
  };
  // In the two upright layouts the unit follows both end values; its own box and the caption are
  // not drawn.
  if (Layout == 2 || Layout == 3) {
    text(LeftText, LeftText.Text + " " + UnitText.Text);
    text(RightText, RightText.Text + " " + UnitText.Text);
  } else {
    text(UnitText, UnitText.Text);
    text(CaptionText, CaptionText.Text);
    text(LeftText, LeftText.Text);
    text(RightText, RightText.Text);
  }
  canvas.Brush.Style = bsSolid;
}

// Drawn in its colour over the finished face, so it never needs erasing.
void tmesswerk::PaintNeedle(TCanvas& canvas) {
  // Recording the tip that is really on the screen lets MoveNeedle tell whether the next angle
  // needs a repaint.
  const TPoint tip = Tip(MTraegheit == 0 ? TargetAngle : CurrentAngle);
  lastTip_ = tip;
  const auto lines = NeedleLines(tip);
  canvas.Pen.Mode = pmCopy;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Color = ColorToRGB(NeedleColour);
  canvas.MoveTo(lines[0].X, lines[0].Y);
  canvas.LineTo(lines[1].X, lines[1].Y);
  canvas.MoveTo(lines[2].X, lines[2].Y);
  canvas.LineTo(lines[3].X, lines[3].Y);
}

// Paints face and needle onto a foreign canvas without the kept image, as the dialog's layout
// pictures need.
void tmesswerk::PaintMovement(TCanvas& canvas) {
  Busy = true;
  PaintFace(canvas);
  PaintNeedle(canvas);
  Busy = false;
}

// Built at each paint and compared with the key of the kept face. The pixel ratio belongs to it,
// so a window moved to a screen with another scaling gets a new image.
tmesswerk::TFaceKey tmesswerk::FaceKey(double pixelRatio) const {
  return {width(),       height(),      pixelRatio,     Layout,          ScaleCharacteristic, MSkalenteile,
          MGrossStart,   MGrossSchritt, ScaleColour,    MirrorColour,    BackgroundColour,    NoOwnBackground,
          UnitText.Text, LeftText.Text, RightText.Text, CaptionText.Text};
}

// Without a background of its own the face is transparent where it draws nothing,
// so what lies below shows through as when it is drawn straight onto the window.
// Nothing is smoothed, so every pixel is either the face's or the one below.
void tmesswerk::MakeFace(TFaceKey key) {
  const double ratio = key.PixelRatio;
  faceKey_ = std::move(key);
  // Device pixels, rounded up so that no edge is cut off: 101 at a ratio of 1.25 gives 127. At
  // least 1, because a movement of size 0 would otherwise yield a null image that cannot be
  // painted on.
  const QSize pixels(std::max(1, static_cast<int>(std::ceil(width() * ratio))),
                     std::max(1, static_cast<int>(std::ceil(height() * ratio))));
  // An image of the right size is used again; the transparent fill below then removes the old
  // face.
  if (face_.size() != pixels) face_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
  // Lets PaintFace work in the widget's own coordinates while the image holds the finer device
  // pixels.
  face_.setDevicePixelRatio(ratio);
  face_.fill(Qt::transparent);
  TCanvas canvas(static_cast<QPaintDevice*>(&face_));
  PaintFace(canvas);
}

void tmesswerk::paintEvent(QPaintEvent*) {
  Busy = true;
  if (!KeepFace) {
    TCanvas canvas(static_cast<QPaintDevice*>(this));
    PaintFace(canvas);
    PaintNeedle(canvas);
  } else {
    // When only the needle moves, the key stays equal and a paint costs one image copy and two
    // lines.
    if (TFaceKey key = FaceKey(devicePixelRatioF()); face_.isNull() || !(key == faceKey_)) MakeFace(std::move(key));
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), face_);
    TCanvas canvas(&painter);
    PaintNeedle(canvas);
  }
  Busy = false;
}

// ---- element ----

TMeter::TMeter() : messwerk_(new tmesswerk(this)) {
  BevelInner = panel::bvLowered;
  BevelOuter = panel::bvRaised;
  BevelWidth = 1;
  BorderWidth = 0;
  HintergrundFarbe = 0xFFFFFF;
  // The movement only paints; clicks and double-clicks reach the element.
  messwerk_->setAttribute(Qt::WA_TransparentForMouseEvents);
  unit_.SetText("mA");
  SetFarbStil(TFarbStil::weiss);
  Hint = ByLanguage("Zeigerinstrument", "Meter", "Vumètre");
  setMinimumSize(20, 20);
  SetSize(160, 96);
  ApplyAspect();
  UpdateLabels();
  ElementResized(0, 0, Width, Height);
}

void TMeter::ElementResized(int, int, int, int) {
  const int f = FrameWidth();
  // The element may be smaller than its own frame; the movement then gets size 0, not a negative
  // one.
  messwerk_->setGeometry(f, f, std::max(0, Width - 2 * f), std::max(0, Height - 2 * f));
  UpdateLabels();
}

// The width leads and the height follows; a ratio of 0 or less leaves the size as it is.
void TMeter::ApplyAspect() {
  const double ratio = GetAspectRatio();
  if (ratio > 0) SetSize(Width, R(Width / ratio));
}

void TMeter::RefreshBackgroundFlag() {
  messwerk_->NoOwnBackground = BisteTransparent || AdaptBackground;
  messwerk_->PanelColour = ColorToRGB(globals::FrontPanelColor);
}

void TMeter::SetMWert(double x) {
  // Refreshed with each value, because AdaptBackground and the global panel colour can change
  // without passing through a setter here.
  RefreshBackgroundFlag();
  value_ = x;
  // An infinite or undefined value, or a range too narrow to divide by, leaves the needle where it
  // is.
  if (!std::isfinite(x) || std::fabs(left_ - right_) < 1e-6) return;
  double angle;
  if (left_ < right_) {
    // The limited value is what is kept: widening the range later does not bring back a reading
    // that was cut off.
    value_ = std::clamp(x, left_, right_);
    // f is the share of the range. For 5 in 0..10 it is 0.5, which the rising logarithm turns into
    // 0.74 of the quarter turn from kLow. The falling one measures from kHigh, so the needle has
    // then gone only 0.26 of the way.
    const double f = (value_ - left_) / (right_ - left_);
    if (Charakteristik == 1) angle = tmesswerk::kLow - (kZeigerPi / 2) * std::log10(9 * f + 1);
    else if (Charakteristik == 2)
      angle = tmesswerk::kHigh + (kZeigerPi / 2) * std::log10(9 * (right_ - value_) / (right_ - left_) + 1);
    else angle = tmesswerk::kLow - (kZeigerPi / 2) * f;
  } else {
    value_ = std::clamp(x, right_, left_);
    // A reversed range is spread linearly whatever Charakteristik says. With 10 at the left and 0
    // at the right, 2.5 lies a quarter of the way from kHigh.
    angle = tmesswerk::kHigh + (kZeigerPi / 2) * (value_ - right_) / (left_ - right_);
  }
  messwerk_->SetTarget(angle);
}

void TMeter::SetMLinks(double v) {
  // An end equal to the other one is refused and the old one stays, so the order of calls matters:
  // to go from 0..10 to 10..20 the right end has to be set first.
  if (std::fabs(v - right_) < 1e-16) return;
  left_ = v;
  UpdateLabels();
  SetMWert(value_);
  update();
}

void TMeter::SetMRechts(double v) {
  if (std::fabs(v - left_) < 1e-16) return;
  right_ = v;
  UpdateLabels();
  SetMWert(value_);
  update();
}

void TMeter::SetMEinheit(const std::string& unit) {
  unit_.SetText(unit);
  UpdateLabels();
  messwerk_->update();
}

void TMeter::SetCaption(const std::string& caption) {
  messwerk_->CaptionText.Text = caption;
  messwerk_->update();
}

// A scheme replaces the needle, scale and background colours but not the mirror's. Whoever has
// colours of its own to set must do so afterwards.
void TMeter::SetFarbStil(TFarbStil style) {
  style_ = style;
  tmesswerk& m = *messwerk_;
  switch (style) {
    case TFarbStil::schwarz: m.NeedleColour = 0x808000, m.ScaleColour = 0xFFFFFF, m.BackgroundColour = 0x000000; break;
    case TFarbStil::gelb: m.NeedleColour = 0x0000FF, m.ScaleColour = 0x808000, m.BackgroundColour = clr::InfoBk; break;
    default: m.BackgroundColour = 0xFFFFFF, m.NeedleColour = 0x0000FF, m.ScaleColour = 0x000000; break;
  }
}

// Scale settings stay within 0..100.
void TMeter::SetScaleSetting(std::int16_t& setting, int n) {
  // Limited while still an int: narrowed first, 65541 would wrap to 5 instead of becoming 100.
  setting = static_cast<std::int16_t>(std::clamp(n, 0, 100));
  messwerk_->update();
}
void TMeter::SetMSkalenteile(int n) { SetScaleSetting(messwerk_->MSkalenteile, n); }
void TMeter::SetMGrossStart(int n) { SetScaleSetting(messwerk_->MGrossStart, n); }
void TMeter::SetMGrossSchritt(int n) { SetScaleSetting(messwerk_->MGrossSchritt, n); }
void TMeter::SetMTraegheit(int n) {
  messwerk_->MTraegheit = static_cast<std::int16_t>(std::clamp(n, 0, 100));
  // Aims the needle again. This matters when the inertia drops to 0: the ticks then do nothing
  // more, and only a fresh SetTarget brings a needle under way to its value.
  SetMWert(value_);
}

void TMeter::SetLayout(int layout) {
  // Numbers outside 0..7 become layout 0. The size is not adapted here; the callers do that, since
  // the new layout may have another aspect ratio.
  messwerk_->Layout = static_cast<std::uint8_t>(layout >= 0 && layout <= 7 ? layout : 0);
  messwerk_->update();
}

// Only replaces the texts and asks for no repaint. The changed texts alter FaceKey, so the next
// paint draws a new face.
void TMeter::UpdateLabels() {
  messwerk_->UnitText.Text = unit_.Text();
  messwerk_->LeftText.Text = GeneralFloat(left_);
  messwerk_->RightText.Text = GeneralFloat(right_);
}

void TMeter::SetBisteTransparent(bool flag) {
  TPanelElement::SetBisteTransparent(flag);
  RefreshBackgroundFlag();
}

// The base paint sets the colour again at every paint; only a new colour is the
// movement's, so the colour schemes keep theirs.
void TMeter::SetHintergrundFarbe(TColor color) {
  const bool changed = color != HintergrundFarbe;
  TPanelElement::SetHintergrundFarbe(color);
  RefreshBackgroundFlag();
  if (changed) messwerk_->BackgroundColour = color;
}

// ---- record ----

void TMeter::WriteToStream(TStream& stream, TWriter& w) {
  TPanelElement::WriteToStream(stream, w);
  const tmesswerk& m = *messwerk_;
  w.WriteRawDouble(left_);
  w.WriteRawDouble(right_);
  unit_.WriteTo(w);
  if (caption_.Text() != ShortStringValue(Caption(), 20)) caption_.SetText(Caption());
  caption_.WriteTo(w);
  w.WriteRawInt16(m.MTraegheit);
  w.WriteRawInt16(m.MSkalenteile);
  w.WriteRawInt16(m.MGrossStart);
  w.WriteRawInt16(m.MGrossSchritt);
  w.WriteRawUInt8(static_cast<std::uint8_t>(style_));
  w.WriteRawInt16(static_cast<std::int16_t>(Width));
  for (TColor c : {m.ScaleColour, m.NeedleColour, m.MirrorColour, m.BackgroundColour})
    w.WriteRawUInt32(static_cast<std::uint32_t>(c));
  w.WriteInteger(Height);
  w.WriteInteger(m.Layout);
  w.WriteInteger(Charakteristik);
  w.WriteInteger(m.ScaleCharacteristic);
}

void TMeter::ReadFromStream(TStream& stream, TReader& r, std::uint8_t version) {
  TPanelElement::ReadFromStream(stream, r, version);
  tmesswerk& m = *messwerk_;
  const double left = r.ReadRawDouble(), right = r.ReadRawDouble();
  unit_.ReadFrom(r);
  caption_.ReadFrom(r);
  const int inertia = r.ReadRawInt16(), divisions = r.ReadRawInt16(), start = r.ReadRawInt16(),
            distance = r.ReadRawInt16();
  const std::uint8_t style = r.ReadRawUInt8();
  // Must come before the stored colours are read, because a scheme overwrites three of them. An
  // unknown number gives the white scheme.
  SetFarbStil(style <= 2 ? static_cast<TFarbStil>(style) : TFarbStil::weiss);
  const int width = std::max<int>(0, r.ReadRawInt16());
  int height = Height;
  // Records up to version 2 end here: they keep the scheme's colours and the element's present
  // height and layout. Each field must be read even when its value is then rejected, or the
  // following ones would be taken from the wrong place.
  if (version > 2) {
    m.ScaleColour = static_cast<TColor>(r.ReadRawUInt32());
    m.NeedleColour = static_cast<TColor>(r.ReadRawUInt32());
    m.MirrorColour = static_cast<TColor>(r.ReadRawUInt32());
    m.BackgroundColour = static_cast<TColor>(r.ReadRawUInt32());
    height = panel::ReadExtent(r);
    SetLayout(r.ReadInteger());
    const int characteristic = r.ReadInteger(), scale = r.ReadInteger();
    Charakteristik = characteristic >= 0 && characteristic <= 2 ? static_cast<std::uint8_t>(characteristic) : 0;
    m.ScaleCharacteristic = scale >= 0 && scale <= 3 ? static_cast<std::uint8_t>(scale) : 0;
  }
  // Both ends at once: one after the other through the setters, a reversed range
  // would meet the old end of the other side and be refused. Ends that are no
  // finite numbers (a damaged record) keep the constructor's.
  if (std::isfinite(left) && std::isfinite(right) && std::fabs(left - right) >= 1e-16) {
    left_ = left;
    right_ = right;
  }
  SetCaption(caption_.Text());
  SetMTraegheit(inertia);
  SetMSkalenteile(divisions);
  SetMGrossSchritt(distance);
  SetMGrossStart(start);
  // Asked only after the layout is set. A fixed ratio wins over the stored height: a width of 200
  // at 5 to 3 gives 120.
  const double ratio = GetAspectRatio();
  SetSize(width, ratio > 0 ? R(width / ratio) : height);
  UpdateLabels();
  SetMWert(value_);
}

// ---- dialog ----

int TMeter::EditProperties() {
  // The rows work on local copies, which are carried over to the element once the dialog has
  // closed; its result is only passed on to the caller.
  tmesswerk& m = *messwerk_;
  TPropScrollbox& sheet = panel::PropertySheet(*this, 18055);
  TColor scaleColour = m.ScaleColour, needle = m.NeedleColour, mirror = m.MirrorColour;
  std::string low = FloatToText(left_), high = FloatToText(right_), unit = unit_.Text();
  // The row offers 0 to 10 while the setting itself may go up to 100, so SpinRowResult later gets
  // the stored inertia as well as the one from the row.
  int characteristic = Charakteristik, inertia = std::clamp<int>(m.MTraegheit, 0, 10), layout = m.Layout;
  int scale = m.ScaleCharacteristic, divisions = std::clamp<int>(m.MSkalenteile, 1, 100),
      distance = std::clamp<int>(m.MGrossSchritt, 1, 100), start = std::clamp<int>(m.MGrossStart, 1, 100);
  TColor background = HintergrundFarbe;
  sheet.AddCaption(Translate("Farbe"));
  sheet.AddColor(Translate("Skale"), scaleColour);
  sheet.AddColor(Translate("Zeiger"), needle);
  sheet.AddColor(Translate("Spiegel"), mirror);
  if (!BisteTransparent && !AdaptBackground) sheet.AddColor(Translate("Hintergrund"), background);
  sheet.AddCaption(Translate("Messwerk"));
  sheet.AddRange(Translate("Bereich"), low, high);
  sheet.AddEdit(Translate("Einheit"), unit, 255, 64);
  const std::string log = Translate("Logarithmisch") + " ";
  sheet.AddCombo(Translate("Charakteristik"), characteristic,
                 {Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")}, 120);
  sheet.AddSpin(Translate("Trägheit"), inertia, 0, 10, 64);
  sheet.AddImageCombo(Translate("Typ"), layout, std::vector<std::string>(8), 50, MeterPictures());
  sheet.AddCaption(Translate("Skale"));
  sheet.AddCombo(Translate("Skale"), scale,
                 {Translate("Linear"), log + Translate("Auf"), log + Translate("Ab"), Translate("Keine")}, 120);
  sheet.AddSpin(Translate("Teilungen"), divisions, 1, 100, 64);
  sheet.AddSpin(Translate("Abstand"), distance, 1, 100, 64);
  sheet.AddSpin(Translate("Start"), start, 1, 100, 64);
  panel::AddHintRows(*this);
  const int result = Default_Dlg().ShowModal();
  m.ScaleColour = scaleColour;
  m.NeedleColour = needle;
  m.MirrorColour = mirror;
  // Without a background row the copy still equals the element's colour. Setting only a changed
  // one keeps the movement's background from its colour scheme.
  if (background != HintergrundFarbe) SetHintergrundFarbe(background);
  SetMSkalenteile(divisions);
  SetMGrossSchritt(distance);
  SetMGrossStart(start);
  m.ScaleCharacteristic = static_cast<std::uint8_t>(std::clamp(scale, 0, 3));
  SetLayout(layout);
  Charakteristik = static_cast<std::uint8_t>(std::clamp(characteristic, 0, 2));
  // Both ends together, so a range can be turned round in one go.
  const double l = static_cast<double>(TextToFloat(low)), h = static_cast<double>(TextToFloat(high));
  // Equal ends leave the old range in place, as in the setters, so SetMWert has a range to divide
  // by.
  if (std::fabs(l - h) >= 1e-16) {
    left_ = l;
    right_ = h;
  }
  SetMEinheit(unit);
  SetMTraegheit(panel::SpinRowResult(m.MTraegheit, inertia, 0, 10));
  if (const double ratio = GetAspectRatio(); ratio > 0) {
    // The smaller side is kept and the other follows: at 5 to 3, 200 by 90 becomes 150 by 90.
    if (Height < Width) SetSize(R(ratio * Height), Height);
    else SetSize(Width, R(Width / ratio));
  }
  UpdateLabels();
  SetMWert(value_);
  update();
  messwerk_->update();
  return result;
}

// ---- the dialog's pictures ----

void PaintMeterLayoutPicture(TBitmap& bitmap, int layout) {
  // A real movement without a parent, never shown, draws the picture, so the dialog's previews
  // follow changes to the painting code.
  tmesswerk m(nullptr);
  m.resize(bitmap.Width(), bitmap.Height());
  m.Layout = static_cast<std::uint8_t>(layout);
  m.MSkalenteile = 4;
  m.MGrossStart = 1;
  m.MGrossSchritt = 2;
  // Set before SetTarget, which then places the needle at once; no timer tick could come before
  // the picture is painted.
  m.MTraegheit = 0;
  // Half way between the ends plus 0.2, so the needle stands a little toward the low end.
  m.SetTarget((tmesswerk::kLow + tmesswerk::kHigh) / 2 + 0.2);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Pen.Color = 0x606060;
  canvas.Brush.Color = clr::White;
  canvas.Rectangle(0, 0, bitmap.Width(), bitmap.Height());
  // Keeps the white, framed rectangle just drawn from being covered by a gradient.
  m.NoOwnBackground = true;
  m.PaintMovement(canvas);
  canvas.Release();
}
