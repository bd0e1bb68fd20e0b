// The one colour dialog of the program, whose sixteen custom colours persist in
// "Settings\Colors.dat" in globals::ColorFileDir (the program folder when unset).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

constexpr int kCustomColorCount = 16;

// The chosen colour, or `color` when the dialog is cancelled. Only a confirmed dialog
// rewrites the file, with all sixteen entries.
TColor PickColor(TColor color);

std::filesystem::path ColorFilePath();
// "ColorA=" .. "ColorP=" lines; a missing or unreadable entry is white (an empty slot).
std::vector<TColor> ParseCustomColors(std::string_view text);
std::string CustomColorsText(const std::vector<TColor>& colors);
