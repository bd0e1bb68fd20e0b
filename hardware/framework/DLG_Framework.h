// The hardware framework's windows: the pins-and-ports dialog, the byte sequences,
// the OPC client, the hardware settings and a maker's page; the program and the
// tests that show them install them once at start.
#pragma once

void InstallHwFrameworkDialogs();
