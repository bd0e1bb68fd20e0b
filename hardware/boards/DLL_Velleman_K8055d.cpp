#include "hardware/boards/DLL_Velleman_K8055d.h"

namespace k8055 {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8055D.dll"),
                          {"OpenDevice", "CloseDevice", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog",
                           "WriteAllDigital", "ReadCounter", "ResetCounter", "SetCounterDebounceTime"});
  return b;
}

const TVendorEntry<Int(Int)> OpenDevice(Binding(), "OpenDevice");
const TVendorEntry<void()> CloseDevice(Binding(), "CloseDevice");
const TVendorEntry<void(Int*, Int*)> ReadAllAnalog(Binding(), "ReadAllAnalog");
const TVendorEntry<Int()> ReadAllDigital(Binding(), "ReadAllDigital");
const TVendorEntry<void(Int, Int)> OutputAllAnalog(Binding(), "OutputAllAnalog");
const TVendorEntry<void(Int)> WriteAllDigital(Binding(), "WriteAllDigital");
const TVendorEntry<Int(Int)> ReadCounter(Binding(), "ReadCounter");
const TVendorEntry<void(Int)> ResetCounter(Binding(), "ResetCounter");
const TVendorEntry<void(Int, Int)> SetCounterDebounceTime(Binding(), "SetCounterDebounceTime");

}  // namespace k8055

bool LoadK8055Library() { return k8055::Binding().Load(); }
