// The meter drivers' part of the program's start: their registration in the
// fixed order of the class list.
#pragma once

class TClassRegistry;

void RegisterMeterDrivers(TClassRegistry& registry);
// Makes the program's registration include them; called once at start.
void InstallMeterClasses();
