// The string, file, time and system components as one family of the class registry.
#pragma once

class TClassRegistry;

// Every class of the family under its stored name, in the program's registration order.
void RegisterSystemClasses(TClassRegistry& registry);
// Makes RegisterComponentClasses register the family and installs the program's DDE
// backend; called once at start.
void InstallSystemClasses();
