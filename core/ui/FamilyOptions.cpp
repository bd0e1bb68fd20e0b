// The parts of a family's property dialog the base gives: they fill property rows,
// so they live with the dialogs, and only families with dialogs (which link them) call them.
#include <vector>

#include "core/FamilyMember.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"

void TBTFamily::AddOptionRows(TPropScrollbox& sheet, std::string& caption, bool& runtimeEditable) const {
  if (!OptionsAllowed()) return;
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Name"), caption, 0, 120);
  sheet.AddCheck(Translate("Zur Laufzeit einstellbar"), runtimeEditable);
}

int TBTFamily::EditInputCountCombo(int lo, int hi) {
  std::vector<std::string> items;
  for (int n = lo; n <= hi; ++n) items.push_back(std::to_string(n));
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(GetTypeName());
  dlg.HelpContext = HelpContext;
  int index = InputCount - lo;
  dlg.PropScrollbox->AddCombo(Translate("Eing\u00e4nge"), index, items, 64);
  const int result = dlg.ShowModal();
  if (index >= 0 && index <= hi - lo) SetInputCount(index + lo);
  return result;
}
