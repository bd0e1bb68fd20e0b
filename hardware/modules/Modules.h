// The drivers of port cards and modules: their part of the program's start, in
// the fixed order of the class list.
#pragma once

class TClassRegistry;

void RegisterModuleDrivers(TClassRegistry& registry);
// Makes the program's registration include them; called once at start.
void InstallModuleClasses();
