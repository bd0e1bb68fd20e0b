/*
 * Hands dialogs a callback that edits a TBTDLL through EditInWindow.
 */
#include "components/system/DLG_System.h"

#include "components/system/BT_DLL.h"
#include "core/PropertySink.h"

void InstallSystemDialogs() {
  dialogs::SetOwnWindow<TBTDLL>([](TBTDLL& c) { return c.EditInWindow(); });
}
