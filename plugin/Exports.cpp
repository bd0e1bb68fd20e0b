// The entry points the DLL-import component binds, under their plain names. Only
// these leave the library (quilomid.map); nothing throws across them.
#include "plugin/Plugin.h"

#define QUILOMID_EXPORT extern "C" __attribute__((visibility("default")))

QUILOMID_EXPORT int CNumInputsEx(double* user) { return quilomid::NumInputs(user); }
QUILOMID_EXPORT int CNumOutputsEx(double* user) { return quilomid::NumOutputs(user); }
QUILOMID_EXPORT void GetInputName(int index, char* name) { quilomid::InputName(index, name); }
QUILOMID_EXPORT void GetOutputName(int index, char* name) { quilomid::OutputName(index, name); }
QUILOMID_EXPORT void CSimStart(double* inputs, double* outputs, double* user) {
  quilomid::SimStart(inputs, outputs, user);
}
QUILOMID_EXPORT void CCalculate(double* inputs, double* outputs, double* user) {
  quilomid::Calculate(inputs, outputs, user);
}
QUILOMID_EXPORT void CSimStop(double* inputs, double* outputs, double* user) {
  quilomid::SimStop(inputs, outputs, user);
}
QUILOMID_EXPORT int CConfigure(double* user) { return quilomid::Configure(user); }
