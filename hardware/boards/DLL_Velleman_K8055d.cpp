#include "hardware/boards/DLL_Velleman_K8055d.h"

namespace k8055 {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8055D.dll"),
                          {"OpenDevice", "CloseDevice", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog",
                           "WriteAllDigital", "ReadCounter", "ResetCounter", "SetCounterDebounceTime"});
  return b;
}

const TVendorEntry<exports::OpenDevice> OpenDevice(Binding(), "OpenDevice");
const TVendorEntry<exports::CloseDevice> CloseDevice(Binding(), "CloseDevice");
const TVendorEntry<exports::ReadAllAnalog> ReadAllAnalog(Binding(), "ReadAllAnalog");
const TVendorEntry<exports::ReadAllDigital> ReadAllDigital(Binding(), "ReadAllDigital");
const TVendorEntry<exports::OutputAllAnalog> OutputAllAnalog(Binding(), "OutputAllAnalog");
const TVendorEntry<exports::WriteAllDigital> WriteAllDigital(Binding(), "WriteAllDigital");
const TVendorEntry<exports::ReadCounter> ReadCounter(Binding(), "ReadCounter");
const TVendorEntry<exports::ResetCounter> ResetCounter(Binding(), "ResetCounter");
const TVendorEntry<exports::SetCounterDebounceTime> SetCounterDebounceTime(Binding(), "SetCounterDebounceTime");

}  // namespace k8055

bool LoadK8055Library() { return k8055::Binding().Load(); }
