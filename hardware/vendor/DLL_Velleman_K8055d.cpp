/*
 * Binds the functions of K8055D.dll: one shared binding holds the library's file name and its
 * function names, and each typed entry below is made from that binding and one name.
 * LoadK8055Library loads through the same binding.
 */
#include "hardware/vendor/DLL_Velleman_K8055d.h"

namespace k8055 {

// Built on the first call, so it exists before the entries below are initialised from it at
// program start.
TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8055D.dll"),
                          {"OpenDevice", "CloseDevice", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog",
                           "WriteAllDigital", "ReadCounter", "ResetCounter", "SetCounterDebounceTime"});
  return b;
}

const TVendorEntry<long(long)> OpenDevice(Binding(), "OpenDevice");
const TVendorEntry<void()> CloseDevice(Binding(), "CloseDevice");
const TVendorEntry<void(long*, long*)> ReadAllAnalog(Binding(), "ReadAllAnalog");
const TVendorEntry<long()> ReadAllDigital(Binding(), "ReadAllDigital");
const TVendorEntry<void(long, long)> OutputAllAnalog(Binding(), "OutputAllAnalog");
const TVendorEntry<void(long)> WriteAllDigital(Binding(), "WriteAllDigital");
const TVendorEntry<long(long)> ReadCounter(Binding(), "ReadCounter");
const TVendorEntry<void(long)> ResetCounter(Binding(), "ResetCounter");
const TVendorEntry<void(long, long)> SetCounterDebounceTime(Binding(), "SetCounterDebounceTime");

}  // namespace k8055

bool LoadK8055Library() { return k8055::Binding().Load(); }
