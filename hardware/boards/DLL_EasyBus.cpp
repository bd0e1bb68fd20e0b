#include "hardware/boards/DLL_EasyBus.h"

namespace easybus {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("B32E.drv").InProgramFolder(),
                          {"EBOpenCom", "EBCloseCom", "EBTransmit", "GetType", "GetUnit"});
  return b;
}

const TVendorEntry<decltype(::EBOpenCom)> EBOpenCom(Binding(), "EBOpenCom");
const TVendorEntry<decltype(::EBCloseCom)> EBCloseCom(Binding(), "EBCloseCom");
const TVendorEntry<decltype(::EBTransmit)> EBTransmit(Binding(), "EBTransmit");

}  // namespace easybus

bool LoadEasyBusLibrary() { return easybus::Binding().Load(); }
