#include "core/ui/SheetDialogs.h"

#include <cstdlib>

#include "core/SheetDialogs.h"
#include "core/Text.h"
#include "core/Translate.h"
#include "core/ui/DLG_Default.h"
#include "core/ui/DLG_PropSheet.h"

namespace {

// Rows write back only on OK, so after Cancel the name is what it was.
int EditNameRow(const std::string& caption, int helpContext, std::string& name, int maxLength) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(caption);
  dlg.HelpContext = helpContext;
  std::string edited = name;
  dlg.PropScrollbox->AddEdit(Translate("Bezeichnung"), edited, maxLength, 64);
  const int result = dlg.ShowModal();
  name = ShortStringValue(edited, maxLength);
  return result;
}

int EditTextLabel(TText& label) {
  TFont& font = label.Font;
  // The size row shows the height in sheet units.
  font.SetSize(std::abs(font.Height));
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(Translate("Text"));
  dlg.HelpContext = 0;
  std::string text = label.Text();
  TPropScrollbox& sheet = *dlg.PropScrollbox;
  sheet.AddEdit(Translate("Text"), text, 50, 190);
  sheet.AddCaption(Translate("Schriftart"));
  sheet.AddFontName(Translate("Name"), font);
  sheet.AddFontStyle(Translate("Stil"), font);
  sheet.AddColor(Translate("Farbe"), font.Color);
  const int result = dlg.ShowModal();
  // Even after Cancel the height becomes the positive cell height the size row showed.
  font.Height = font.Size();
  label.SetText(text);
  if (label.OnNeuZeichnen) label.OnNeuZeichnen(&label);
  return result;
}

}  // namespace

void InstallSheetDialogs() {
  dialogs::EditName = EditNameRow;
  dialogs::EditText = EditTextLabel;
}
