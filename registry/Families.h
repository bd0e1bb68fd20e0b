// The component families the program registers: the program, the example maker
// and the tests install them through this one function, so all of them know the
// same classes.
#pragma once

// Makes RegisterComponentClasses register every family built and installs the
// families' windows of their own; called once at start.
void InstallComponentFamilies();
