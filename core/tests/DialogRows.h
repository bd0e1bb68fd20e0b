// The rows of the shared property dialog as a test's scripted step sees them:
// the editor of one row and the captions of all.
#pragma once

#include <string>
#include <vector>

#include "core/DLG_Default.h"
#include "core/DLG_PropSheet.h"

template <class Editor>
Editor* DialogRow(int index) {
  return static_cast<Editor*>(Default_Dlg().PropScrollbox->Row(index)->Editor.get());
}

inline std::vector<std::string> DialogRowCaptions() {
  std::vector<std::string> out;
  TPropScrollbox& sheet = *Default_Dlg().PropScrollbox;
  for (int i = 0; i < sheet.RowCount(); ++i) out.push_back(sheet.Row(i)->Caption);
  return out;
}
