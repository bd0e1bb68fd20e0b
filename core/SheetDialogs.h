// The property dialogs of the sheet's own objects (text labels, macros, macro
// pins) belong to the dialog library above the model, which installs them here
// (core/ui/SheetDialogs.h). Without them nothing is shown: editing changes
// nothing and answers Cancel.
#pragma once

#include <functional>
#include <string>

class TText;

namespace dialogs {

// The one name row of macros and macro pins: `name`, a ShortString[maxLength],
// changes only on OK. Returns the modal result.
inline std::function<int(const std::string& caption, int helpContext, std::string& name, int maxLength)> EditName;
// The label's text, font and colour rows. Returns the modal result.
inline std::function<int(TText& label)> EditText;

}  // namespace dialogs
