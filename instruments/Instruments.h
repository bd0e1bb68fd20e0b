// The recording and analysing instruments as a family of the class registry: their circuit
// components in the program's registration order. Their panel elements and windows are
// the dialog library's (InstrumentDialogs.h).
#pragma once

class TClassRegistry;

void RegisterInstrumentClasses(TClassRegistry& registry);
// Makes RegisterComponentClasses register the family; called once at start.
void InstallInstrumentClasses();
