/*
 * Ties the functions of K8061.dll to typed entries over one shared binding, which can be loaded
 * and also released again.
 */
#include "hardware/boards/DLL_Velleman_K8061.h"

namespace k8061 {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8061.dll"),
                          {"OpenDevice", "CloseDevices", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog",
                           "OutputAllDigital", "OutputPWM"});
  return b;
}

const KORVIX_VENDOR_EXPORT(OpenDevice, Binding(), exports, OpenDevice);
const KORVIX_VENDOR_EXPORT(CloseDevices, Binding(), exports, CloseDevices);
const KORVIX_VENDOR_EXPORT(ReadAllAnalog, Binding(), exports, ReadAllAnalog);
const KORVIX_VENDOR_EXPORT(ReadAllDigital, Binding(), exports, ReadAllDigital);
const KORVIX_VENDOR_EXPORT(OutputAllAnalog, Binding(), exports, OutputAllAnalog);
const KORVIX_VENDOR_EXPORT(OutputAllDigital, Binding(), exports, OutputAllDigital);
const KORVIX_VENDOR_EXPORT(OutputPWM, Binding(), exports, OutputPWM);

}  // namespace k8061

bool LoadK8061Library() { return k8061::Binding().Load(); }
// Acts on the same static binding that LoadK8061Library loads, so it releases the library for
// every user of these entries. The binding object itself remains, ready for another Load.
void UnloadK8061Library() { k8061::Binding().Unload(); }
