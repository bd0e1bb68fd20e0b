// The entry points of the Phidgets library as C declarations: the binding takes the
// type of each from here and the test fake defines them against the same
// lines, so a parameter that differs fails the fake's build instead of making
// every call through the binding a call of the wrong function type.
#pragma once

#include <cstdint>

namespace phidgets {

using Int = std::int32_t;
using Handle = void*;

}  // namespace phidgets

extern "C" {
phidgets::Int CPhidgetInterfaceKit_open(phidgets::Handle*, phidgets::Int, phidgets::Int);
phidgets::Int CPhidgetInterfaceKit_read(phidgets::Handle);
phidgets::Int CPhidgetInterfaceKit_close(phidgets::Handle);
phidgets::Int CPhidgetInterfaceKit_getInputState(phidgets::Handle, phidgets::Int, phidgets::Int*);
phidgets::Int CPhidgetInterfaceKit_setOutputState(phidgets::Handle, phidgets::Int, phidgets::Int);
phidgets::Int CPhidgetInterfaceKit_getNumOutputs(phidgets::Handle, phidgets::Int*);
phidgets::Int CPhidgetInterfaceKit_getNumInputs(phidgets::Handle, phidgets::Int*);
phidgets::Int CPhidgetInterfaceKit_getNumSensors(phidgets::Handle, phidgets::Int*);
phidgets::Int CPhidgetInterfaceKit_getSensorRawValue(phidgets::Handle, phidgets::Int, phidgets::Int*);
phidgets::Int CPhidgetTemperatureSensor_open(phidgets::Handle*, phidgets::Int, phidgets::Int);
phidgets::Int CPhidgetTemperatureSensor_read(phidgets::Handle);
phidgets::Int CPhidgetTemperatureSensor_getTemperature(phidgets::Handle, phidgets::Int, double*);
phidgets::Int CPhidgetAccelerometer_open(phidgets::Handle*, phidgets::Int, phidgets::Int);
phidgets::Int CPhidgetAccelerometer_read(phidgets::Handle);
phidgets::Int CPhidgetAccelerometer_getAcceleration(phidgets::Handle, phidgets::Int, double*);
phidgets::Int CPhidgetRFID_open(phidgets::Handle*, phidgets::Int, phidgets::Int);
phidgets::Int CPhidgetRFID_read(phidgets::Handle);
phidgets::Int CPhidgetEncoder_open(phidgets::Handle*, phidgets::Int, phidgets::Int);
phidgets::Int CPhidgetEncoder_getEncoderPosition(phidgets::Handle, phidgets::Int, phidgets::Int*);
phidgets::Int CPhidgetServo_open(phidgets::Handle*, phidgets::Int, phidgets::Int);
phidgets::Int CPhidgetServo_getMotorPosition(phidgets::Handle, phidgets::Int, double*);
phidgets::Int CPhidgetServo_setMotorPosition(phidgets::Handle, phidgets::Int, double);
}
