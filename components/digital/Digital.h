// The digital components as one family of the class registry.
#pragma once

class TClassRegistry;

// Every digital class under its stored name, in the program's registration order.
void RegisterDigitalClasses(TClassRegistry& registry);
// Makes RegisterComponentClasses register the digital family; called once at start.
void InstallDigitalClasses();
