// The clipboard's picture (a vector drawing made through a canvas and offered
// to other programs as SVG and PNG) and its text. A replaceable service, so
// tests record what was put there and headless runs need no display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TCanvas;

class TMetafile {
 public:
  // Device units to draw in, and the physical size in 0.01 mm.
  TMetafile(int width, int height, int mmWidth, int mmHeight);
  ~TMetafile();
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  TCanvas& Canvas();
  int Width() const { return width_; }
  int Height() const { return height_; }
  int MMWidth() const { return mmWidth_; }
  int MMHeight() const { return mmHeight_; }
  // Ends the drawing. The raster form keeps one pixel per device unit up to
  // 4096 pixels on the longer side and is scaled down beyond.
  std::vector<std::uint8_t> Png();
  std::string Svg();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  int width_;
  int height_;
  int mmWidth_;
  int mmHeight_;
};

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual void SetPicture(TMetafile& picture) = 0;
  // A bitmap as it is; a clipboard that keeps only pictures gets it drawn into one.
  virtual void SetBitmap(const TBitmap& bitmap);
  // Plain text (UTF-8, line ends as given); a clipboard that keeps only pictures drops it.
  virtual void SetText(const std::string& /*text*/) {}
  // The text on the clipboard, empty when it holds none.
  virtual std::string Text() const { return {}; }
};

// The system clipboard unless another is installed; without a GUI application it holds nothing.
IClipboard& Clipboard();
// Installs a clipboard (not owned); nullptr restores the system one.
void SetClipboard(IClipboard* clipboard);
