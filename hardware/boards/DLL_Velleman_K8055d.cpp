/*
 * Ties the functions of K8055D.dll to typed entries that share one binding, which LoadK8055Library
 * loads before a driver opens a card.
 */
#include "hardware/boards/DLL_Velleman_K8055d.h"

namespace k8055 {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8055D.dll"),
                          {"OpenDevice", "CloseDevice", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog",
                           "WriteAllDigital", "ReadCounter", "ResetCounter", "SetCounterDebounceTime"});
  return b;
}

// The function types come from exports, not from global declarations. K8061.dll exports some of
// the same names, such as OpenDevice and ReadAllAnalog, and the namespaces keep the two sets
// apart.
const KORVIX_VENDOR_EXPORT(OpenDevice, Binding(), exports, OpenDevice);
const KORVIX_VENDOR_EXPORT(CloseDevice, Binding(), exports, CloseDevice);
const KORVIX_VENDOR_EXPORT(ReadAllAnalog, Binding(), exports, ReadAllAnalog);
const KORVIX_VENDOR_EXPORT(ReadAllDigital, Binding(), exports, ReadAllDigital);
const KORVIX_VENDOR_EXPORT(OutputAllAnalog, Binding(), exports, OutputAllAnalog);
const KORVIX_VENDOR_EXPORT(WriteAllDigital, Binding(), exports, WriteAllDigital);
const KORVIX_VENDOR_EXPORT(ReadCounter, Binding(), exports, ReadCounter);
const KORVIX_VENDOR_EXPORT(ResetCounter, Binding(), exports, ResetCounter);
const KORVIX_VENDOR_EXPORT(SetCounterDebounceTime, Binding(), exports, SetCounterDebounceTime);

}  // namespace k8055

bool LoadK8055Library() { return k8055::Binding().Load(); }
