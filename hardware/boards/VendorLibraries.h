// Every vendor library the drivers bind at run time, as data, and the bindings
// of the libraries that the main window frees when it is destroyed.
#pragma once

#include <vector>

class TVendorBinding;

struct TVendorLibraryRow {
  const char* File;          // as the drivers name it; platform/DynLib maps it to Linux names
  bool FromProgramFolder;    // else by name, through the system's search order
  const char* Loader;
  const char* Unloader;      // nullptr: freed when the program ends
  const char* BindsAt;
  const char* DriverClasses;
};
const std::vector<TVendorLibraryRow>& VendorLibraryTable();

// The bindings with an unloader (their entry lists grow with their drivers).
TVendorBinding& Cbw32Binding();
TVendorBinding& ME4000Binding();
TVendorBinding& ME630Binding();
TVendorBinding& ME9xBinding();
TVendorBinding& IowKitBinding();
TVendorBinding& ME1400Binding();
TVendorBinding& ME8100Binding();
TVendorBinding& USB8IOBinding();
TVendorBinding& USB32IOBinding();
TVendorBinding& WascoBinding();
TVendorBinding& ETDLBinding();
TVendorBinding& FTD2XXBinding();

bool LoadCbw32Library();
bool LoadME4000Library();
bool LoadME630Library();
bool LoadME9xLibrary();
bool LoadIowKitLibrary();
bool LoadME1400Library();
bool LoadME8100Library();
bool LoadUSB8IOLibrary();
bool LoadUSB32IOLibrary();
bool LoadWascoLibrary();
bool LoadETDLLibrary();
bool LoadFTD2XXLibrary();

void UnloadCbw32Library();
void UnloadME4000Library();
void UnloadME630Library();
void UnloadME9xLibrary();
void UnloadIowKitLibrary();
void UnloadME1400Library();
void UnloadME8100Library();
void UnloadUSB8IOLibrary();
void UnloadUSB32IOLibrary();
void UnloadWascoLibrary();
void UnloadETDLLibrary();
void UnloadFTD2XXLibrary();

// Hands the unloaders to the main window's release order (core's TVendorUnload).
void InstallVendorUnloaders();
