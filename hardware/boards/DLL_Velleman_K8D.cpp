/*
 * Ties the functions of K8D.dll to typed entries over one shared binding, loaded by
 * LoadK8DLibrary.
 */
#include "hardware/boards/DLL_Velleman_K8D.h"

namespace k8d {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8D.dll"),
                          {"ReadADchannel", "OutputDACchannel", "OutputDAchannel", "ReadIOchip", "IOoutput",
                           "ConfigAllIOasOutput", "Start_K8000", "Stop_K8000", "SelectI2CprinterPort",
                           "SetI2CprinterPortAddress", "ClearIOchannel", "SetIOchannel"});
  return b;
}

const KORVIX_VENDOR_ENTRY(ReadADchannel, Binding(), ReadADchannel);
// OutputDACchannel and OutputDAchannel differ by a single letter but are two separate exports;
// check the spelling when calling either.
const KORVIX_VENDOR_ENTRY(OutputDACchannel, Binding(), OutputDACchannel);
const KORVIX_VENDOR_ENTRY(OutputDAchannel, Binding(), OutputDAchannel);
const KORVIX_VENDOR_ENTRY(ReadIOchip, Binding(), ReadIOchip);
const KORVIX_VENDOR_ENTRY(IOoutput, Binding(), IOoutput);
const KORVIX_VENDOR_ENTRY(ConfigAllIOasOutput, Binding(), ConfigAllIOasOutput);
// Inside this namespace the entry hides the global driver function of the same name, which is why
// the header writes ::Start_K8000 to get at its type.
const KORVIX_VENDOR_ENTRY(Start_K8000, Binding(), Start_K8000);
const KORVIX_VENDOR_ENTRY(Stop_K8000, Binding(), Stop_K8000);
const KORVIX_VENDOR_ENTRY(SelectI2CprinterPort, Binding(), SelectI2CprinterPort);
const KORVIX_VENDOR_ENTRY(SetI2CprinterPortAddress, Binding(), SetI2CprinterPortAddress);

}  // namespace k8d

bool LoadK8DLibrary() { return k8d::Binding().Load(); }
