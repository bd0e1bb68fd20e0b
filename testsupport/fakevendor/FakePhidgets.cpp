// The Phidgets library: devices by kind and serial number (an open with -1
// takes the first of its kind), each with its counts, input states, sensor
// values and positions; a handle is the device's place plus one. Every call
// that reaches a device is logged.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "hardware/boards/PhidgetsExports.h"
#include "testsupport/fakevendor/FakeLoadLog.h"
#include "testsupport/fakevendor/FakeScript.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

FAKEVENDOR_NOTE_LOADS("phidget20")

using fakevendor::Log;
using Int = std::int32_t;
using Handle = void*;

namespace {
// Kinds as the drivers number them: 0 interface kit .. 5 encoder.
struct TDevice {
  Int Kind = -1;
  Int Serial = 0;
  Int Outputs = 0, Inputs = 0, Sensors = 0;
  Int States[64] = {};
  Int Values[64] = {};  // raw sensor values, encoder positions; thousandths for the double values
};
struct TModel {
  TDevice Devices[4];
};
TModel gModel;

Handle Open(const char* kind, Int k, Handle* handle, Int serial) {
  Log("%s_open %d\n", kind, serial);
  for (int i = 0; i < 4; ++i)
    if (gModel.Devices[i].Kind == k && (serial == -1 || gModel.Devices[i].Serial == serial))
      return *handle = reinterpret_cast<Handle>(static_cast<std::intptr_t>(i + 1));
  return *handle = nullptr;
}
TDevice* Of(Handle h) {
  const auto i = reinterpret_cast<std::intptr_t>(h) - 1;
  return i >= 0 && i < 4 ? &gModel.Devices[i] : nullptr;
}
int Index(Handle h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); }
// A call that does nothing but log itself with the handle's number.
Int Logged(const char* call, Handle h) {
  Log("%s %d\n", call, Index(h));
  return 0;
}
Int Count(Handle h, Int* out, Int TDevice::*field) {
  TDevice* d = Of(h);
  if (!d || !out) return 1;
  *out = d->*field;
  return 0;
}
// Entry k of one of the device's tables; a double is read as thousandths.
template <class T>
Int Entry(Handle h, Int k, T* out, Int (TDevice::*table)[64]) {
  TDevice* d = Of(h);
  if (!d || !out || k < 0 || k >= 64) return 1;
  if constexpr (std::is_same_v<T, double>) *out = (d->*table)[k] / 1000.0;
  else *out = (d->*table)[k];
  return 0;
}
}  // namespace

void FakeModelReset() { gModel = TModel{}; }

int FakeModelScript(const char* key, const void* data, int length) {
  if (!std::strcmp(key, "device")) {  // {slot, kind, serial, outputs, inputs, sensors}
    Int v[6];
    if (!fakevendor::Numbers(data, length, v, 6) || v[0] < 0 || v[0] >= 4) return 0;
    TDevice& d = gModel.Devices[v[0]];
    d.Kind = v[1];
    d.Serial = v[2];
    d.Outputs = v[3];
    d.Inputs = v[4];
    d.Sensors = v[5];
    return 1;
  }
  Int v[3];  // {slot, index, value}
  if (!fakevendor::Numbers(data, length, v, 3) || v[0] < 0 || v[0] >= 4 || v[1] < 0 || v[1] >= 64) return 0;
  if (!std::strcmp(key, "state")) return gModel.Devices[v[0]].States[v[1]] = v[2], 1;
  if (!std::strcmp(key, "value")) return gModel.Devices[v[0]].Values[v[1]] = v[2], 1;
  return 0;
}

extern "C" {
Int CPhidgetInterfaceKit_open(Handle* h, Int, Int serial) { return Open("InterfaceKit", 0, h, serial) ? 0 : 1; }
Int CPhidgetAccelerometer_open(Handle* h, Int, Int serial) { return Open("Accelerometer", 1, h, serial) ? 0 : 1; }
Int CPhidgetTemperatureSensor_open(Handle* h, Int, Int serial) {
  return Open("TemperatureSensor", 2, h, serial) ? 0 : 1;
}
Int CPhidgetRFID_open(Handle* h, Int, Int serial) { return Open("RFID", 3, h, serial) ? 0 : 1; }
Int CPhidgetServo_open(Handle* h, Int, Int serial) { return Open("Servo", 4, h, serial) ? 0 : 1; }
Int CPhidgetEncoder_open(Handle* h, Int, Int serial) { return Open("Encoder", 5, h, serial) ? 0 : 1; }
Int CPhidgetInterfaceKit_close(Handle h) { return Logged("InterfaceKit_close", h); }
Int CPhidgetInterfaceKit_read(Handle h) { return Logged("InterfaceKit_read", h); }
Int CPhidgetAccelerometer_read(Handle h) { return Logged("Accelerometer_read", h); }
Int CPhidgetTemperatureSensor_read(Handle h) { return Logged("TemperatureSensor_read", h); }
Int CPhidgetRFID_read(Handle h) { return Logged("RFID_read", h); }
Int CPhidgetInterfaceKit_getNumOutputs(Handle h, Int* n) { return Count(h, n, &TDevice::Outputs); }
Int CPhidgetInterfaceKit_getNumInputs(Handle h, Int* n) { return Count(h, n, &TDevice::Inputs); }
Int CPhidgetInterfaceKit_getNumSensors(Handle h, Int* n) { return Count(h, n, &TDevice::Sensors); }
Int CPhidgetInterfaceKit_getInputState(Handle h, Int k, Int* state) { return Entry(h, k, state, &TDevice::States); }
Int CPhidgetInterfaceKit_setOutputState(Handle h, Int k, Int on) {
  Log("setOutputState %d %d %d\n", Index(h), k, on);
  return 0;
}
Int CPhidgetInterfaceKit_getSensorRawValue(Handle h, Int k, Int* out) { return Entry(h, k, out, &TDevice::Values); }
Int CPhidgetAccelerometer_getAcceleration(Handle h, Int k, double* out) { return Entry(h, k, out, &TDevice::Values); }
Int CPhidgetTemperatureSensor_getTemperature(Handle h, Int k, double* out) {
  return Entry(h, k, out, &TDevice::Values);
}
Int CPhidgetServo_getMotorPosition(Handle h, Int k, double* out) { return Entry(h, k, out, &TDevice::Values); }
Int CPhidgetEncoder_getEncoderPosition(Handle h, Int k, Int* out) { return Entry(h, k, out, &TDevice::Values); }
Int CPhidgetServo_setMotorPosition(Handle h, Int k, double position) {
  Log("setMotorPosition %d %d %g\n", Index(h), k, position);
  return 0;
}
}
