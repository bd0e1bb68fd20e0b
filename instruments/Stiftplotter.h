// The pen plotter element as its circuit component drives it, without any
// widget: the pen (position, up or down, colour, width), the visible range,
// the fading and the cursor, and the operations that draw with them. The
// element (a panel widget) implements it.
#pragma once

#include <cstdint>

#include "platform/Types.h"

class IStiftplotter {
 public:
  virtual ~IStiftplotter() = default;

  Extended PenX = 0, PenY = 0;
  bool PenDown = false;
  std::uint8_t Red = 0, Green = 0, Blue = 0;
  std::uint8_t PenWidth = 0;  // 0 .. 50
  int FadeValue = 0;          // 0 .. 254: a fade step moves every pixel by FadeValue / 255 towards the background
  bool CursorVisible = false;
  Extended XMin = -10, YMin = -10, XMax = 10, YMax = 10;

  // The pen to its position: a line while it is down, the cursor along, the range labels anew.
  virtual void MovePen() = 0;
  // The background, grid and labels only; the next movement starts a new line.
  virtual void ResetSheet() = 0;
  // One fading step.
  virtual void Fade() = 0;
};
