#include "components/digital/BT_Options.h"

#include "core/ui/DLG_Default.h"
#include "platform/Dialogs.h"

int TBTOptionsDigital::EditWithOptions(const std::function<void(TPropScrollbox&)>& rows,
                                       const std::function<void()>& apply) {
  TDefault_Dlg& dlg = Default_Dlg();
  dlg.SetCaption(GetCaption());
  dlg.HelpContext = HelpContext;
  std::string caption = Caption;
  bool runtimeEditable = RuntimeEditable;
  rows(*dlg.PropScrollbox);
  AddOptionRows(*dlg.PropScrollbox, caption, runtimeEditable);
  const int result = dlg.ShowModal();
  if (result == mrOk) {
    // Bound to the caption itself: a two-line type name left as it was stays as it was.
    Caption = caption;
    RuntimeEditable = runtimeEditable;
    apply();
  }
  return result;
}
