// The digital family's windows of their own (the memory editor, the I2C program
// editor), installed for their components; the program and the tests that show
// them install them once at start.
#pragma once

void InstallDigitalDialogs();
