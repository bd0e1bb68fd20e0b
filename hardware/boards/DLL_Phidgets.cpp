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

const TOpen InterfaceKitOpen(Binding(), "CPhidgetInterfaceKit_open");
const TRead InterfaceKitRead(Binding(), "CPhidgetInterfaceKit_read");
const TRead InterfaceKitClose(Binding(), "CPhidgetInterfaceKit_close");
const TGetInt GetInputState(Binding(), "CPhidgetInterfaceKit_getInputState");
const TVendorEntry<Int(Handle, Int, Int)> SetOutputState(Binding(), "CPhidgetInterfaceKit_setOutputState");
const TCount GetNumOutputs(Binding(), "CPhidgetInterfaceKit_getNumOutputs");
const TCount GetNumInputs(Binding(), "CPhidgetInterfaceKit_getNumInputs");
const TCount GetNumSensors(Binding(), "CPhidgetInterfaceKit_getNumSensors");
const TGetInt GetSensorRawValue(Binding(), "CPhidgetInterfaceKit_getSensorRawValue");
const TOpen TemperatureOpen(Binding(), "CPhidgetTemperatureSensor_open");
const TRead TemperatureRead(Binding(), "CPhidgetTemperatureSensor_read");
const TGetDouble GetTemperature(Binding(), "CPhidgetTemperatureSensor_getTemperature");
const TOpen AccelerometerOpen(Binding(), "CPhidgetAccelerometer_open");
const TRead AccelerometerRead(Binding(), "CPhidgetAccelerometer_read");
const TGetDouble GetAcceleration(Binding(), "CPhidgetAccelerometer_getAcceleration");
const TOpen RFIDOpen(Binding(), "CPhidgetRFID_open");
const TRead RFIDRead(Binding(), "CPhidgetRFID_read");
const TOpen EncoderOpen(Binding(), "CPhidgetEncoder_open");
const TGetInt GetEncoderPosition(Binding(), "CPhidgetEncoder_getEncoderPosition");
const TOpen ServoOpen(Binding(), "CPhidgetServo_open");
const TGetDouble GetMotorPosition(Binding(), "CPhidgetServo_getMotorPosition");
const TVendorEntry<Int(Handle, Int, double)> SetMotorPosition(Binding(), "CPhidgetServo_setMotorPosition");

}  // namespace phidgets

bool LoadPhidgetLibrary() { return phidgets::Binding().Load(); }
