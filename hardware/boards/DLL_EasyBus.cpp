#include "hardware/boards/DLL_EasyBus.h"

namespace easybus {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("B32E.drv").InProgramFolder(),
                          {"EBOpenCom", "EBCloseCom", "EBTransmit", "GetType", "GetUnit"});
  return b;
}

const TVendorEntry<Int(Int, Int, Int)> EBOpenCom(Binding(), "EBOpenCom");
const TVendorEntry<Int()> EBCloseCom(Binding(), "EBCloseCom");
const TVendorEntry<Int(Int, Int, Int*, double*, Int*)> EBTransmit(Binding(), "EBTransmit");

}  // namespace easybus

bool LoadEasyBusLibrary() { return easybus::Binding().Load(); }
