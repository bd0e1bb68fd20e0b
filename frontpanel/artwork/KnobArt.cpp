// The knob pictures: round knobs seen from above, a knurled skirt around a face
// that stays mid-toned where the element draws its light marker; metallic ones
// with turned rings, plastic ones with grip ridges.
#include <QPainter>

#include <cmath>

#include "frontpanel/artwork/Artwork.h"

namespace artwork {

namespace {

QColor Mix(const QColor& a, const QColor& b, double t) {
  auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

void Disc(QPainter& p, double cx, double cy, double r, const QColor& fill) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawEllipse(QPointF(cx, cy), r, r);
}

void Knob(QPainter& p, int w, int h, const QColor& base, bool metallic) {
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, r = w / 2.0 - 1;
  const QColor dark = Mix(base, Qt::black, 0.55), shadow = Mix(base, Qt::black, 0.3);
  // Skirt with its knurls (or ridges), lit from the upper left.
  Disc(p, cx, cy, r, dark);
  const int notches = metallic ? 48 : 24;
  constexpr double kPi = 3.14159265358979323846;
  for (int i = 0; i < notches; ++i) {
    const double a = 2 * kPi * i / notches;
    const double lit = 0.5 + 0.5 * std::cos(a - 1.25 * kPi);
    p.setPen(QPen(Mix(shadow, Mix(base, Qt::white, 0.5), lit), metallic ? 1 : std::max(2, w / 40)));
    p.drawLine(QPointF(cx + std::cos(a) * r * 0.8, cy + std::sin(a) * r * 0.8),
               QPointF(cx + std::cos(a) * (r - 1), cy + std::sin(a) * (r - 1)));
  }
  // The face: a bevelled rim, then the top.
  const double face = r * 0.78;
  Disc(p, cx - 1, cy - 1, face, Mix(base, Qt::white, 0.45));
  Disc(p, cx + 1, cy + 1, face, shadow);
  if (metallic) {
    // Turned rings: bands of slowly changing brightness, darker toward the middle
    // so a light marker reads on them.
    const int rings = 14;
    for (int i = 0; i < rings; ++i) {
      const double t = static_cast<double>(i) / rings;
      const double shade = 0.15 + 0.25 * t + ((i % 2) ? 0.08 : 0.0);
      Disc(p, cx, cy, (face - 1) * (1 - t), Mix(Mix(base, Qt::black, 0.35), base, 1 - shade));
    }
  } else {
    Disc(p, cx, cy, face - 1, base);
    Disc(p, cx, cy, face * 0.55, Mix(base, Qt::black, 0.12));
  }
  // The cap in the middle.
  Disc(p, cx, cy, r * 0.14, Mix(base, Qt::black, 0.45));
}

}  // namespace

std::vector<TPicture> KnobArtwork() {
  const struct {
    QColor colour;
    bool metallic;
  } kinds[] = {{QColor(200, 200, 205), true}, {QColor(128, 128, 128), false}, {QColor(40, 70, 200), false},
               {QColor(30, 150, 60), false},  {QColor(200, 40, 40), false},   {QColor(230, 200, 40), false},
               {QColor(70, 100, 200), true},  {QColor(60, 160, 80), true},    {QColor(200, 60, 60), true},
               {QColor(220, 200, 70), true}};
  std::vector<TPicture> out;
  for (int i = 0; i < 10; ++i) {
    TPicture pic;
    pic.Name = "POTI" + std::to_string(i);
    pic.Width = pic.Height = kinds[i].metallic ? 155 : 100;
    pic.BitCount = 8;
    pic.Transparent = true;
    const QColor colour = kinds[i].colour;
    const bool metallic = kinds[i].metallic;
    pic.Draw = [colour, metallic](QPainter& p, int w, int h) { Knob(p, w, h, colour, metallic); };
    out.push_back(std::move(pic));
  }
  return out;
}

}  // namespace artwork
