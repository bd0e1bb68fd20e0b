#include "hardware/boards/DLL_Meilhaus.h"

#include "hardware/boards/VendorLibraries.h"

namespace me4000 {
const TVendorEntry<I(I, I, I, I, I, I, I, std::uint16_t*)> AISingle(ME4000Binding(), "me4000AISingle");
const TVendorEntry<I(std::uint16_t, I, double*)> AIDigitToVolt(ME4000Binding(), "me4000AIDigitToVolt");
const TVendorEntry<I(double, std::uint16_t*)> AOVoltToDigit(ME4000Binding(), "me4000AOVoltToDigit");
const TVendorEntry<I(I, I, I, I, I, std::uint16_t)> AOSingle(ME4000Binding(), "me4000AOSingle");
const TVendorEntry<I(I, I, I)> DIOConfig(ME4000Binding(), "me4000DIOConfig");
const TVendorEntry<I(I, I, std::uint8_t*)> DIOGetByte(ME4000Binding(), "me4000DIOGetByte");
const TVendorEntry<I(I, I, std::uint8_t)> DIOSetByte(ME4000Binding(), "me4000DIOSetByte");
}  // namespace me4000

namespace me630 {
const TVendorEntry<I(I, std::uint8_t*)> DIGetTTLByte(ME630Binding(), "_me630DIGetTTLByte");
const TVendorEntry<I(I, std::uint8_t*)> DIGetOptoByte(ME630Binding(), "_me630DIGetOptoByte");
const TVendorEntry<I(I, std::uint16_t*)> DIGetRelayWord(ME630Binding(), "_me630DIGetRelayWord");
const TVendorEntry<I(I, std::uint16_t)> DOSetRelayWord(ME630Binding(), "_me630DOSetRelayWord");
}  // namespace me630

namespace me9x {
const TVendorEntry<I(I)> Me94DisableInt(ME9xBinding(), "me94DisableInt");
const TVendorEntry<I(I)> Me96DisableInt(ME9xBinding(), "me96DisableInt");
const TVendorEntry<I(I, I, std::uint8_t*)> Me94DIGetByte(ME9xBinding(), "me94DIGetByte");
const TVendorEntry<I(I, I, std::uint8_t*)> Me96DIGetByte(ME9xBinding(), "me96DIGetByte");
const TVendorEntry<I(I, I, std::uint8_t)> Me95DOSetByte(ME9xBinding(), "me95DOSetByte");
const TVendorEntry<I(I, I, std::uint8_t)> Me96DOSetByte(ME9xBinding(), "me96DOSetByte");
}  // namespace me9x

namespace me1400 {
const TVendorEntry<I(I, I, I)> DIOSetPortDirection(ME1400Binding(), "me1400DIOSetPortDirection");
const TVendorEntry<I(I, I, std::uint8_t*)> DIGetByte(ME1400Binding(), "me1400DIGetByte");
const TVendorEntry<I(I, I, std::uint8_t)> DOSetByte(ME1400Binding(), "me1400DOSetByte");
}  // namespace me1400

namespace me8100 {
const TVendorEntry<I(I, I, I)> SetSinkSourceMode(ME8100Binding(), "me8100SetSinkSourceMode");
const TVendorEntry<I(I, I, I*)> DIGetWord(ME8100Binding(), "me8100DIGetWord");
const TVendorEntry<I(I, I, std::uint16_t)> DOSetWord(ME8100Binding(), "me8100DOSetWord");
const TVendorEntry<I(I, I)> DIOSetTristateON(ME8100Binding(), "me8100DIOSetTristateON");
const TVendorEntry<I(I, I)> DIOSetTristateOFF(ME8100Binding(), "me8100DIOSetTristateOFF");
}  // namespace me8100

namespace me1000 {
TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("ME1000.dll"),
                          {"me1000DIOSetPortDirection", "me1000DIGetLong", "me1000DOSetLong"});
  return b;
}
const TVendorEntry<I(I, I, I)> DIOSetPortDirection(Binding(), "me1000DIOSetPortDirection");
const TVendorEntry<I(I, I, std::uint32_t*)> DIGetLong(Binding(), "me1000DIGetLong");
const TVendorEntry<I(I, I, std::uint32_t)> DOSetLong(Binding(), "me1000DOSetLong");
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

using Write = TVendorEntry<I(I, I, I, std::uint16_t)>;
using Read = TVendorEntry<I(I, I, std::uint32_t*)>;
const Write kWrite[FamilyCount] = {
    {Me1400(), "me1400CntWrite"}, {Me4000(), "me4000CntWrite"}, {Me8100(), "me8100CntWrite"}};
const Read kRead[FamilyCount] = {{Me1400(), "me1400CntRead"}, {Me4000(), "me4000CntRead"}, {Me8100(), "me8100CntRead"}};
const TVendorEntry<I(I, I, I)> kInitSrc(Me1400(), "me1400CntInitSrc");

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
