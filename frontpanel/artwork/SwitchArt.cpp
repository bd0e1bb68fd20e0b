// The switch pictures: toggles, push switches, rockers and rotary switches, each
// off and on, in black/white, green, yellow, red and blue.
#include <QPainter>
#include <QPainterPath>

#include "frontpanel/artwork/Artwork.h"

namespace artwork {

namespace {

// Colours from the sixteen standard ones, so the 4-bit kinds map them exactly.
const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kSilver(192, 192, 192), kGrey(128, 128, 128);

struct TTheme {
  QColor Dark;    // unlit face, shadow side
  QColor Bright;  // lit face, knob
  QColor Mark;    // marks drawn on the face
};

TTheme Theme(int colour) {
  switch (colour) {
    case 1: return {QColor(0, 128, 0), QColor(0, 255, 0), kWhite};
    case 2: return {QColor(128, 128, 0), QColor(255, 255, 0), kBlack};
    case 3: return {QColor(128, 0, 0), QColor(255, 0, 0), kWhite};
    case 4: return {QColor(0, 0, 128), QColor(0, 0, 255), kWhite};
    default: return {kBlack, kGrey, kWhite};
  }
}

void Box(QPainter& p, int l, int t, int w, int h, const QColor& fill, const QColor& line) {
  p.setPen(line);
  p.setBrush(fill);
  p.drawRect(l, t, w - 1, h - 1);
}

void SwitchArtDisc(QPainter& p, int cx, int cy, int r, const QColor& fill, const QColor& line) {
  p.setPen(line);
  p.setBrush(fill);
  p.drawEllipse(QPoint(cx, cy), r, r);
}

// A raised (light top-left) or sunken (dark top-left) edge inside the rectangle.
void Bevel(QPainter& p, int l, int t, int w, int h, int width, bool raised) {
  for (int i = 0; i < width; ++i) {
    p.setPen(raised ? kWhite : kGrey);
    p.drawLine(l + i, t + i, l + w - 1 - i, t + i);
    p.drawLine(l + i, t + i, l + i, t + h - 1 - i);
    p.setPen(raised ? kGrey : kWhite);
    p.drawLine(l + i, t + h - 1 - i, l + w - 1 - i, t + h - 1 - i);
    p.drawLine(l + w - 1 - i, t + i, l + w - 1 - i, t + h - 1 - i);
  }
}

// The mark "I": a bar; the mark "0": a ring.
void MarkI(QPainter& p, int cx, int cy, int h, const QColor& c) {
  p.fillRect(cx - 1, cy - h / 2, 2, h, c);
}
void MarkO(QPainter& p, int cx, int cy, int r, const QColor& c) {
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPoint(cx, cy), r, r);
}

// A toggle lever from the nut up (on) or down (off), ending in a ball.
void Toggle(QPainter& p, int w, int h, const TTheme& t, bool on, int nut, int ball, int thick) {
  const int cx = w / 2, cy = h / 2;
  SwitchArtDisc(p, cx, cy, nut, kSilver, kBlack);
  SwitchArtDisc(p, cx, cy, nut / 2, kGrey, kBlack);
  const int end = on ? ball + 1 : h - ball - 2;
  p.setPen(QPen(kBlack, thick + 2));
  p.drawLine(cx, cy, cx, end);
  p.setPen(QPen(kSilver, thick));
  p.drawLine(cx, cy, cx, end);
  SwitchArtDisc(p, cx, end, ball, t.Bright, kBlack);
}

// A rocker in a housing: the pressed half darker, the other raised.
void Rocker(QPainter& p, int w, int h, const TTheme& t, bool on, int frame, bool marks, bool lit) {
  Box(p, 0, 0, w, h, kGrey, kBlack);
  Bevel(p, 1, 1, w - 2, h - 2, 2, true);
  const int l = frame, top = frame, rw = w - 2 * frame, rh = h - 2 * frame;
  const int half = rh / 2;
  const QColor face = lit ? (on ? t.Bright : t.Dark) : t.Dark;
  const QColor pressed = lit ? face : kBlack;
  // The upper half is "I", the lower "0"; the half pressed in is the state's.
  Box(p, l, top, rw, half, on ? pressed : face, kBlack);
  Box(p, l, top + half, rw, rh - half, on ? face : pressed, kBlack);
  Bevel(p, l + 1, on ? top + half : top + 1, rw - 2, on ? rh - half - 1 : half - 1, 2, true);
  if (lit && on) {
    // The lamp window glows in white.
    Box(p, l + rw / 4, top + half / 3, rw / 2, half / 4, kWhite, kBlack);
  }
  if (marks) {
    MarkI(p, w / 2, top + half / 2, half / 3, t.Mark);
    MarkO(p, w / 2, top + half + (rh - half) / 2, std::max(3, rw / 10), t.Mark);
  }
}

void Kind(QPainter& p, int kind, int w, int h, const TTheme& t, bool on) {
  switch (kind) {
    case 0: Toggle(p, w, h, t, on, 6, 3, 2); break;
    case 1:
      Box(p, 0, 0, w, h, kGrey, kBlack);
      Box(p, 3 + on, 3 + on, w - 6, h - 6, on ? t.Dark : t.Bright, kBlack);
      Bevel(p, 4 + on, 4 + on, w - 8, h - 8, 1, !on);
      break;
    case 2: {
      Box(p, 0, 0, w, h, kGrey, kBlack);
      const int half = (h - 4) / 2;
      Box(p, 2, 2, w - 4, half, on ? kBlack : t.Dark, kBlack);
      Box(p, 2, 2 + half, w - 4, h - 4 - half, on ? t.Dark : kBlack, kBlack);
      Bevel(p, 3, on ? 3 + half : 3, w - 6, half - 2, 1, true);
      MarkI(p, w / 2, 2 + half / 2, half / 2, t.Mark);
      MarkO(p, w / 2, 2 + half + half / 2, 3, t.Mark);
      break;
    }
    case 3: {
      Box(p, 0, 0, w, h, kSilver, kSilver);
      MarkO(p, 7, 7, 3, kBlack);
      MarkI(p, w - 7, 7, 6, kBlack);
      SwitchArtDisc(p, w / 2, h / 2 + 2, 13, t.Dark, kBlack);
      SwitchArtDisc(p, w / 2, h / 2 + 2, 10, t.Bright, kBlack);
      p.setPen(QPen(t.Mark == kWhite ? kWhite : kBlack, 3));
      p.drawLine(w / 2, h / 2 + 2, on ? w / 2 + 7 : w / 2 - 7, h / 2 - 5);
      break;
    }
    case 4: Toggle(p, w, h, t, on, 10, 5, 4); break;
    case 5: Rocker(p, w, h, t, on, 12, true, false); break;
    case 6: Rocker(p, w, h, t, on, 12, false, false); break;
    case 7: Rocker(p, w, h, t, on, 12, false, true); break;
    case 8: Rocker(p, w, h, t, on, 8, true, true); break;
    case 9: {
      Box(p, 0, 0, w, h, kSilver, kSilver);
      SwitchArtDisc(p, w / 2, h / 2, 21, kGrey, kBlack);
      SwitchArtDisc(p, w / 2, h / 2, 17, t.Bright, kBlack);
      p.setPen(QPen(t.Mark == kWhite ? kWhite : kBlack, 3));
      const int d = 12;
      p.drawLine(w / 2, h / 2, on ? w / 2 + d : w / 2 - d, h / 2 - d);
      break;
    }
    default: {
      const int c = w / 2;
      SwitchArtDisc(p, c, c, c - 1, kGrey, kBlack);
      SwitchArtDisc(p, c, c, c - 5, on ? t.Dark : t.Bright, kBlack);
      p.setPen(QPen(on ? kBlack : kWhite, 2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRect(c - (c - 7), c - (c - 7), 2 * (c - 7), 2 * (c - 7)), on ? 225 * 16 : 45 * 16, 180 * 16);
    }
  }
}

struct TKind {
  int Width, Height;
  bool Transparent;
};

constexpr TKind kKinds[11] = {{20, 20, true},   {20, 20, false},  {25, 34, false},  {40, 40, false},
                              {27, 40, true},   {100, 144, false}, {102, 143, false}, {102, 143, false},
                              {66, 104, false}, {50, 50, false},  {33, 33, true}};

}  // namespace

std::vector<TPicture> SwitchPictures() {
  std::vector<TPicture> out;
  for (int colour = 0; colour < 5; ++colour)
    for (int kind = 0; kind < 11; ++kind)
      for (const bool on : {false, true}) {
        TPicture pic;
        pic.Resource = 12100 + 100 * colour + 2 * kind + (on ? 1 : 0);
        pic.Width = kKinds[kind].Width;
        // The black and the green off rocker of kind 8 are one pixel narrower.
        if (kind == 8 && !on && colour <= 1) pic.Width = 65;
        pic.Height = kKinds[kind].Height;
        pic.BitCount = kind <= 3 ? 4 : 8;
        pic.Transparent = kKinds[kind].Transparent;
        const TTheme theme = Theme(colour);
        pic.Draw = [kind, theme, on](QPainter& p, int w, int h) { Kind(p, kind, w, h, theme, on); };
        out.push_back(std::move(pic));
      }
  return out;
}

}  // namespace artwork
