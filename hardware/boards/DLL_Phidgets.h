// The Phidgets library (phidget20.dll): one handle per opened device, opened
// by kind with a serial number (-1: any device); the counts and values are
// answered through out-parameters, every call answering 0 on success.
#pragma once

#include "hardware/boards/PhidgetsExports.h"
#include "hardware/boards/VendorLibrary.h"

namespace phidgets {

TVendorBinding& Binding();

// open(&handle, 0, serial) of each kind, and the read of the kinds that have one:
// the drivers keep them in one table.
using TOpen = TVendorEntry<decltype(::CPhidgetInterfaceKit_open)>;
using TRead = TVendorEntry<decltype(::CPhidgetInterfaceKit_read)>;

extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_open)> InterfaceKitOpen;
extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_read)> InterfaceKitRead;
extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_close)> InterfaceKitClose;
extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_getInputState)> GetInputState;
extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_setOutputState)> SetOutputState;
extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_getNumOutputs)> GetNumOutputs;
extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_getNumInputs)> GetNumInputs;
extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_getNumSensors)> GetNumSensors;
extern const TVendorEntry<decltype(::CPhidgetInterfaceKit_getSensorRawValue)> GetSensorRawValue;
extern const TVendorEntry<decltype(::CPhidgetTemperatureSensor_open)> TemperatureOpen;
extern const TVendorEntry<decltype(::CPhidgetTemperatureSensor_read)> TemperatureRead;
extern const TVendorEntry<decltype(::CPhidgetTemperatureSensor_getTemperature)> GetTemperature;
extern const TVendorEntry<decltype(::CPhidgetAccelerometer_open)> AccelerometerOpen;
extern const TVendorEntry<decltype(::CPhidgetAccelerometer_read)> AccelerometerRead;
extern const TVendorEntry<decltype(::CPhidgetAccelerometer_getAcceleration)> GetAcceleration;
extern const TVendorEntry<decltype(::CPhidgetRFID_open)> RFIDOpen;
extern const TVendorEntry<decltype(::CPhidgetRFID_read)> RFIDRead;
extern const TVendorEntry<decltype(::CPhidgetEncoder_open)> EncoderOpen;
extern const TVendorEntry<decltype(::CPhidgetEncoder_getEncoderPosition)> GetEncoderPosition;
extern const TVendorEntry<decltype(::CPhidgetServo_open)> ServoOpen;
extern const TVendorEntry<decltype(::CPhidgetServo_getMotorPosition)> GetMotorPosition;
extern const TVendorEntry<decltype(::CPhidgetServo_setMotorPosition)> SetMotorPosition;

}  // namespace phidgets

bool LoadPhidgetLibrary();
