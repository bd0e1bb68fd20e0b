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

// How a serial-number filter names a device's serial number. The field keeps 31
// characters: a filter that fills it may have been cut from a longer serial number and
// then also names the serial numbers that begin with it, but one the filter spells whole
// comes first. The start and the dialog both choose by it, so the device the dialog
// shows is the one the start opens.
enum class FilterMatch { None, CutPrefix, Whole };
FilterMatch MatchFilter(const std::string& filter, const std::string& serial);
// The index of the serial number a filter chooses from a list in the order the devices
// were found: the first it spells whole, else the first it begins; -1 for none.
int ChooseByFilter(const std::string& filter, const std::vector<std::string>& serials);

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
