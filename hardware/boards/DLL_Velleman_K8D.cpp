#include "hardware/boards/DLL_Velleman_K8D.h"

namespace k8d {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8D.dll"),
                          {"ReadADchannel", "OutputDACchannel", "OutputDAchannel", "ReadIOchip", "IOoutput",
                           "ConfigAllIOasOutput", "Start_K8000", "Stop_K8000", "SelectI2CprinterPort",
                           "SetI2CprinterPortAddress", "ClearIOchannel", "SetIOchannel"});
  return b;
}

const TVendorEntry<Int(Int)> ReadADchannel(Binding(), "ReadADchannel");
const TVendorEntry<void(Int, Int)> OutputDACchannel(Binding(), "OutputDACchannel");
const TVendorEntry<void(Int, Int)> OutputDAchannel(Binding(), "OutputDAchannel");
const TVendorEntry<Int(Int)> ReadIOchip(Binding(), "ReadIOchip");
const TVendorEntry<void(Int, Int)> IOoutput(Binding(), "IOoutput");
const TVendorEntry<void()> ConfigAllIOasOutput(Binding(), "ConfigAllIOasOutput");
const TVendorEntry<void()> Start_K8000(Binding(), "Start_K8000");
const TVendorEntry<void()> Stop_K8000(Binding(), "Stop_K8000");
const TVendorEntry<void(Int)> SelectI2CprinterPort(Binding(), "SelectI2CprinterPort");
const TVendorEntry<void(Int)> SetI2CprinterPortAddress(Binding(), "SetI2CprinterPortAddress");

}  // namespace k8d

bool LoadK8DLibrary() { return k8d::Binding().Load(); }
