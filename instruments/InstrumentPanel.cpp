/*
 * Gives instrument elements their hot keys, the dialog rows for them and the storage of their
 * print settings. TPrintRecord remembers the scale from Read so that a later Write can return it
 * at full precision, which needs the same object for both.
 */
#include "instruments/InstrumentPanel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/FP_Element.h"
#include "core/Hotkey.h"
#include "core/PrintSettingsRecord.h"
#include "core/Translate.h"
#include "core/ui/DLG_PropSheet.h"

namespace instrument_panel {

// Each hot key gets its own copy of both handlers. The keys are appended, so a second call would
// leave twenty.
void MakeHotkeys(TFP_Element& e, std::function<void(THotkey*)> down, std::function<void(THotkey*)> up,
                 std::vector<std::string> actions) {
  e.HotkeyActionNames = std::move(actions);
  for (int i = 0; i < 10; ++i) {
    auto h = std::make_unique<THotkey>();
    h->OnKeyDown = down;
    h->OnKeyUp = up;
    e.Hotkeys.push_back(std::move(h));
  }
}

void AddHotkeyRows(TPropScrollbox& sheet, TFP_Element& e) {
  sheet.AddCaption(Translate("Hotkeys"));
  for (std::size_t i = 0; i < e.Hotkeys.size(); ++i)
    sheet.AddHotkey(Translate("Hotkey") + " " + std::to_string(i + 1), *e.Hotkeys[i], &e.HotkeyActionNames);
}

TPrintSettings NewPrintSettings() {
  TPrintSettings p;
  p.Scale = 0.5;
  p.ZoomPosition = 120;
  p.Centre = true;
  p.PrinterIndex = -1;
  return p;
}

void TPrintRecord::Write(TWriter& w, const TPrintSettings& p) const {
  // The settings hold the scale as a double. While that still equals the scale read, the original
  // Extended goes out; after a change the new double does.
  const bool kept = read_ && static_cast<double>(scale_) == p.Scale;
  WritePrintSettings(w, {p.PrintOffsetX, p.PrintOffsetY, p.PreviewOffsetX, p.PreviewOffsetY, p.ZoomPosition,
                         kept ? scale_ : static_cast<Extended>(p.Scale), p.Headline, p.BlackAndWhite, p.Centre,
                         p.Background, p.PrinterIndex, p.Orientation, p.Comments});
}

void TPrintRecord::Read(TReader& r, TPrintSettings& p) {
  const TSheetPrintSettings read = ReadPrintSettings(r);
  p.PrintOffsetX = read.OriginX;
  p.PrintOffsetY = read.OriginY;
  p.PreviewOffsetX = read.PreviewX;
  p.PreviewOffsetY = read.PreviewY;
  // Clamped before the scale is looked at, because an unusable scale is derived from this
  // position.
  p.ZoomPosition = std::clamp(read.Zoom, 0, 200);
  const double scale = static_cast<double>(read.Scale);
  const bool usable = std::isfinite(scale) && scale > 0;
  p.Scale = usable ? scale : PrintScaleOf(p.ZoomPosition);
  scale_ = read.Scale;
  read_ = usable;
  p.Headline = read.Headline;
  p.BlackAndWhite = read.BlackAndWhite;
  p.Centre = read.Centre;
  p.Background = read.Background;
  p.PrinterIndex = read.PrinterIndex;
  p.Orientation = read.Orientation == 1 ? 1 : 0;
  p.Comments = read.Comments;
}

// Typing the shown text again also counts as no edit.
std::optional<Extended> EditedNumber(const std::string& text, Extended stored) {
  if (text == TFP_Element::FloatToText(stored)) return std::nullopt;
  return TFP_Element::TextToFloat(text);
}

}  // namespace instrument_panel
