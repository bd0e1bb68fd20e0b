/*
 * Runs the installers of the component families in one fixed sequence, without a condition or a
 * result to check. Where a family has both classes and dialogs, its classes are installed first.
 */
#include "registry/Families.h"

#include "components/analog/Analog.h"
#include "components/analog/DLG_Analog.h"
#include "components/digital/DLG_Digital.h"
#include "components/digital/Digital.h"
#include "components/system/DLG_System.h"
#include "components/system/System.h"
#include "frontpanel/bound/PanelBound.h"
#include "hardware/boards/Vendor.h"
#include "hardware/framework/DLG_Framework.h"
#include "hardware/framework/Hardware.h"
#include "hardware/meters/Meters.h"
#include "hardware/modules/DLG_Modules.h"
#include "hardware/modules/Modules.h"
#include "instruments/InstrumentDialogs.h"
#include "instruments/Instruments.h"

// A new family adds its installer here and its library to korvix_registry.
void InstallComponentFamilies() {
  InstallDigitalClasses();
  InstallDigitalDialogs();
  InstallAnalogClasses();
  InstallAnalogDialogs();
  InstallSystemClasses();
  InstallSystemDialogs();
  // These two setters are given a function's address where the installers around them take
  // nothing, so both registration functions must be declared by the headers included above.
  SetStringDisplayRegistration(&RegisterStringDisplayClass);
  SetStringEditRegistration(&RegisterStringEditClass);
  InstallPanelBoundClasses();
  InstallInstrumentClasses();
  InstallInstrumentDialogs();
  InstallHardwareClasses();
  InstallHwFrameworkDialogs();
  InstallMeterClasses();
  InstallModuleClasses();
  InstallHwModulesDialogs();
  InstallVendorClasses();
}
