// The pictures of the main window's tool bar and palette menu, drawn here,
// and where each goes: its list, its index there and its mask colour.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/Graphics.h"

enum class TBitmapList { ToolBar, PaletteMenu };

struct TToolbarBitmap {
  TBitmapList List;
  int Index;
  const char* Name;
  TColor Mask;
};

// Tool bar (20 x 20) indices 0..20, then the palette menu 0..6.
std::span<const TToolbarBitmap> ToolbarBitmaps();

// The 20 x 20 picture of a named bitmap on its mask colour; nullptr for an unknown name.
std::unique_ptr<TBitmap> DrawToolbarBitmap(std::string_view name);
