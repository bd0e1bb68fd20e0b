// The instruments' windows: their panel elements and the scope and analyser windows.
#pragma once

// Makes the front panel register the elements with its own and the binding make the
// scope and analyser windows through these; called once at start, beside
// InstallInstrumentClasses.
void InstallInstrumentDialogs();
