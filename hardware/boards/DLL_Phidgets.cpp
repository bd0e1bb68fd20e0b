#include "hardware/boards/DLL_Phidgets.h"

namespace phidgets {

TVendorBinding& Binding() {
  static TVendorBinding b(TVendorLibraryOptions("phidget20.dll"), {"CPhidget_getDeviceType",
                                                                   "CPhidget_getDeviceVersion",
                                                                   "CPhidget_getSerialNumber",
                                                                   "CPhidgetInterfaceKit_read",
                                                                   "CPhidgetInterfaceKit_open",
                                                                   "CPhidgetInterfaceKit_close",
                                                                   "CPhidgetInterfaceKit_getInputState",
                                                                   "CPhidgetInterfaceKit_getOutputState",
                                                                   "CPhidgetInterfaceKit_setOutputState",
                                                                   "CPhidgetInterfaceKit_getNumOutputs",
                                                                   "CPhidgetInterfaceKit_getNumInputs",
                                                                   "CPhidgetInterfaceKit_getNumSensors",
                                                                   "CPhidgetInterfaceKit_getSensorValue",
                                                                   "CPhidgetInterfaceKit_getSensorRawValue",
                                                                   "CPhidgetInterfaceKit_getSensorNormalizeMinimum",
                                                                   "CPhidgetInterfaceKit_setSensorNormalizeMinimum",
                                                                   "CPhidgetInterfaceKit_getSensorNormalizeMaximum",
                                                                   "CPhidgetInterfaceKit_setSensorNormalizeMaximum",
                                                                   "CPhidgetInterfaceKit_getSensorChangeTrigger",
                                                                   "CPhidgetInterfaceKit_setSensorChangeTrigger",
                                                                   "CPhidgetInterfaceKit_set_OnSensorChange_Handler",
                                                                   "CPhidgetInterfaceKit_set_OnInputChange_Handler",
                                                                   "CPhidgetTemperatureSensor_open",
                                                                   "CPhidgetTemperatureSensor_read",
                                                                   "CPhidgetTemperatureSensor_getNumTemperatureInputs",
                                                                   "CPhidgetTemperatureSensor_getTemperature",
                                                                   "CPhidgetAccelerometer_open",
                                                                   "CPhidgetAccelerometer_read",
                                                                   "CPhidgetAccelerometer_getNumAxis",
                                                                   "CPhidgetAccelerometer_getAcceleration",
                                                                   "CPhidgetRFID_open",
                                                                   "CPhidgetRFID_read",
                                                                   "CPhidgetRFID_getLastTag",
                                                                   "CPhidgetRFID_setOutputState",
                                                                   "CPhidgetEncoder_open",
                                                                   "CPhidgetEncoder_read",
                                                                   "CPhidgetEncoder_getEncoderPosition",
                                                                   "CPhidgetEncoder_setEncoderPosition",
                                                                   "CPhidgetServo_open",
                                                                   "CPhidgetServo_getMotorPosition",
                                                                   "CPhidgetServo_setMotorPosition"});
  return b;
}

const TVendorEntry<decltype(::CPhidgetInterfaceKit_open)> InterfaceKitOpen(Binding(), "CPhidgetInterfaceKit_open");
const TVendorEntry<decltype(::CPhidgetInterfaceKit_read)> InterfaceKitRead(Binding(), "CPhidgetInterfaceKit_read");
const TVendorEntry<decltype(::CPhidgetInterfaceKit_close)> InterfaceKitClose(Binding(), "CPhidgetInterfaceKit_close");
const TVendorEntry<decltype(::CPhidgetInterfaceKit_getInputState)> GetInputState(Binding(),
                                                                                 "CPhidgetInterfaceKit_getInputState");
const TVendorEntry<decltype(::CPhidgetInterfaceKit_setOutputState)> SetOutputState(
    Binding(), "CPhidgetInterfaceKit_setOutputState");
const TVendorEntry<decltype(::CPhidgetInterfaceKit_getNumOutputs)> GetNumOutputs(Binding(),
                                                                                 "CPhidgetInterfaceKit_getNumOutputs");
const TVendorEntry<decltype(::CPhidgetInterfaceKit_getNumInputs)> GetNumInputs(Binding(),
                                                                               "CPhidgetInterfaceKit_getNumInputs");
const TVendorEntry<decltype(::CPhidgetInterfaceKit_getNumSensors)> GetNumSensors(Binding(),
                                                                                 "CPhidgetInterfaceKit_getNumSensors");
const TVendorEntry<decltype(::CPhidgetInterfaceKit_getSensorRawValue)> GetSensorRawValue(
    Binding(), "CPhidgetInterfaceKit_getSensorRawValue");
const TVendorEntry<decltype(::CPhidgetTemperatureSensor_open)> TemperatureOpen(Binding(),
                                                                               "CPhidgetTemperatureSensor_open");
const TVendorEntry<decltype(::CPhidgetTemperatureSensor_read)> TemperatureRead(Binding(),
                                                                               "CPhidgetTemperatureSensor_read");
const TVendorEntry<decltype(::CPhidgetTemperatureSensor_getTemperature)> GetTemperature(
    Binding(), "CPhidgetTemperatureSensor_getTemperature");
const TVendorEntry<decltype(::CPhidgetAccelerometer_open)> AccelerometerOpen(Binding(), "CPhidgetAccelerometer_open");
const TVendorEntry<decltype(::CPhidgetAccelerometer_read)> AccelerometerRead(Binding(), "CPhidgetAccelerometer_read");
const TVendorEntry<decltype(::CPhidgetAccelerometer_getAcceleration)> GetAcceleration(
    Binding(), "CPhidgetAccelerometer_getAcceleration");
const TVendorEntry<decltype(::CPhidgetRFID_open)> RFIDOpen(Binding(), "CPhidgetRFID_open");
const TVendorEntry<decltype(::CPhidgetRFID_read)> RFIDRead(Binding(), "CPhidgetRFID_read");
const TVendorEntry<decltype(::CPhidgetEncoder_open)> EncoderOpen(Binding(), "CPhidgetEncoder_open");
const TVendorEntry<decltype(::CPhidgetEncoder_getEncoderPosition)> GetEncoderPosition(
    Binding(), "CPhidgetEncoder_getEncoderPosition");
const TVendorEntry<decltype(::CPhidgetServo_open)> ServoOpen(Binding(), "CPhidgetServo_open");
const TVendorEntry<decltype(::CPhidgetServo_getMotorPosition)> GetMotorPosition(Binding(),
                                                                                "CPhidgetServo_getMotorPosition");
const TVendorEntry<decltype(::CPhidgetServo_setMotorPosition)> SetMotorPosition(Binding(),
                                                                                "CPhidgetServo_setMotorPosition");

}  // namespace phidgets

bool LoadPhidgetLibrary() { return phidgets::Binding().Load(); }
