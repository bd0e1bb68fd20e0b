#include "hardware/boards/DLL_Meilhaus.h"

#include <type_traits>

#include "hardware/boards/VendorLibraries.h"

namespace me4000 {
const TVendorEntry<decltype(::me4000AISingle)> AISingle(ME4000Binding(), "me4000AISingle");
const TVendorEntry<decltype(::me4000AIDigitToVolt)> AIDigitToVolt(ME4000Binding(), "me4000AIDigitToVolt");
const TVendorEntry<decltype(::me4000AOVoltToDigit)> AOVoltToDigit(ME4000Binding(), "me4000AOVoltToDigit");
const TVendorEntry<decltype(::me4000AOSingle)> AOSingle(ME4000Binding(), "me4000AOSingle");
const TVendorEntry<decltype(::me4000DIOConfig)> DIOConfig(ME4000Binding(), "me4000DIOConfig");
const TVendorEntry<decltype(::me4000DIOGetByte)> DIOGetByte(ME4000Binding(), "me4000DIOGetByte");
const TVendorEntry<decltype(::me4000DIOSetByte)> DIOSetByte(ME4000Binding(), "me4000DIOSetByte");
}  // namespace me4000

namespace me630 {
const TVendorEntry<decltype(::_me630DIGetTTLByte)> DIGetTTLByte(ME630Binding(), "_me630DIGetTTLByte");
const TVendorEntry<decltype(::_me630DIGetOptoByte)> DIGetOptoByte(ME630Binding(), "_me630DIGetOptoByte");
const TVendorEntry<decltype(::_me630DIGetRelayWord)> DIGetRelayWord(ME630Binding(), "_me630DIGetRelayWord");
const TVendorEntry<decltype(::_me630DOSetRelayWord)> DOSetRelayWord(ME630Binding(), "_me630DOSetRelayWord");
}  // namespace me630

namespace me9x {
const TVendorEntry<decltype(::me94DisableInt)> Me94DisableInt(ME9xBinding(), "me94DisableInt");
const TVendorEntry<decltype(::me96DisableInt)> Me96DisableInt(ME9xBinding(), "me96DisableInt");
const TVendorEntry<decltype(::me94DIGetByte)> Me94DIGetByte(ME9xBinding(), "me94DIGetByte");
const TVendorEntry<decltype(::me96DIGetByte)> Me96DIGetByte(ME9xBinding(), "me96DIGetByte");
const TVendorEntry<decltype(::me95DOSetByte)> Me95DOSetByte(ME9xBinding(), "me95DOSetByte");
const TVendorEntry<decltype(::me96DOSetByte)> Me96DOSetByte(ME9xBinding(), "me96DOSetByte");
}  // namespace me9x

namespace me1400 {
const TVendorEntry<decltype(::me1400DIOSetPortDirection)> DIOSetPortDirection(ME1400Binding(),
                                                                              "me1400DIOSetPortDirection");
const TVendorEntry<decltype(::me1400DIGetByte)> DIGetByte(ME1400Binding(), "me1400DIGetByte");
const TVendorEntry<decltype(::me1400DOSetByte)> DOSetByte(ME1400Binding(), "me1400DOSetByte");
}  // namespace me1400

namespace me8100 {
const TVendorEntry<decltype(::me8100SetSinkSourceMode)> SetSinkSourceMode(ME8100Binding(), "me8100SetSinkSourceMode");
const TVendorEntry<decltype(::me8100DIGetWord)> DIGetWord(ME8100Binding(), "me8100DIGetWord");
const TVendorEntry<decltype(::me8100DOSetWord)> DOSetWord(ME8100Binding(), "me8100DOSetWord");
const TVendorEntry<decltype(::me8100DIOSetTristateON)> DIOSetTristateON(ME8100Binding(), "me8100DIOSetTristateON");
const TVendorEntry<decltype(::me8100DIOSetTristateOFF)> DIOSetTristateOFF(ME8100Binding(), "me8100DIOSetTristateOFF");
}  // namespace me8100

namespace me1000 {
TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("ME1000.dll"),
                          {"me1000DIOSetPortDirection", "me1000DIGetLong", "me1000DOSetLong"});
  return b;
}
const TVendorEntry<decltype(::me1000DIOSetPortDirection)> DIOSetPortDirection(Binding(), "me1000DIOSetPortDirection");
const TVendorEntry<decltype(::me1000DIGetLong)> DIGetLong(Binding(), "me1000DIGetLong");
const TVendorEntry<decltype(::me1000DOSetLong)> DOSetLong(Binding(), "me1000DOSetLong");
}  // namespace me1000

bool LoadME1000Library() { return me1000::Binding().Load(); }

namespace mecounter {
namespace {

TVendorBinding& Me1400() {
  static TVendorBinding b(TVendorLibraryOptions("ME1400.dll"), {"me1400CntWrite", "me1400CntRead", "me1400CntInitSrc"});
  return b;
}
TVendorBinding& Me4000() {
  static TVendorBinding b(TVendorLibraryOptions("ME4000.dll"), {"me4000CntWrite", "me4000CntRead"});
  return b;
}
TVendorBinding& Me8100() {
  static TVendorBinding b(TVendorLibraryOptions("ME8100.dll"), {"me8100CntWrite", "me8100CntRead"});
  return b;
}

// One table per call across the families: the three libraries' calls must share its type.
static_assert(std::is_same_v<decltype(::me1400CntWrite), decltype(::me4000CntWrite)> &&
              std::is_same_v<decltype(::me1400CntWrite), decltype(::me8100CntWrite)>);
static_assert(std::is_same_v<decltype(::me1400CntRead), decltype(::me4000CntRead)> &&
              std::is_same_v<decltype(::me1400CntRead), decltype(::me8100CntRead)>);
using Write = TVendorEntry<decltype(::me1400CntWrite)>;
using Read = TVendorEntry<decltype(::me1400CntRead)>;
const Write kWrite[FamilyCount] = {
    {Me1400(), "me1400CntWrite"}, {Me4000(), "me4000CntWrite"}, {Me8100(), "me8100CntWrite"}};
const Read kRead[FamilyCount] = {{Me1400(), "me1400CntRead"}, {Me4000(), "me4000CntRead"}, {Me8100(), "me8100CntRead"}};
const TVendorEntry<decltype(::me1400CntInitSrc)> kInitSrc(Me1400(), "me1400CntInitSrc");

bool Valid(int family) { return family >= 0 && family < FamilyCount; }

}  // namespace

TVendorBinding* Binding(int family) {
  switch (family) {
    case ME1400: return &Me1400();
    case ME4600: return &Me4000();
    case ME8100: return &Me8100();
    default: return nullptr;
  }
}

I CntWrite(int family, I board, I counter, I mode, std::uint16_t value) {
  return Valid(family) ? kWrite[family].Call(-1, board, counter, mode, value) : -1;
}
I CntRead(int family, I board, I counter, std::uint32_t* count) {
  return Valid(family) ? kRead[family].Call(-1, board, counter, count) : -1;
}
I CntInitSrc(I board, I counter, I source) { return kInitSrc.Call(-1, board, counter, source); }

}  // namespace mecounter

bool LoadMECounterLibraries(int family) {
  TVendorBinding* b = mecounter::Binding(family);
  return b && b->Load();
}
