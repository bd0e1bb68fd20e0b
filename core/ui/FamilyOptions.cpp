// The options block of a family's property dialog: it fills property rows, so it
// lives with the dialogs, and only families with dialogs (which link them) call it.
#include "core/FamilyMember.h"
#include "core/Translate.h"
#include "core/ui/DLG_PropSheet.h"

void TBTFamily::AddOptionRows(TPropScrollbox& sheet, std::string& caption, bool& runtimeEditable) const {
  if (!OptionsAllowed()) return;
  sheet.AddCaption(Translate("Optionen"));
  sheet.AddEdit(Translate("Name"), caption, 0, 120);
  sheet.AddCheck(Translate("Zur Laufzeit einstellbar"), runtimeEditable);
}
