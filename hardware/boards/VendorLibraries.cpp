/*
 * Describes the vendor libraries as data and gives the libraries that have an unloader here one
 * shared binding each. A binding is built on the first call of its accessor, which only records
 * file, options and entry names; the library itself is opened when the matching Load function
 * runs. Load and Unload functions and the drivers' typed entries reach the same binding object, so
 * an unload takes effect for every user of that library. InstallVendorUnloaders passes the
 * unloaders on to core, which decides when they run.
 */
#include "hardware/boards/VendorLibraries.h"

#include "core/Services.h"
#include "hardware/boards/DLL_FTDI_D2XX.h"
#include "hardware/boards/DLL_IOWarrior.h"
#include "hardware/boards/VendorLibrary.h"

// One row stands for one loader, not for one file: FTD2XX has two rows with different loaders, and
// ME4000.dll appears both in its own row and in the one for TME8254. File and DriverClasses can
// hold several names separated by spaces, so they need splitting before a comparison.
const std::vector<TVendorLibraryRow>& VendorLibraryTable() {
  // Loader and Unloader are plain text, not function pointers. The bindings below take file name
  // and options from their own constructor arguments and never read this table, so a changed file,
  // folder or fallback must be entered in both places.
  static const std::vector<TVendorLibraryRow> table{
      {"UIO88.DLL", true, "LoadUIO88Library", nullptr, "device search (dialog, apply, SimStart), SimStart; silent", "TUIO88"},
      {"FTD2XX.dll", false, "LoadFTD2XXForUAD8", nullptr, "create; getKonfigData, SimStart, SimStop", "TUAD8 TUDA7"},
      {"FTD2XX.DLL", false, "LoadFTD2XXLibrary", "UnloadFTD2XXLibrary", "getKonfigData, device search, SimStart",
       "TSuper4Rel TTop16 TELV_CSI8"},
      {"CH341DLL.dll", false, "LoadCH341Library", nullptr, "create; getKonfigData, ExecuteKonfigDialog, SimStart",
       "TCH341A TNelmor_DAC TNelmor_ADC TNelmor_ADC_PT100 TNelmor_Brask"},
      {"PRV9DLL.dll", false, "LoadPRV9Library", nullptr, "create; getKonfigData, SimStart", "TPARVO9"},
      {"B32E.drv", true, "LoadEasyBusLibrary", nullptr, "SimPrepare; silent", "TEasyBus"},
      {"USB8IO.DLL", true, "LoadUSB8IOLibrary", "UnloadUSB8IOLibrary", "SimPrepare; silent", "THT_USB_REL"},
      {"USB32IO.DLL", true, "LoadUSB32IOLibrary", "UnloadUSB32IOLibrary", "SimPrepare; silent", "THT_USB_32In32Out"},
      {"USB8IOADD.DLL", true, "LoadUSB8IOADDLibrary", nullptr, "SimPrepare; silent", "THT_USB_8841"},
      {"iowkit.dll", false, "LoadIowKitLibrary", "UnloadIowKitLibrary", "create; getKonfigData, SimStart",
       "TWarrior TWarrior56"},
      {"phidget20.dll", false, "LoadPhidgetLibrary", nullptr, "create; getKonfigData, SimStart, SimStop; no dialog",
       "TPhidgets"},
      {"FTLib.dll", false, "LoadFTLibLibrary", nullptr, "create; getKonfigData, SimStart; no dialog", "TRoboInterface"},
      {"ME4000.dll", false, "LoadME4000Library", "UnloadME4000Library", "create; ExecuteKonfigDialog, SimStart", "TME4600"},
      {"ME630.dll", false, "LoadME630Library", "UnloadME630Library", "create; ExecuteKonfigDialog, SimStart", "TME630"},
      {"ME9x_32.dll", false, "LoadME9xLibrary", "UnloadME9xLibrary", "create; ExecuteKonfigDialog, SimStart",
       "TME94 TME95 TME96"},
      {"ME1400.dll", false, "LoadME1400Library", "UnloadME1400Library", "create; ExecuteKonfigDialog, SimStart", "TME1400"},
      {"ME8100.dll", false, "LoadME8100Library", "UnloadME8100Library", "create; ExecuteKonfigDialog, SimStart", "TME8100"},
      {"ME1400.dll ME4000.dll ME8100.dll", false, "LoadMECounterLibraries", nullptr, "SimStart", "TME8254"},
      {"ME1000.dll", false, "LoadME1000Library", nullptr, "create; ExecuteKonfigDialog, SimStart", "TME1000"},
      {"meIDSmain.dll", false, "LoadMeIDSLibrary", nullptr, "getKonfigData, ExecuteKonfigDialog, SimStart, device scan",
       "TIDSInterface"},
      {"cbw32.dll", false, "LoadCbw32Library", "UnloadCbw32Library", "create; ExecuteKonfigDialog, SimStart",
       "TPMD1008 TPMD1208LS TPMD1608 TPMD1024 TPMD_Temp TPMD_31xx"},
      {"Wasco.dll Wasco64.dll", false, "LoadWascoLibrary", "UnloadWascoLibrary", "create; ExecuteKonfigDialog, SimStart",
       "TWasco"},
      {"LabJackUD.dll", false, "LoadLabJackUDLibrary", nullptr, "create; ExecuteKonfigDialog, SimStart",
       "TLabJack_UE9 TLabJack_U3 TLabJack_U6"},
      {"K8055D.dll", false, "LoadK8055Library", nullptr, "SimStart; silent", "TK8055"},
      {"K8D.dll", false, "LoadK8DLibrary", nullptr, "SimStart; silent", "TK8000 TK8000N"},
      {"K8061.dll", false, "LoadK8061Library", "UnloadK8061Library", "SimStart; silent; unloaded at every SimStop",
       "TK8061"},
      {"QLIB32.dll", false, "LoadQLIB32Library", nullptr, "create; ExecuteKonfigDialog, SimStart",
       "TQuancom_USBREL8 TQuancomInterface"},
      {"delib.dll", false, "LoadDelibLibrary", nullptr, "create; ExecuteKonfigDialog, SimStart", "TDEDITECInterface"},
      {"ETDL.dll", false, "LoadETDLLibrary", "UnloadETDLLibrary", "create; ExecuteKonfigDialog, SimStart",
       "TETDLInterface"},
      {"Oldaapi32.dll", false, "LoadOpenLayersLibrary", nullptr,
       "create; getKonfigData, ExecuteKonfigDialog, SimStart", "TOpenLayerDevice"},
  };
  return table;
}

// Being a static inside the function, the binding exists as soon as anything asks for it, even an
// entry at namespace scope in another source file that is initialised earlier. The order of the
// names is free, since entries find their slot by key, but dropping a name still used by an entry
// makes EntryIndex throw.
TVendorBinding& ME4000Binding() {
  static TVendorBinding b(TVendorLibraryOptions("ME4000.dll"),
                          {"me4000AISingle", "me4000AIDigitToVolt", "me4000AOVoltToDigit", "me4000AOSingle",
                           "me4000DIOConfig", "me4000DIOGetByte", "me4000DIOSetByte"});
  return b;
}
// A single string serves as both key and export name, so the leading underscore belongs to the key
// that an entry must give.
TVendorBinding& ME630Binding() {
  static TVendorBinding b(TVendorLibraryOptions("ME630.dll"), {"_me630DIGetTTLByte", "_me630DIGetOptoByte",
                                                               "_me630DIGetRelayWord", "_me630DOSetRelayWord"});
  return b;
}
// One library and one load serve the me94, me95 and me96 functions. An export the installed file
// lacks leaves only its own slot empty; the others stay usable.
TVendorBinding& ME9xBinding() {
  static TVendorBinding b(TVendorLibraryOptions("ME9x_32.dll"), {"me94DisableInt", "me96DisableInt", "me94DIGetByte",
                                                                 "me96DIGetByte", "me95DOSetByte", "me96DOSetByte"});
  return b;
}

namespace {
// The IO-Warrior library opens its devices when loaded and closes them before it is freed.
TVendorEntry<decltype(::IowKitOpenDevice)>& IowKitOpenEntry();
// Both are declared ahead because the hooks in IowKitBinding call them, while their definitions
// need IowKitBinding in turn.
TVendorEntry<decltype(::IowKitCloseDevice)>& IowKitCloseEntry();
}  // namespace

TVendorBinding& IowKitBinding() {
  // The hooks ask for IowKitBinding() again, which works because they run from Load and Unload,
  // after b is complete; running them during its construction would re-enter the initialisation of
  // the static. The nullptr given to the open call is the answer for a missing export, so Device
  // then stays null.
  static TVendorBinding b(TVendorLibraryOptions("iowkit.dll")
                              .OnLoad([] { IowKitBinding().Device = IowKitOpenEntry().Call(nullptr); })
                              .OnUnload([] {
                                // Device is null when opening gave no handle, and then there is
                                // nothing to close.
                                if (void* device = IowKitBinding().Device) IowKitCloseEntry().Call(device);
                              }),
                          iowkit::EntryNames());
  return b;
}

namespace {
TVendorEntry<decltype(::IowKitOpenDevice)>& IowKitOpenEntry() {
  // The entry is first made inside the load hook, so a key absent from iowkit::EntryNames() would
  // throw at the first successful load, not at program start.
  static KORVIX_VENDOR_ENTRY(e, IowKitBinding(), IowKitOpenDevice);
  return e;
}
TVendorEntry<decltype(::IowKitCloseDevice)>& IowKitCloseEntry() {
  // Made only when a device is first closed, so a missing key would show up as late as that
  // unload.
  static KORVIX_VENDOR_ENTRY(e, IowKitBinding(), IowKitCloseDevice);
  return e;
}
}  // namespace

// With neither a program folder nor a fallback set, each load is a single attempt by name.
TVendorBinding& ME1400Binding() {
  static TVendorBinding b(
      TVendorLibraryOptions("ME1400.dll"),
      {"me1400DIOSetPortDirection", "me1400DIGetByte", "me1400DOSetByte", "me1400EnableInt", "me1400DisableInt"});
  return b;
}
// Slots follow the list from 0: an entry with the key me8100DIGetWord stores index 1 and reads
// address 1 of this binding at every call.
TVendorBinding& ME8100Binding() {
  static TVendorBinding b(TVendorLibraryOptions("ME8100.dll"),
                          {"me8100SetSinkSourceMode", "me8100DIGetWord", "me8100DOSetWord", "me8100DIOSetTristateON",
                           "me8100DIOSetTristateOFF", "me8100EnableInt", "me8100DisableInt"});
  return b;
}
// Opened by its full path in the program folder, so a copy elsewhere on the system's search path
// is not picked up.
TVendorBinding& USB8IOBinding() {
  static TVendorBinding b(
      TVendorLibraryOptions("USB8IO.DLL").InProgramFolder(),
      {"OpenDevice", "CloseDevice", "SetDeviceEnabled", "SetDeviceDisabled", "PB_ReadByte", "GetDeviceError"});
  return b;
}
// Shares export names such as OpenDevice with USB8IO.DLL. They do not mix, since each binding
// looks names up in its own module and keeps its own addresses.
TVendorBinding& USB32IOBinding() {
  static TVendorBinding b(TVendorLibraryOptions("USB32IO.DLL").InProgramFolder(),
                          {"OpenDevice", "CloseDevice", "SetDeviceEnabled", "SetDeviceDisabled", "PB_WriteBlockInc",
                           "PB_ReadBlockInc", "GetDeviceError"});
  return b;
}
// Wasco64.dll is tried only when Wasco.dll does not load, and the same names are looked up in
// whichever opened. Options().File remains Wasco.dll in both cases.
TVendorBinding& WascoBinding() {
  static TVendorBinding b(TVendorLibraryOptions("Wasco.dll").ElseFile("Wasco64.dll"),
                          {"wasco_getBoardInfo", "wasco_openBoard", "wasco_readAnalogInp", "wasco_setChannelProperties",
                           "wasco_writeAnalogOut", "wasco_writeAnalogOutEx", "wasco_inportB", "wasco_inportW",
                           "wasco_inportD", "wasco_outportB", "wasco_outportW", "wasco_outportD"});
  return b;
}
// Some exports carry the ETDL_ prefix and some do not; the lookup needs each name exactly as the
// library exports it.
TVendorBinding& ETDLBinding() {
  static TVendorBinding b(TVendorLibraryOptions("ETDL.dll"), {"ETDL_Connect", "ETDL_Disconnect", "ReadDigital",
                                                              "WriteDigital", "ETDL_Status", "ReadAnalog"});
  return b;
}
// The names come from d2xx::EntryNames(), so a new entry point is added to that list and not here.
TVendorBinding& FTD2XXBinding() {
  static TVendorBinding b(TVendorLibraryOptions("FTD2XX.DLL"), d2xx::EntryNames());
  return b;
}

// The loaders can be called before each use: once loaded they return true without touching the
// library again. A failure only returns false; the message to the user comes from Bind.
bool LoadME4000Library() { return ME4000Binding().Load(); }
bool LoadME630Library() { return ME630Binding().Load(); }
bool LoadME9xLibrary() { return ME9xBinding().Load(); }
// True means that the library is loaded, not that a device was opened: Device can still be null.
bool LoadIowKitLibrary() { return IowKitBinding().Load(); }
bool LoadME1400Library() { return ME1400Binding().Load(); }
bool LoadME8100Library() { return ME8100Binding().Load(); }
bool LoadUSB8IOLibrary() { return USB8IOBinding().Load(); }
bool LoadUSB32IOLibrary() { return USB32IOBinding().Load(); }
bool LoadWascoLibrary() { return WascoBinding().Load(); }
bool LoadETDLLibrary() { return ETDLBinding().Load(); }
bool LoadFTD2XXLibrary() { return FTD2XXBinding().Load(); }

// Unloading a library that was never loaded does nothing. Afterwards the entries' calls give their
// failure answer until a later load fills the addresses again.
void UnloadME4000Library() { ME4000Binding().Unload(); }
void UnloadME630Library() { ME630Binding().Unload(); }
void UnloadME9xLibrary() { ME9xBinding().Unload(); }
// Closes the opened device through the unload hook before the library goes.
void UnloadIowKitLibrary() { IowKitBinding().Unload(); }
void UnloadME1400Library() { ME1400Binding().Unload(); }
void UnloadME8100Library() { ME8100Binding().Unload(); }
void UnloadUSB8IOLibrary() { USB8IOBinding().Unload(); }
void UnloadUSB32IOLibrary() { USB32IOBinding().Unload(); }
void UnloadWascoLibrary() { WascoBinding().Unload(); }
void UnloadETDLLibrary() { ETDLBinding().Unload(); }
void UnloadFTD2XXLibrary() { FTD2XXBinding().Unload(); }

// Every unloader can be registered whether or not its library gets used, since it does nothing
// without a loaded module. UnloadK8061Library from the table is not among them; its row has it
// unloaded at every SimStop instead.
void InstallVendorUnloaders() {
  SetVendorUnload(TVendorUnload::Cbw32, UnloadCbw32Library);
  SetVendorUnload(TVendorUnload::ME4000, UnloadME4000Library);
  SetVendorUnload(TVendorUnload::ME630, UnloadME630Library);
  SetVendorUnload(TVendorUnload::ME9x, UnloadME9xLibrary);
  SetVendorUnload(TVendorUnload::IowKit, UnloadIowKitLibrary);
  SetVendorUnload(TVendorUnload::ME1400, UnloadME1400Library);
  SetVendorUnload(TVendorUnload::ME8100, UnloadME8100Library);
  SetVendorUnload(TVendorUnload::USB8IO, UnloadUSB8IOLibrary);
  SetVendorUnload(TVendorUnload::USB32IO, UnloadUSB32IOLibrary);
  SetVendorUnload(TVendorUnload::Wasco, UnloadWascoLibrary);
  SetVendorUnload(TVendorUnload::ETDL, UnloadETDLLibrary);
  SetVendorUnload(TVendorUnload::FTD2XX, UnloadFTD2XXLibrary);
}
