// The string, file, time and system components as one family of the class registry.
#pragma once

class TClassRegistry;

// Every class of the family under its stored name, in the program's registration order.
void RegisterSystemClasses(TClassRegistry& registry);
// The string display is a panel-bound component built with the panel family, which
// hands its registration over here so that it keeps its place among the strings.
void SetStringDisplayRegistration(void (*registration)(TClassRegistry&));
// The string edit, bound to the panel's text input, likewise.
void SetStringEditRegistration(void (*registration)(TClassRegistry&));
// Makes RegisterComponentClasses register the family and installs the program's DDE
// backend; called once at start.
void InstallSystemClasses();
