#include "components/digital/BT_Options.h"

#include "core/PropertySink.h"
#include "platform/Dialogs.h"

int TBTOptionsDigital::EditWithOptions(const std::function<void(IPropertySink&)>& rows,
                                       const std::function<void()>& apply) {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  std::string caption = Caption;
  bool runtimeEditable = RuntimeEditable;
  rows(dlg.Rows());
  AddOptionRows(dlg.Rows(), caption, runtimeEditable);
  const int result = dlg.ShowModal();
  if (result == mrOk) {
    // Bound to the caption itself: a two-line type name left as it was stays as it was.
    Caption = caption;
    RuntimeEditable = runtimeEditable;
    apply();
  }
  return result;
}
