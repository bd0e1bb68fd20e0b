/*
 * Ties functions of the Meilhaus board DLLs to typed entries, and puts the counter functions of
 * three of those DLLs behind one interface chosen by family index. An entry pairs a driver
 * function with the binding of its DLL, so loading goes through the binding and calls go through
 * the entry. A counter call checks the family, takes the entry from a table and passes the
 * arguments on. LoadMECounterLibraries uses the same index to load the one binding behind those
 * entries.
 */
#include "hardware/boards/DLL_Meilhaus.h"

#include <type_traits>

#include "hardware/boards/VendorLibraries.h"

namespace me4000 {
// A const at namespace scope is local to its source file unless it was declared extern before. The
// extern declarations in the header are what let drivers link to these entries, so a new entry
// needs one there too.
const KORVIX_VENDOR_ENTRY(AISingle, ME4000Binding(), me4000AISingle);
const KORVIX_VENDOR_ENTRY(AIDigitToVolt, ME4000Binding(), me4000AIDigitToVolt);
const KORVIX_VENDOR_ENTRY(AOVoltToDigit, ME4000Binding(), me4000AOVoltToDigit);
const KORVIX_VENDOR_ENTRY(AOSingle, ME4000Binding(), me4000AOSingle);
const KORVIX_VENDOR_ENTRY(DIOConfig, ME4000Binding(), me4000DIOConfig);
const KORVIX_VENDOR_ENTRY(DIOGetByte, ME4000Binding(), me4000DIOGetByte);
const KORVIX_VENDOR_ENTRY(DIOSetByte, ME4000Binding(), me4000DIOSetByte);
}  // namespace me4000

namespace me630 {
const KORVIX_VENDOR_ENTRY(DIGetTTLByte, ME630Binding(), _me630DIGetTTLByte);
const KORVIX_VENDOR_ENTRY(DIGetOptoByte, ME630Binding(), _me630DIGetOptoByte);
const KORVIX_VENDOR_ENTRY(DIGetRelayWord, ME630Binding(), _me630DIGetRelayWord);
const KORVIX_VENDOR_ENTRY(DOSetRelayWord, ME630Binding(), _me630DOSetRelayWord);
}  // namespace me630

namespace me9x {
// One binding serves several boards here, so the entry names keep the board number: Me94DIGetByte
// and Me96DIGetByte are different driver functions.
const KORVIX_VENDOR_ENTRY(Me94DisableInt, ME9xBinding(), me94DisableInt);
const KORVIX_VENDOR_ENTRY(Me96DisableInt, ME9xBinding(), me96DisableInt);
const KORVIX_VENDOR_ENTRY(Me94DIGetByte, ME9xBinding(), me94DIGetByte);
const KORVIX_VENDOR_ENTRY(Me96DIGetByte, ME9xBinding(), me96DIGetByte);
const KORVIX_VENDOR_ENTRY(Me95DOSetByte, ME9xBinding(), me95DOSetByte);
const KORVIX_VENDOR_ENTRY(Me96DOSetByte, ME9xBinding(), me96DOSetByte);
}  // namespace me9x

namespace me1400 {
const KORVIX_VENDOR_ENTRY(DIOSetPortDirection, ME1400Binding(), me1400DIOSetPortDirection);
const KORVIX_VENDOR_ENTRY(DIGetByte, ME1400Binding(), me1400DIGetByte);
const KORVIX_VENDOR_ENTRY(DOSetByte, ME1400Binding(), me1400DOSetByte);
}  // namespace me1400

namespace me8100 {
const KORVIX_VENDOR_ENTRY(SetSinkSourceMode, ME8100Binding(), me8100SetSinkSourceMode);
const KORVIX_VENDOR_ENTRY(DIGetWord, ME8100Binding(), me8100DIGetWord);
const KORVIX_VENDOR_ENTRY(DOSetWord, ME8100Binding(), me8100DOSetWord);
const KORVIX_VENDOR_ENTRY(DIOSetTristateON, ME8100Binding(), me8100DIOSetTristateON);
const KORVIX_VENDOR_ENTRY(DIOSetTristateOFF, ME8100Binding(), me8100DIOSetTristateOFF);
}  // namespace me8100

namespace me1000 {
TVendorBinding& Binding() {
  // Built on the first call, so code that runs during static initialisation also gets a finished
  // object.
  static TVendorBinding b(TVendorLibraryOptions("ME1000.dll"),
                          {"me1000DIOSetPortDirection", "me1000DIGetLong", "me1000DOSetLong"});
  return b;
}
const KORVIX_VENDOR_ENTRY(DIOSetPortDirection, Binding(), me1000DIOSetPortDirection);
const KORVIX_VENDOR_ENTRY(DIGetLong, Binding(), me1000DIGetLong);
const KORVIX_VENDOR_ENTRY(DOSetLong, Binding(), me1000DOSetLong);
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

const KORVIX_VENDOR_ENTRY(kWrite1400, Me1400(), me1400CntWrite);
const KORVIX_VENDOR_ENTRY(kWrite4000, Me4000(), me4000CntWrite);
const KORVIX_VENDOR_ENTRY(kWrite8100, Me8100(), me8100CntWrite);
const KORVIX_VENDOR_ENTRY(kRead1400, Me1400(), me1400CntRead);
const KORVIX_VENDOR_ENTRY(kRead4000, Me4000(), me4000CntRead);
const KORVIX_VENDOR_ENTRY(kRead8100, Me8100(), me8100CntRead);

// One table per call across the families: the three libraries' calls must share its type.
static_assert(std::is_same_v<decltype(::me1400CntWrite), decltype(::me4000CntWrite)> &&
              std::is_same_v<decltype(::me1400CntWrite), decltype(::me8100CntWrite)>);
// Read takes its type from the ME1400 function, and kRead points to entries of that type for all
// three libraries. A differing signature stops the build here.
static_assert(std::is_same_v<decltype(::me1400CntRead), decltype(::me4000CntRead)> &&
              std::is_same_v<decltype(::me1400CntRead), decltype(::me8100CntRead)>);
using Write = TVendorEntry<decltype(::me1400CntWrite)>;
using Read = TVendorEntry<decltype(::me1400CntRead)>;
// The position is the family number, so the order must follow the enum in the header and the
// switch in Binding. Family 1 (ME4600) gives kWrite4000, a function of ME4000.dll.
const Write* const kWrite[FamilyCount] = {&kWrite1400, &kWrite4000, &kWrite8100};
const Read* const kRead[FamilyCount] = {&kRead1400, &kRead4000, &kRead8100};
const KORVIX_VENDOR_ENTRY(kInitSrc, Me1400(), me1400CntInitSrc);

// Guards the table lookups: 0, 1 and 2 pass, while -1 and 3 (FamilyCount) are refused before they
// can index past an end.
bool Valid(int family) { return family >= 0 && family < FamilyCount; }

}  // namespace

// The enumerator ME1400 and the function Me1400 differ only in case: the first is an index, the
// second yields a binding. The ME4600 family is served by ME4000.dll.
TVendorBinding* Binding(int family) {
  switch (family) {
    case ME1400: return &Me1400();
    case ME4600: return &Me4000();
    case ME8100: return &Me8100();
    default: return nullptr;
  }
}

// The -1 handed to Call stands ahead of the driver's own arguments, which begin with the board. A
// family outside the tables also answers -1, without reaching any library.
I CntWrite(int family, I board, I counter, I mode, std::uint16_t value) {
  return Valid(family) ? kWrite[family]->Call(-1, board, counter, mode, value) : -1;
}
// With an invalid family nothing is written to count, so the caller's variable keeps its old
// value.
I CntRead(int family, I board, I counter, std::uint32_t* count) {
  return Valid(family) ? kRead[family]->Call(-1, board, counter, count) : -1;
}
// Takes no family because only the ME1400 binding lists a clock source function.
I CntInitSrc(I board, I counter, I source) { return kInitSrc.Call(-1, board, counter, source); }

}  // namespace mecounter

// The null test comes first, so family 3 gets nullptr from Binding and answers false without a
// Load. A valid family loads its own library and leaves the other two alone.
bool LoadMECounterLibraries(int family) {
  TVendorBinding* b = mecounter::Binding(family);
  return b && b->Load();
}
