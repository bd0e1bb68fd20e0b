// The settings dialog of a single pin, as the drivers open it from the pin
// panel: captioned with the pin's name, without help and without the pins button.
#pragma once

#include <memory>

#include "core/PropertySink.h"
#include "hardware/framework/IO_Framework.h"

inline std::unique_ptr<IPropertyDialog> NewPinDialog(const TPin& pin) {
  std::unique_ptr<IPropertyDialog> dlg = NewPropertyDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->ShowPinBtn(false);
  return dlg;
}
