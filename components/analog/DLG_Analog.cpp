/*
 * Registers EditInWindow as the call that opens a correction table component's own dialog.
 */
#include "components/analog/DLG_Analog.h"

#include "components/analog/BT_Korrekturtabelle.h"
#include "core/PropertySink.h"

void InstallAnalogDialogs() {
  dialogs::SetOwnWindow<TBTKorrekturtabelle>([](TBTKorrekturtabelle& c) { return c.EditInWindow(); });
}
