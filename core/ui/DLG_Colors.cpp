/*
 * Runs the colour dialog and converts its custom colours to and from text. PickColor loads the
 * slots through ParseCustomColors, shows the dialog and, once confirmed, saves them through
 * CustomColorsText. Parsing skips lines it cannot use, while writing produces a complete set.
 */
#include "core/ui/DLG_Colors.h"

#include <charconv>
#include <cstdio>

#include "core/Globals.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"

namespace {
constexpr TColor kEmptySlot = clr::White;

std::string EntryName(int i) { return std::string("Color") + static_cast<char>('A' + i); }

}  // namespace

std::filesystem::path ColorFilePath() {
  const std::filesystem::path dir = globals::ColorFileDir.empty() ? files::ProgramDir() : globals::ColorFileDir;
  return files::ResolvePath(dir / files::NativePath("Settings\\Colors.dat"));
}

std::vector<TColor> ParseCustomColors(std::string_view text) {
  std::vector<TColor> colors(kCustomColorCount, kEmptySlot);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // In a CRLF file the search stops at the carriage return; the line feed then yields an empty
    // line, which is skipped for lack of "=".
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t eq = line.find('=');
    // An "=" at index 6 leaves room for "Color" and one letter: "ColorC=0000ff" sets slot 2.
    if (eq != 6 || line.substr(0, 5) != "Color") continue;
    const int slot = line[5] - 'A';
    if (slot < 0 || slot >= kCustomColorCount) continue;
    const std::string_view value = line.substr(eq + 1);
    if (value.empty() || value.size() > 8) continue;
    std::uint32_t v = 0;
    const auto [last, error] = std::from_chars(value.data(), value.data() + value.size(), v, 16);
    // All characters must be hex digits, so "12xy" leaves the slot white.
    if (error == std::errc() && last == value.data() + value.size())
      colors[static_cast<std::size_t>(slot)] = static_cast<TColor>(v & 0xFFFFFF);
  }
  return colors;
}

std::string CustomColorsText(const std::vector<TColor>& colors) {
  std::string text;
  for (int i = 0; i < kCustomColorCount; ++i) {
    // A short vector is padded with white, and colours past the last slot are dropped.
    const TColor c = i < static_cast<int>(colors.size()) ? colors[static_cast<std::size_t>(i)] : kEmptySlot;
    char value[16];
    std::snprintf(value, sizeof value, "%06x", static_cast<unsigned>(c) & 0xFFFFFFu);
    text += EntryName(i) + "=" + value + "\r\n";
  }
  return text;
}

TColor PickColor(TColor color) {
  const std::filesystem::path file = ColorFilePath();
  TColorDialog dialog;
  dialog.Color = color;
  dialog.CustomColors.assign(kCustomColorCount, kEmptySlot);
  if (files::FileExists(file)) {
    try {
      dialog.CustomColors = ParseCustomColors(files::ReadFileBytes(file));
    } catch (const files::EFileError&) {
      // An unreadable file only costs the custom colours of this one dialog.
    }
  }
  if (!dialog.Execute()) return color;
  try {
    files::ForceDirectories(file.parent_path());
    files::AtomicWriteFile(file, CustomColorsText(dialog.CustomColors));
  } catch (const files::EFileError& e) {
    // A failed save is reported, but the chosen colour is still returned.
    MessageDlg(e.what(), mtError, {mbOK});
  }
  return dialog.Color;
}
