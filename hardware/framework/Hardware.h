// The hardware framework's part of the program's start: the generic drivers'
// registration, the hardware component's classes for core and the main
// window, and the port library's unloader.
#pragma once

class TClassRegistry;

// The placeable generic drivers, in their fixed order.
void RegisterGenericDrivers(TClassRegistry& registry);
// Installs all of the above; called once at start.
void InstallHardwareClasses();
