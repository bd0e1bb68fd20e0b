// What the instrument elements share on the panel: their ten hot keys with the
// action list and the dialog rows for them, and their print settings as an
// element block stores them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/PrintService.h"
#include "platform/Types.h"

class TFP_Element;
class THotkey;
class TPropScrollbox;
class TReader;
class TWriter;

namespace instrument_panel {

// Ten hot keys whose key-down and key-up events go to the handlers, and the action list.
void MakeHotkeys(TFP_Element& element, std::function<void(THotkey*)> down, std::function<void(THotkey*)> up,
                 std::vector<std::string> actions);
// Header "Hotkeys" and a row "Hotkey n" per hot key with the element's action list.
void AddHotkeyRows(TPropScrollbox& sheet, TFP_Element& element);

// The settings of a new instrument's printouts: half size, size bar at 120, centred.
TPrintSettings NewPrintSettings();

// Print offsets, preview offsets, size bar, scale, headline, the three options,
// printer, orientation and comment lines. The scale keeps the ten bytes it was
// read with while the settings still hold it.
class TPrintRecord {
 public:
  void Write(TWriter& writer, const TPrintSettings& settings) const;
  // A size bar outside 0..200 is clamped, a scale that is no positive number follows
  // the size bar, an orientation other than 1 is portrait.
  void Read(TReader& reader, TPrintSettings& settings);

 private:
  Extended scale_ = 0;
  bool read_ = false;
};

// A number field of a dialog shows fewer digits than the value holds: the value its text
// gives back, or nothing while the text is still the one shown for the stored value, so
// that OK without an edit keeps every stored digit.
std::optional<Extended> EditedNumber(const std::string& text, Extended stored);

}  // namespace instrument_panel
