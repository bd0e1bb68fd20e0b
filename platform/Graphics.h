// Drawing with the conventions the components were designed for: rectangles and
// ellipses exclude their right and bottom edge, lines omit their last pixel, text
// hangs from its top-left corner, font heights follow the desktop definition and a
// window/viewport mapping scales everything drawn (zoom, printing).
//
// No Qt header is pulled in here, so components can paint without depending on
// QtGui; window code that owns a QPainter includes platform/GraphicsQt.h.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

class QImage;
class QPainter;
class QPaintDevice;
class TBitmap;

// System colours become their fixed RGB values (the XP desktop defaults); any other
// colour keeps its low three bytes.
TColor ColorToRGB(TColor color);

// What GetPixel answers for a point outside the device or on a device without pixels.
constexpr TColor ClrInvalid = static_cast<TColor>(0xFFFFFFFFu);

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// The sixteen binary raster operations, in their desktop order.
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

enum TMapMode { mmText, mmAnisotropic };

enum TPixelFormat { pf24bit, pf32bit };

// Width is in logical units; 0 is always one device pixel. Styles other than solid
// apply only to pens of width 0 or 1, wider styled pens draw solid.
struct TPen {
  TColor Color = clr::Black;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  friend bool operator==(const TPen&, const TPen&) = default;
};

// Hatched brushes leave the background between their lines untouched.
struct TBrush {
  TColor Color = clr::White;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

// Height < 0: character height without internal leading; Height > 0: cell height
// (ascent + descent). Orientation is in tenths of degrees, counter-clockwise,
// rotating the text around its top-left anchor.
struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;
  TFontStyles Style = 0;
  TColor Color = clr::WindowText;
  int Orientation = 0;

  static constexpr int PixelsPerInch = 96;
  int Size() const;           // points; negative for a positive Height, as on the desktop
  void SetSize(int points);   // Height := -points * 96 / 72
  friend bool operator==(const TFont&, const TFont&) = default;
};

// One drawing call as a recording canvas saw it: the arguments as passed (logical
// units; point lists flattened to x, y pairs) and the drawing state at the call.
struct TCanvasCall {
  std::string Name;
  std::vector<int> Args;
  std::string Text;
  TPen Pen;
  TBrush Brush;
  TFont Font;
};

class TCanvas {
 public:
  TCanvas();                               // draws nowhere until a device is attached
  explicit TCanvas(QPaintDevice* device);  // begins its own painter at the first drawing call
  explicit TCanvas(QPainter* painter);     // paints through an active painter owned by the caller
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  void MoveTo(int x, int y);
  void LineTo(int x, int y);  // the end point is not painted, and becomes the pen position

  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void Ellipse(int left, int top, int right, int bottom);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // cornerWidth/cornerHeight: size of the ellipse that rounds the corners.
  void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
  void FillRect(const TRect& r);   // brush only
  void FrameRect(const TRect& r);  // one logical unit wide, in the brush colour

  void Polygon(std::span<const TPoint> points);
  void Polygon(std::initializer_list<TPoint> points) { Polygon(std::span(points.begin(), points.size())); }
  void Polyline(std::span<const TPoint> points);
  void Polyline(std::initializer_list<TPoint> points) { Polyline(std::span(points.begin(), points.size())); }

  // Bounding box plus two points whose rays from the centre start and end the
  // curve, which runs counter-clockwise; equal rays give the whole ellipse.
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

  // Text is UTF-8. A solid brush paints the text cell behind it. TextOut leaves the
  // pen position at the end of the text.
  void TextOut(int x, int y, std::string_view text);
  void TextRect(const TRect& r, int x, int y, std::string_view text);  // clipped to r; a solid brush fills r first
  int TextWidth(std::string_view text);
  int TextHeight(std::string_view text);  // cell height of the font

  void Draw(int x, int y, const TBitmap& bitmap);  // honours the bitmap's transparency
  void StretchDraw(const TRect& r, const TBitmap& bitmap);
  // Copies from a canvas that paints into an image (a bitmap's canvas or this one).
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);

  TColor Pixels(int x, int y);  // ClrInvalid outside the device or where pixels cannot be read
  void SetPixels(int x, int y, TColor color);

  TRect ClipRect() const;  // logical units; the whole device when nothing clips
  void SetClipRect(const TRect& r);
  void ResetClipRect();

  // Logical-to-device mapping: device = (logical - WindowOrg) * ViewportExt / WindowExt + ViewportOrg.
  // In mmText the extents are ignored (one logical unit is one pixel), the origins apply.
  void SetMapMode(TMapMode mode);
  TMapMode MapMode() const;
  void SetWindowOrg(int x, int y);
  void SetWindowExt(int cx, int cy);
  void SetViewportOrg(int x, int y);
  void SetViewportExt(int cx, int cy);
  TPoint LPtoDP(TPoint p) const;
  TPoint DPtoLP(TPoint p) const;

  // Ends a painter this canvas began, so the image behind it can be read, resized or
  // saved; the next drawing call begins a new one.
  void Release();

 protected:
  void AttachDevice(QPaintDevice* device);
  // A recording canvas points this at its list; normal drawing only tests it for null.
  std::vector<TCanvasCall>* recording_ = nullptr;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  TPoint penPos_;

  void Record(const char* name, std::initializer_list<int> args, std::string_view text = {});
  void RecordPoints(const char* name, std::span<const TPoint> points);
};

class EInvalidGraphic : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An image in memory. New and newly grown areas are white; resizing keeps the
// top-left content.
class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  void Assign(const TBitmap& source);

  int Width() const;
  int Height() const;
  bool Empty() const;
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, Height()); }
  void SetHeight(int height) { SetSize(Width(), height); }
  TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }  // decides the bits per pixel of saved files

  // Draw leaves out the pixels of TransparentColor; clr::Default takes the colour of
  // the bottom-left pixel.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on) { transparent_ = on; }
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor color) { transparentColor_ = color; }

  TCanvas& Canvas();

  // Names are resolved like every other file name (backslashes, case). Both throw
  // EInvalidGraphic naming the file; a failed save leaves an existing file as it was.
  void LoadFromFile(const std::filesystem::path& path);
  void SaveToFile(const std::filesystem::path& path) const;
  // Baseline JPEG at the given quality (0..100); raises EInvalidGraphic on failure.
  void SaveToJpegFile(const std::filesystem::path& path, int quality = 90) const;

 private:
  friend QImage& BitmapImage(TBitmap&);
  friend const QImage& BitmapImage(const TBitmap&);
  struct Impl;
  std::unique_ptr<Impl> d_;
  TPixelFormat pixelFormat_ = pf24bit;
  bool transparent_ = false;
  TColor transparentColor_ = clr::Default;
};

// A canvas over a bitmap of its own that also records every drawing call, for tests
// of drawing that need geometry rather than exact pixels.
class TRecordingCanvas : public TCanvas {
 public:
  TRecordingCanvas(int width, int height);
  ~TRecordingCanvas() override;

  const std::vector<TCanvasCall>& Calls() const { return calls_; }
  std::vector<TCanvasCall> CallsNamed(std::string_view name) const;
  void ClearCalls() { calls_.clear(); }
  // Ends painting so the pixels drawn so far can be read or saved.
  TBitmap& Bitmap();

 private:
  std::unique_ptr<TBitmap> bitmap_;
  std::vector<TCanvasCall> calls_;
};
