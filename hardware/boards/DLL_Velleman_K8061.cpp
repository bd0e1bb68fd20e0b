#include "hardware/boards/DLL_Velleman_K8061.h"

namespace k8061 {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8061.dll"),
                          {"OpenDevice", "CloseDevices", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog",
                           "OutputAllDigital", "OutputPWM"});
  return b;
}

const TVendorEntry<Int()> OpenDevice(Binding(), "OpenDevice");
const TVendorEntry<void()> CloseDevices(Binding(), "CloseDevices");
const TVendorEntry<void(Int, Int*)> ReadAllAnalog(Binding(), "ReadAllAnalog");
const TVendorEntry<Int(Int)> ReadAllDigital(Binding(), "ReadAllDigital");
const TVendorEntry<void(Int, Int*)> OutputAllAnalog(Binding(), "OutputAllAnalog");
const TVendorEntry<void(Int, Int)> OutputAllDigital(Binding(), "OutputAllDigital");
const TVendorEntry<void(Int, Int)> OutputPWM(Binding(), "OutputPWM");

}  // namespace k8061

bool LoadK8061Library() { return k8061::Binding().Load(); }
void UnloadK8061Library() { k8061::Binding().Unload(); }
