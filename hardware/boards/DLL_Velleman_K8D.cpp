#include "hardware/boards/DLL_Velleman_K8D.h"

namespace k8d {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("K8D.dll"),
                          {"ReadADchannel", "OutputDACchannel", "OutputDAchannel", "ReadIOchip", "IOoutput",
                           "ConfigAllIOasOutput", "Start_K8000", "Stop_K8000", "SelectI2CprinterPort",
                           "SetI2CprinterPortAddress", "ClearIOchannel", "SetIOchannel"});
  return b;
}

const TVendorEntry<decltype(::ReadADchannel)> ReadADchannel(Binding(), "ReadADchannel");
const TVendorEntry<decltype(::OutputDACchannel)> OutputDACchannel(Binding(), "OutputDACchannel");
const TVendorEntry<decltype(::OutputDAchannel)> OutputDAchannel(Binding(), "OutputDAchannel");
const TVendorEntry<decltype(::ReadIOchip)> ReadIOchip(Binding(), "ReadIOchip");
const TVendorEntry<decltype(::IOoutput)> IOoutput(Binding(), "IOoutput");
const TVendorEntry<decltype(::ConfigAllIOasOutput)> ConfigAllIOasOutput(Binding(), "ConfigAllIOasOutput");
const TVendorEntry<decltype(::Start_K8000)> Start_K8000(Binding(), "Start_K8000");
const TVendorEntry<decltype(::Stop_K8000)> Stop_K8000(Binding(), "Stop_K8000");
const TVendorEntry<decltype(::SelectI2CprinterPort)> SelectI2CprinterPort(Binding(), "SelectI2CprinterPort");
const TVendorEntry<decltype(::SetI2CprinterPortAddress)> SetI2CprinterPortAddress(Binding(),
                                                                                  "SetI2CprinterPortAddress");

}  // namespace k8d

bool LoadK8DLibrary() { return k8d::Binding().Load(); }
