/*
 * Draws the knob and meter pictures with canvas calls at run time and keeps each set in a list
 * built at first use. The knobs are one drawing in ten colours; the meters are eight layouts,
 * sketched by DrawMeter until another painter is set. The painter pointer and the meter list are
 * shared state: SetMeterPicturePainter changes the pointer first and then redraws the bitmaps of
 * the same list, so a reference obtained earlier from MeterPictures shows the new pictures.
 */
#include "core/ui/DLG_Pictures.h"

#include <cmath>

#include "platform/ImageList.h"

namespace {

// Goes from a at t = 0 to b at t = 1, channel by channel with rounding: a channel of 200 mixed
// with black at 0.6 gives 200 - 120 = 80.
TColor Mix(TColor a, TColor b, double t) {
  auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return RGBColor(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

void DrawKnob(TBitmap& bmp, TColor base, bool metallic) {
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = clr::BtnFace;
  c.FillRect(TRect(0, 0, 25, 25));
  // Shadow, then the body shaded from a light upper left to a darker lower right.
  c.Pen.Style = psClear;
  c.Brush.Color = RGBColor(128, 128, 128);
  c.Ellipse(2, 2, 25, 25);
  const int steps = metallic ? 10 : 4;
  // Each ellipse covers part of the one before, smaller and lighter. Left and top move in by i /
  // 2, right and bottom by i, so the light spot drifts to the upper left: at i = 9 the box runs
  // from 5, 5 to 14, 14. As t stays below 1, the last metallic colour is nine tenths of the way to
  // the light one.
  for (int i = 0; i < steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    c.Brush.Color = metallic ? Mix(Mix(base, clr::Black, 0.35), Mix(base, clr::White, 0.7), t)
                             : Mix(Mix(base, clr::Black, 0.2), base, t);
    const int inset = i;
    c.Ellipse(1 + inset / 2, 1 + inset / 2, 23 - inset, 23 - inset);
  }
  c.Pen.Style = psSolid;
  c.Pen.Color = Mix(base, clr::Black, 0.6);
  // The rim has to be an outline alone; a filled ellipse would cover the shading.
  c.Brush.Style = bsClear;
  c.Ellipse(1, 1, 23, 23);
  // The dimple that marks the position.
  c.Brush.Style = bsSolid;
  c.Brush.Color = Mix(base, clr::Black, 0.5);
  c.Pen.Style = psClear;
  c.Ellipse(5, 10, 9, 14);
  c.Pen.Style = psSolid;
  c.Brush.Style = bsSolid;
  c.Release();
}

// One small instrument face per layout: the scale arc or bar and the needle.
void DrawMeter(TBitmap& bmp, int layout) {
  TCanvas& c = bmp.Canvas();
  const int w = bmp.Width(), h = bmp.Height();
  c.Brush.Color = clr::White;
  c.Pen.Color = RGBColor(96, 96, 96);
  c.Rectangle(0, 0, w, h);
  c.Pen.Color = clr::Black;
  auto needle = [&](int x1, int y1, int x2, int y2) {
    c.Pen.Color = clr::Red;
    c.Pen.Width = 2;
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
    c.Pen.Width = 1;
    c.Pen.Color = clr::Black;
  };
  // Sets five marks, 3 pixels long, evenly from one angle to the other. The sine is subtracted
  // because y grows downwards on the bitmap while the angles count upwards from the right.
  auto ticks = [&](double cx, double cy, double r, double from, double to) {
    for (int i = 0; i <= 4; ++i) {
      const double a = from + (to - from) * i / 4;
      c.MoveTo(static_cast<int>(std::lround(cx + r * std::cos(a))), static_cast<int>(std::lround(cy - r * std::sin(a))));
      c.LineTo(static_cast<int>(std::lround(cx + (r + 3) * std::cos(a))),
               static_cast<int>(std::lround(cy - (r + 3) * std::sin(a))));
    }
  };
  constexpr double pi = 3.14159265358979323846;
  switch (layout) {
    case 0: {  // arc, pivot below
      // In a 40 x 24 picture the pivot is at 20, 30 and the top of the arc at y = 30 - 22 = 8. The
      // two end points given to Arc lie at 45 and 135 degrees from the pivot, the range the ticks
      // cover.
      const int cx = w / 2, cy = h + 6, r = 22;
      c.Arc(cx - r, cy - r, cx + r, cy + r, cx + r, cy - r, cx - r, cy - r);
      ticks(cx, cy, r, pi / 4, 3 * pi / 4);
      needle(cx, h - 2, cx + 7, 5);
      break;
    }
    case 1:  // horizontal scale, needle from below
      c.MoveTo(4, 7);
      c.LineTo(w - 4, 7);
      // A width of 40 gives a step of 8 and marks at 4, 12, 20, 28 and 36, the last at the end of
      // the line.
      for (int x = 4; x <= w - 4; x += (w - 8) / 4) {
        c.MoveTo(x, 4);
        c.LineTo(x, 8);
      }
      needle(w / 2 + 4, h - 3, w / 2 + 4, 6);
      break;
    case 2:  // vertical scale, needle from the left
    case 3: {  // vertical scale, needle from the right
      const int sx = layout == 2 ? w - 8 : 7;
      c.MoveTo(sx, 3);
      c.LineTo(sx, h - 3);
      // The step is a whole number: a height of 24 gives 18 / 4 = 4 and marks at 3, 7, 11, 15 and
      // 19, so the last one sits just above the end of the line at 21.
      for (int y = 3; y <= h - 3; y += (h - 6) / 4) {
        c.MoveTo(sx - 2, y);
        c.LineTo(sx + 3, y);
      }
      if (layout == 2) needle(2, h / 2 - 2, sx + 1, h / 2 - 2);
      else needle(w - 3, h / 2 - 2, sx, h / 2 - 2);
      break;
    }
    default: {  // quarter circles around a corner
      const bool left = layout == 4 || layout == 6;
      const bool lower = layout == 4 || layout == 5;
      const int cx = left ? 4 : w - 5, cy = lower ? h - 4 : 3;
      const int r = h - 8;
      // The angle at which the quarter facing into the picture begins: 0 degrees for a lower left
      // pivot, -90 upper left, 90 lower right, 180 upper right. The ticks stay pi / 16 away from
      // both ends and the needle follows the middle; for layout 4 in 40 x 24 it runs from 4, 20 to
      // 17, 7.
      const double base = left ? (lower ? 0 : -pi / 2) : (lower ? pi / 2 : pi);
      ticks(cx, cy, r, base + pi / 16, base + pi / 2 - pi / 16);
      const double a = base + pi / 4;
      needle(cx, cy, static_cast<int>(std::lround(cx + (r + 2) * std::cos(a))),
             static_cast<int>(std::lround(cy - (r + 2) * std::sin(a))));
      break;
    }
  }
  c.Release();
}

}  // namespace

const TImageList& KnobPictures() {
  static const TImageList list = [] {
    TImageList l(25, 25);
    // A row's position is the index of its picture, so inserting or moving a row changes what an
    // index shows.
    const struct {
      TColor color;
      bool metallic;
    } knobs[] = {{RGBColor(200, 200, 205), true},  {RGBColor(128, 128, 128), false}, {RGBColor(40, 70, 200), false},
                 {RGBColor(30, 150, 60), false},   {RGBColor(200, 40, 40), false},   {RGBColor(230, 200, 40), false},
                 {RGBColor(70, 100, 200), true},   {RGBColor(60, 160, 80), true},    {RGBColor(200, 60, 60), true},
                 {RGBColor(220, 200, 70), true}};
    for (const auto& k : knobs) DrawKnob(l.AddNew(), k.color, k.metallic);
    return l;
  }();
  return list;
}

namespace {

TMeterPicturePainter meterPainter = nullptr;

TImageList& MeterList() {
  static TImageList list = [] {
    TImageList l(40, 24);
    for (int layout = 0; layout < 8; ++layout) {
      TBitmap& b = l.AddNew();
      if (meterPainter) meterPainter(b, layout);
      else DrawMeter(b, layout);
    }
    return l;
  }();
  return list;
}

}  // namespace

const TImageList& MeterPictures() { return MeterList(); }

void SetMeterPicturePainter(TMeterPicturePainter painter) {
  if (meterPainter == painter) return;
  // Set before MeterList is called, so a list first built here already uses the new painter. A
  // null painter brings the sketches back.
  meterPainter = painter;
  TImageList& list = MeterList();
  for (int layout = 0; layout < list.Count(); ++layout) {
    TBitmap& b = *list.Image(layout);
    b.SetSize(list.Width(), list.Height());
    if (painter) painter(b, layout);
    else DrawMeter(b, layout);
  }
}
