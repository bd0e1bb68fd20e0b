/*
 * Registers EditInWindow as the window of memories and of I2C masters; each handler passes on its
 * modal result.
 */
#include "components/digital/DLG_Digital.h"

#include "components/digital/BT_I2C.h"
#include "components/digital/BT_Memory.h"
#include "core/PropertySink.h"

void InstallDigitalDialogs() {
  dialogs::SetOwnWindow<TBTMemory>([](TBTMemory& memory) { return memory.EditInWindow(); });
  dialogs::SetOwnWindow<TBT_I2C_Master>([](TBT_I2C_Master& master) { return master.EditInWindow(); });
}
