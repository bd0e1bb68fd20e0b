// The drivers of vendor libraries, device controls and USB bridges: their part
// of the program's start, in the fixed order of the class list.
#pragma once

class TClassRegistry;

void RegisterVendorDrivers(TClassRegistry& registry);
// Makes the program's registration include them; called once at start.
void InstallVendorClasses();
