// The Phidgets library (phidget20.dll): one handle per opened device, opened
// by kind with a serial number (-1: any device); the counts and values are
// answered through out-parameters, every call answering 0 on success.
#pragma once

#include <cstdint>

#include "hardware/boards/VendorLibrary.h"

namespace phidgets {

using Int = std::int32_t;
using Handle = void*;

TVendorBinding& Binding();

// open(&handle, 0, serial) of each kind.
using TOpen = TVendorEntry<Int(Handle*, Int, Int)>;
using TRead = TVendorEntry<Int(Handle)>;
using TGetInt = TVendorEntry<Int(Handle, Int, Int*)>;
using TGetDouble = TVendorEntry<Int(Handle, Int, double*)>;
using TCount = TVendorEntry<Int(Handle, Int*)>;

extern const TOpen InterfaceKitOpen;
extern const TRead InterfaceKitRead;
extern const TRead InterfaceKitClose;
extern const TGetInt GetInputState;
extern const TVendorEntry<Int(Handle, Int, Int)> SetOutputState;
extern const TCount GetNumOutputs;
extern const TCount GetNumInputs;
extern const TCount GetNumSensors;
extern const TGetInt GetSensorRawValue;
extern const TOpen TemperatureOpen;
extern const TRead TemperatureRead;
extern const TGetDouble GetTemperature;
extern const TOpen AccelerometerOpen;
extern const TRead AccelerometerRead;
extern const TGetDouble GetAcceleration;
extern const TOpen RFIDOpen;
extern const TRead RFIDRead;
extern const TOpen EncoderOpen;
extern const TGetInt GetEncoderPosition;
extern const TOpen ServoOpen;
extern const TGetDouble GetMotorPosition;
extern const TVendorEntry<Int(Handle, Int, double)> SetMotorPosition;

}  // namespace phidgets

bool LoadPhidgetLibrary();
