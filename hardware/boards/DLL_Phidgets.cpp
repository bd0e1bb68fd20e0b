/*
 * Ties the functions of phidget20.dll to typed entries, grouped by device kind. One binding holds
 * the DLL name and the function names to look up, and every entry here refers to that binding, so
 * a single LoadPhidgetLibrary serves all kinds. A driver then opens a device through the open
 * entry of its kind, receives a handle, and passes that handle to the other entries of the same
 * kind.
 */
#include "hardware/boards/DLL_Phidgets.h"

namespace phidgets {

// The binding is a local static: it is built at the first call, and each later call returns the
// same object. The entries below and LoadPhidgetLibrary therefore share one load state, whichever
// of them comes first. The function name of each entry below also stands in this list; keep the
// two in step when adding an entry, with the exact spelling of the DLL's export.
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

// This entry and InterfaceKitRead supply the types TOpen and TRead in the header. The open and
// read entries of other kinds fit the drivers' common table only while their driver functions have
// the same signature.
const KORVIX_VENDOR_ENTRY(InterfaceKitOpen, Binding(), CPhidgetInterfaceKit_open);
const KORVIX_VENDOR_ENTRY(InterfaceKitRead, Binding(), CPhidgetInterfaceKit_read);
// The one close entry in this group of kinds; the others have an open entry without a matching
// close.
const KORVIX_VENDOR_ENTRY(InterfaceKitClose, Binding(), CPhidgetInterfaceKit_close);
// From here to GetSensorRawValue the entry names drop the kind, but the functions behind them
// belong to the interface kit and expect a handle opened through InterfaceKitOpen.
const KORVIX_VENDOR_ENTRY(GetInputState, Binding(), CPhidgetInterfaceKit_getInputState);
const KORVIX_VENDOR_ENTRY(SetOutputState, Binding(), CPhidgetInterfaceKit_setOutputState);
const KORVIX_VENDOR_ENTRY(GetNumOutputs, Binding(), CPhidgetInterfaceKit_getNumOutputs);
const KORVIX_VENDOR_ENTRY(GetNumInputs, Binding(), CPhidgetInterfaceKit_getNumInputs);
const KORVIX_VENDOR_ENTRY(GetNumSensors, Binding(), CPhidgetInterfaceKit_getNumSensors);
// Bound to the raw value function. The library also has CPhidgetInterfaceKit_getSensorValue, a
// separate function, so swapping the two would change what the drivers receive.
const KORVIX_VENDOR_ENTRY(GetSensorRawValue, Binding(), CPhidgetInterfaceKit_getSensorRawValue);
// Temperature sensors and accelerometers follow one pattern: an open, a read, and a getter for the
// measured value. The getter's name again leaves out the kind.
const KORVIX_VENDOR_ENTRY(TemperatureOpen, Binding(), CPhidgetTemperatureSensor_open);
const KORVIX_VENDOR_ENTRY(TemperatureRead, Binding(), CPhidgetTemperatureSensor_read);
const KORVIX_VENDOR_ENTRY(GetTemperature, Binding(), CPhidgetTemperatureSensor_getTemperature);
const KORVIX_VENDOR_ENTRY(AccelerometerOpen, Binding(), CPhidgetAccelerometer_open);
const KORVIX_VENDOR_ENTRY(AccelerometerRead, Binding(), CPhidgetAccelerometer_read);
const KORVIX_VENDOR_ENTRY(GetAcceleration, Binding(), CPhidgetAccelerometer_getAcceleration);
// RFID has just open and read entries, both of which can go into the table of kinds.
const KORVIX_VENDOR_ENTRY(RFIDOpen, Binding(), CPhidgetRFID_open);
const KORVIX_VENDOR_ENTRY(RFIDRead, Binding(), CPhidgetRFID_read);
// Encoders and servos have an open entry but no read entry here, so code that walks the kinds must
// allow for a kind without a read.
const KORVIX_VENDOR_ENTRY(EncoderOpen, Binding(), CPhidgetEncoder_open);
const KORVIX_VENDOR_ENTRY(GetEncoderPosition, Binding(), CPhidgetEncoder_getEncoderPosition);
const KORVIX_VENDOR_ENTRY(ServoOpen, Binding(), CPhidgetServo_open);
// Servo position has both a getter and a setter; the encoder position above has only a getter.
const KORVIX_VENDOR_ENTRY(GetMotorPosition, Binding(), CPhidgetServo_getMotorPosition);
const KORVIX_VENDOR_ENTRY(SetMotorPosition, Binding(), CPhidgetServo_setMotorPosition);

}  // namespace phidgets

// Loads the DLL for all kinds at once and passes on the binding's answer. There is no unload
// counterpart here, so a caller that stops one kind of device leaves the library in place for the
// others.
bool LoadPhidgetLibrary() { return phidgets::Binding().Load(); }
