// The system family's windows of their own, installed for their components;
// the program and the tests that show them install them once at start.
#pragma once

void InstallSystemDialogs();
