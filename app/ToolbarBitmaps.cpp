/*
 * Builds small tool pictures in code from a fixed table and a set of canvas primitives. A lookup
 * by name finds the table entry, fills a new bitmap with the entry's mask colour, lets one long
 * name comparison draw over it, and finally declares that same mask colour transparent. The
 * helpers share the canvas and leave their pen, brush and font settings on it, so the order of
 * calls within a picture matters. The table is constant, so each call yields an independent bitmap
 * owned by the caller.
 */
#include "app/ToolbarBitmaps.h"

#include <array>
#include <string>

namespace {

// The two mask colours. White is also the paper colour, so in a picture masked with white the
// paper areas turn transparent together with the background; with silver they stay white.
constexpr TColor kWhite = clr::White;
constexpr TColor kSilver = clr::Silver;

// 21 tool bar entries and 7 for the palette menu make the 28. A size larger than the list would
// leave entries with a null Name, which the comparison in DrawToolbarBitmap must not meet. A new
// name also needs its branch in Paint, or its picture is nothing but mask colour.
constexpr std::array<TToolbarBitmap, 28> kBitmaps = {{
    {TBitmapList::ToolBar, 0, "NEU", kSilver},          {TBitmapList::ToolBar, 1, "OPEN", kSilver},
    {TBitmapList::ToolBar, 2, "SAVE", kSilver},         {TBitmapList::ToolBar, 3, "PRINT", kSilver},
    {TBitmapList::ToolBar, 4, "CUT", kSilver},          {TBitmapList::ToolBar, 5, "COPY", kSilver},
    {TBitmapList::ToolBar, 6, "PASTE", kSilver},        {TBitmapList::ToolBar, 7, "DUPLIZ", kSilver},
    {TBitmapList::ToolBar, 8, "DELETE", kSilver},       {TBitmapList::ToolBar, 9, "TEXT", kSilver},
    {TBitmapList::ToolBar, 10, "RASTER", kSilver},      {TBitmapList::ToolBar, 11, "SLIST", kSilver},
    {TBitmapList::ToolBar, 12, "ZOOMPLUS", kWhite},     {TBitmapList::ToolBar, 13, "ZOOMMINUS", kWhite},
    {TBitmapList::ToolBar, 14, "ZOOMALL", kWhite},      {TBitmapList::ToolBar, 15, "ZOOMOBJECTS", kWhite},
    {TBitmapList::ToolBar, 16, "ZOOMMARKED", kWhite},   {TBitmapList::ToolBar, 17, "COMPILE", kWhite},
    {TBitmapList::ToolBar, 18, "CONFIGURE", kWhite},    {TBitmapList::ToolBar, 19, "CONFIGUREHW", kSilver},
    {TBitmapList::ToolBar, 20, "FPL", kWhite},          {TBitmapList::PaletteMenu, 0, "LED", kSilver},
    {TBitmapList::PaletteMenu, 1, "GATTER", kSilver},   {TBitmapList::PaletteMenu, 2, "ANALOG", kSilver},
    {TBitmapList::PaletteMenu, 3, "DIVERSES", kSilver}, {TBitmapList::PaletteMenu, 4, "HARDWARE", kSilver},
    {TBitmapList::PaletteMenu, 5, "MAKRO", kSilver},    {TBitmapList::PaletteMenu, 6, "BIBO", kSilver},
}};

constexpr TColor kInk = clr::Black;
constexpr TColor kPaper = clr::White;
// Colour bytes run blue, green, red from high to low: kRed, 0x002020D0, has its D0 of red in the
// lowest byte.
constexpr TColor kBlue = 0x00A05000;
constexpr TColor kYellow = 0x0040D0F0;
constexpr TColor kRed = 0x002020D0;
constexpr TColor kGreen = 0x0030A030;

// Sets every pen and brush property it depends on, so it works after any other step, and leaves
// them set for the shapes that follow.
void Box(TCanvas& c, int l, int t, int r, int b, TColor fill, TColor pen = kInk) {
  c.Pen.Color = pen;
  c.Pen.Width = 1;
  c.Brush.Style = bsSolid;
  c.Brush.Color = fill;
  c.Rectangle(l, t, r, b);
}

// Changes only the pen; the brush stays as the previous step left it.
void Line(TCanvas& c, int x1, int y1, int x2, int y2, TColor color, int width = 1) {
  c.Pen.Color = color;
  c.Pen.Width = width;
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// The text lines fall at t + 4, t + 7 and t + 10; with t = 3 that is 7, 10 and 13.
void Sheet(TCanvas& c, int l, int t) {
  Box(c, l, t, l + 11, t + 14, kPaper);
  for (int y = t + 4; y < t + 12; y += 3) Line(c, l + 2, y, l + 9, y, clr::Gray);
}

// The sign is drawn last, over the glass. Plus and minus share the horizontal bar, and any other
// unknown sign leaves the glass empty.
void Lens(TCanvas& c, char sign) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = kPaper;
  c.Pen.Color = kInk;
  c.Pen.Width = 1;
  c.Ellipse(2, 2, 14, 14);
  Line(c, 12, 12, 18, 18, kInk, 3);
  if (sign == '+' || sign == '-') Line(c, 5, 8, 11, 8, kInk);
  if (sign == '+') Line(c, 8, 5, 8, 11, kInk);
  if (sign == 'a') Box(c, 5, 5, 11, 11, kBlue, kBlue);
  if (sign == 'o') {
    Box(c, 4, 5, 8, 9, kGreen, kGreen);
    Box(c, 8, 8, 12, 12, kGreen, kGreen);
  }
  if (sign == 'm') Box(c, 5, 6, 11, 10, kRed, kRed);
}

void Gate(TCanvas& c, const char* label) {
  Box(c, 5, 3, 15, 17, kPaper);
  Line(c, 1, 7, 5, 7, kInk);
  Line(c, 1, 13, 5, 13, kInk);
  Line(c, 15, 10, 19, 10, kInk);
  // A clear brush keeps the text from painting a background box behind the letters; it stays clear
  // for whatever is drawn next.
  c.Brush.Style = bsClear;
  c.Font.Name = "Arial";
  c.Font.Height = -7;
  c.Font.Color = kInk;
  c.TextOut(7, 6, label);
}

void Paint(TCanvas& c, std::string_view name) {
  if (name == "NEU") {
    Sheet(c, 4, 3);
  } else if (name == "OPEN") {
    Box(c, 2, 6, 16, 16, kYellow);
    Line(c, 2, 6, 6, 3, kInk);
    Line(c, 6, 3, 10, 6, kInk);
  } else if (name == "SAVE") {
    Box(c, 3, 3, 17, 17, kBlue);
    Box(c, 6, 3, 14, 9, kPaper);
    Box(c, 7, 12, 13, 17, clr::Gray);
  } else if (name == "PRINT") {
    Box(c, 6, 2, 14, 8, kPaper);
    Box(c, 2, 8, 18, 15, clr::Gray);
    Box(c, 6, 13, 14, 18, kPaper);
  } else if (name == "CUT") {
    Line(c, 6, 2, 13, 12, kInk, 2);
    Line(c, 13, 2, 6, 12, kInk, 2);
    // With a clear brush the two handles become rings that show the mask colour inside. Their ink
    // colour comes from the blades' pen.
    c.Brush.Style = bsClear;
    c.Pen.Width = 2;
    c.Ellipse(3, 12, 8, 17);
    c.Ellipse(11, 12, 16, 17);
  } else if (name == "COPY") {
    Sheet(c, 2, 2);
    // Drawn second, so it covers part of the first sheet.
    Sheet(c, 7, 5);
  } else if (name == "PASTE") {
    Box(c, 3, 3, 14, 17, kYellow);
    Box(c, 6, 2, 11, 5, clr::Gray);
    Sheet(c, 8, 6);
  } else if (name == "DUPLIZ") {
    Box(c, 2, 2, 11, 11, kGreen);
    Box(c, 8, 8, 17, 17, kGreen);
  } else if (name == "DELETE") {
    Line(c, 4, 4, 15, 15, kRed, 3);
    Line(c, 15, 4, 4, 15, kRed, 3);
  } else if (name == "TEXT") {
    c.Brush.Style = bsClear;
    c.Font.Name = "Arial";
    c.Font.Height = -14;
    c.Font.Style = fsBold;
    c.Font.Color = kInk;
    c.TextOut(4, 2, "A");
  } else if (name == "RASTER") {
    // x and y each take 3, 7, 11 and 15, giving 16 dots.
    for (int x = 3; x < 18; x += 4)
      for (int y = 3; y < 18; y += 4) c.SetPixels(x, y, kInk);
  } else if (name == "SLIST") {
    Box(c, 3, 2, 16, 18, kPaper);
    for (int y = 5; y < 16; y += 3) Line(c, 5, y, 14, y, kBlue);
  } else if (name == "ZOOMPLUS") {
    Lens(c, '+');
  } else if (name == "ZOOMMINUS") {
    Lens(c, '-');
  } else if (name == "ZOOMALL") {
    Lens(c, 'a');
  } else if (name == "ZOOMOBJECTS") {
    Lens(c, 'o');
  } else if (name == "ZOOMMARKED") {
    Lens(c, 'm');
  } else if (name == "COMPILE") {
    Box(c, 2, 5, 12, 15, kBlue);
    Line(c, 12, 10, 18, 10, kInk, 2);
    Line(c, 15, 7, 18, 10, kInk, 2);
    Line(c, 15, 13, 18, 10, kInk, 2);
  } else if (name == "CONFIGURE" || name == "CONFIGUREHW") {
    c.Brush.Style = bsSolid;
    c.Brush.Color = name == "CONFIGURE" ? clr::Gray : kGreen;
    c.Pen.Color = kInk;
    c.Pen.Width = 1;
    c.Ellipse(4, 4, 16, 16);
    c.Brush.Color = kPaper;
    c.Ellipse(8, 8, 12, 12);
    for (int i = 0; i < 4; ++i) {
      // One row per tooth, as x1, y1, x2, y2: top, bottom, left, right.
      const int d[4][4] = {{10, 1, 10, 4}, {10, 16, 10, 19}, {1, 10, 4, 10}, {16, 10, 19, 10}};
      Line(c, d[i][0], d[i][1], d[i][2], d[i][3], kInk, 2);
    }
  } else if (name == "FPL") {
    Box(c, 2, 3, 18, 17, clr::Gray);
    // Only the fill changes here: the solid style and the thin ink pen come from the box before.
    c.Brush.Color = kRed;
    c.Ellipse(5, 6, 10, 11);
    Box(c, 12, 6, 15, 14, kPaper);
  } else if (name == "LED") {
    c.Brush.Style = bsSolid;
    c.Brush.Color = kRed;
    c.Pen.Color = kInk;
    c.Pen.Width = 1;
    c.Ellipse(4, 3, 16, 15);
    Line(c, 8, 15, 8, 19, kInk);
    Line(c, 12, 15, 12, 19, kInk);
  } else if (name == "GATTER") {
    Gate(c, "&");
  } else if (name == "ANALOG") {
    Box(c, 2, 2, 18, 18, kPaper);
    c.Pen.Color = kBlue;
    c.Pen.Width = 1;
    c.Polyline({TPoint(3, 10), TPoint(6, 4), TPoint(10, 10), TPoint(13, 16), TPoint(17, 10)});
  } else if (name == "DIVERSES") {
    Box(c, 2, 2, 9, 9, kYellow);
    Box(c, 11, 2, 18, 9, kGreen);
    Box(c, 2, 11, 9, 18, kBlue);
    Box(c, 11, 11, 18, 18, kRed);
  } else if (name == "HARDWARE") {
    Box(c, 4, 4, 16, 16, clr::Gray);
    // Pins at x = 6, 9, 12 and 15, above and below the body.
    for (int x = 6; x < 16; x += 3) {
      Line(c, x, 1, x, 4, kInk);
      Line(c, x, 16, x, 19, kInk);
    }
  } else if (name == "MAKRO") {
    c.Brush.Style = bsSolid;
    c.Brush.Color = kInk;
    c.Pen.Color = kInk;
    c.Pen.Width = 1;
    c.Polygon({TPoint(4, 3), TPoint(8, 3), TPoint(8, 6), TPoint(12, 6), TPoint(12, 3), TPoint(16, 3), TPoint(16, 17),
               TPoint(4, 17)});
  } else if (name == "BIBO") {
    Box(c, 3, 3, 8, 17, kBlue);
    Box(c, 8, 3, 13, 17, kGreen);
    Box(c, 13, 5, 17, 17, kRed);
  }
}

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const TToolbarBitmap> ToolbarBitmaps() { return kBitmaps; }

std::unique_ptr<TBitmap> DrawToolbarBitmap(std::string_view name) {
  const TToolbarBitmap* entry = nullptr;
  for (const TToolbarBitmap& b : kBitmaps)
    if (name == b.Name) entry = &b;
  if (!entry) return nullptr;
  auto bitmap = std::make_unique<TBitmap>(20, 20);
  TCanvas& c = bitmap->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = entry->Mask;
  // The whole area must hold the mask colour before drawing, because pixels the picture leaves
  // untouched become the transparent ones.
  c.FillRect(TRect(0, 0, 20, 20));
  Paint(c, name);
  c.Release();
  bitmap->SetTransparent(true);
  bitmap->SetTransparentColor(entry->Mask);
  return bitmap;
}
