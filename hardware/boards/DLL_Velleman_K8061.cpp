#include "hardware/boards/DLL_Velleman_K8061.h"

namespace k8061 {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8061.dll"),
                          {"OpenDevice", "CloseDevices", "ReadAllAnalog", "ReadAllDigital", "OutputAllAnalog",
                           "OutputAllDigital", "OutputPWM"});
  return b;
}

const TVendorEntry<exports::OpenDevice> OpenDevice(Binding(), "OpenDevice");
const TVendorEntry<exports::CloseDevices> CloseDevices(Binding(), "CloseDevices");
const TVendorEntry<exports::ReadAllAnalog> ReadAllAnalog(Binding(), "ReadAllAnalog");
const TVendorEntry<exports::ReadAllDigital> ReadAllDigital(Binding(), "ReadAllDigital");
const TVendorEntry<exports::OutputAllAnalog> OutputAllAnalog(Binding(), "OutputAllAnalog");
const TVendorEntry<exports::OutputAllDigital> OutputAllDigital(Binding(), "OutputAllDigital");
const TVendorEntry<exports::OutputPWM> OutputPWM(Binding(), "OutputPWM");

}  // namespace k8061

bool LoadK8061Library() { return k8061::Binding().Load(); }
void UnloadK8061Library() { k8061::Binding().Unload(); }
