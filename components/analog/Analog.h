// The analog components as one family of the class registry.
#pragma once

class TClassRegistry;

// Every analog class under its stored name, in the program's registration order.
void RegisterAnalogClasses(TClassRegistry& registry);
// Makes RegisterComponentClasses register the analog family; called once at start.
void InstallAnalogClasses();
