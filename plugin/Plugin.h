// The plug-in's entry points as C++ functions (the library exports them as
// plain C symbols): pin counts and names, start, cycle, stop and configuration
// of one QuiloMid per component, with the process-wide table of open devices.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QDialog;

namespace quilomid {

int NumInputs(double* user);
int NumOutputs(double* user);
void InputName(int index, char* name);
void OutputName(int index, char* name);
void SimStart(double* inputs, double* outputs, double* user);
void Calculate(double* inputs, double* outputs, double* user);
void SimStop(double* inputs, double* outputs, double* user);
int Configure(double* user);

// "KX: " and the text on standard error, when QUILOMID_DEBUG is set (and not "0").
void PluginLog(const std::string& text);

// Milliseconds since the system started, as a 32-bit count; tests replace it.
extern std::function<std::uint32_t()> TickCount;
// Runs the configuration dialog modally and returns 1 (OK) or 2; tests replace it.
extern std::function<int(QDialog&)> RunDialog;

// Process-wide state, seen by the tests.
std::uint8_t* BuiltinBlock();
// The serial numbers the last configuration listed, after "Any Device".
std::vector<std::string>& DeviceNames();
int OpenDevices();

}  // namespace quilomid
