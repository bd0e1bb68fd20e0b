// Reading what was painted: the calls a recording canvas kept, and pixels.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Graphics.h"

inline bool HasCall(const std::vector<TCanvasCall>& calls, const std::string& name, const std::vector<int>& args) {
  return std::any_of(calls.begin(), calls.end(),
                     [&](const TCanvasCall& c) { return c.Name == name && c.Args == args; });
}

// The first TextOut of exactly this text, or nullptr.
inline const TCanvasCall* TextCall(const std::vector<TCanvasCall>& calls, const std::string& text) {
  for (const TCanvasCall& c : calls)
    if (c.Name == "TextOut" && c.Text == text) return &c;
  return nullptr;
}

// Every pixel of the w x h area, row by row, to compare pictures.
inline std::vector<TColor> Pixels(TCanvas& canvas, int w, int h) {
  std::vector<TColor> out;
  out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(canvas.Pixels(x, y));
  return out;
}
inline std::vector<TColor> Pixels(TRecordingCanvas& canvas, int w, int h) {
  canvas.Bitmap();  // ends painting, so every pixel drawn so far can be read
  return Pixels(static_cast<TCanvas&>(canvas), w, h);
}

// The bounding box of every pixel of the w x h area that is not the background.
struct TPaintedBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};
inline TPaintedBox PaintedBox(TCanvas& canvas, int w, int h, TColor background) {
  TPaintedBox b;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (canvas.Pixels(x, y) != background) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}
