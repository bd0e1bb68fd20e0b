// Basic value types shared by every layer: colours as stored in files,
// points and rectangles with the desktop conventions, and the 80-bit signal value.
#pragma once

#include <cstdint>
#include <limits>

// Signal values are x87 extended precision end to end; files store them as 10 bytes.
using Extended = long double;
static_assert(std::numeric_limits<long double>::digits == 64,
              "Korvix needs long double to be the x87 80-bit extended type");

// 0x00BBGGRR, as projects store it. Negative values with the top byte 0x80 name system colours.
using TColor = std::int32_t;

constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

namespace clr {
constexpr TColor Black = 0x000000;
constexpr TColor Maroon = 0x000080;
constexpr TColor Green = 0x008000;
constexpr TColor Olive = 0x008080;
constexpr TColor Navy = 0x800000;
constexpr TColor Purple = 0x800080;
constexpr TColor Teal = 0x808000;
constexpr TColor Gray = 0x808080;
constexpr TColor Silver = 0xC0C0C0;
constexpr TColor Red = 0x0000FF;
constexpr TColor Lime = 0x00FF00;
constexpr TColor Yellow = 0x00FFFF;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Fuchsia = 0xFF00FF;
constexpr TColor Aqua = 0xFFFF00;
constexpr TColor White = 0xFFFFFF;
constexpr TColor None = 0x1FFFFFFF;
constexpr TColor Default = 0x20000000;
// System colours: 0x80000000 | COLOR_xxx index.
constexpr TColor SysBase = static_cast<TColor>(0x80000000u);
constexpr TColor ScrollBar = SysBase | 0;
constexpr TColor Background = SysBase | 1;
constexpr TColor ActiveCaption = SysBase | 2;
constexpr TColor InactiveCaption = SysBase | 3;
constexpr TColor Menu = SysBase | 4;
constexpr TColor Window = SysBase | 5;
constexpr TColor WindowFrame = SysBase | 6;
constexpr TColor MenuText = SysBase | 7;
constexpr TColor WindowText = SysBase | 8;
constexpr TColor CaptionText = SysBase | 9;
constexpr TColor ActiveBorder = SysBase | 10;
constexpr TColor InactiveBorder = SysBase | 11;
constexpr TColor AppWorkSpace = SysBase | 12;
constexpr TColor Highlight = SysBase | 13;
constexpr TColor HighlightText = SysBase | 14;
constexpr TColor BtnFace = SysBase | 15;
constexpr TColor BtnShadow = SysBase | 16;
constexpr TColor GrayText = SysBase | 17;
constexpr TColor BtnText = SysBase | 18;
constexpr TColor InactiveCaptionText = SysBase | 19;
constexpr TColor BtnHighlight = SysBase | 20;
constexpr TColor DkShadow3D = SysBase | 21;
constexpr TColor Light3D = SysBase | 22;
constexpr TColor InfoText = SysBase | 23;
constexpr TColor InfoBk = SysBase | 24;
}  // namespace clr

constexpr bool IsSystemColor(TColor c) { return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0x80000000u; }

struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int x, int y) : X(x), Y(y) {}
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom lie outside the rectangle, as on the desktop this was designed for.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  constexpr TRect(TPoint tl, TPoint br) : Left(tl.X), Top(tl.Y), Right(br.X), Bottom(br.Y) {}
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int l, int t, int r, int b) { return {l, t, r, b}; }
constexpr TPoint Point(int x, int y) { return {x, y}; }
