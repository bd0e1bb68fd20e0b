// The recording and analysing instruments as a family of the class registry: their circuit
// components in the program's registration order, and their panel elements
// among the element classes.
#pragma once

class TClassRegistry;

void RegisterInstrumentClasses(TClassRegistry& registry);
// Makes RegisterComponentClasses register the family and the front panel
// register the elements with its own; called once at start.
void InstallInstrumentClasses();
