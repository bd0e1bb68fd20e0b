/*
 * quilomsr-1.4-x86: C interface to the Quilo USB measurement devices
 * (QuiloMid, QuiloPen, QuiloCore).
 *
 * Every function but QuiloMsrGetErrorLength and QuiloMsrGetError returns a
 * result code: 0 on success, otherwise a category in the top four bits OR-ed
 * with a running number. The message of a failure is fetched once:
 *
 *     int len = QuiloMsrGetErrorLength(code);
 *     char* text = calloc(len + 1, 1);
 *     QuiloMsrGetError(code, text);      // the message is erased afterwards
 *
 * Text results are written into caller buffers of QUILOMSR_TEXT_SIZE bytes.
 * Frame buffers hold a fixed number of floats and ints per frame and model
 * (QuiloMid 21/5 in, 2/3 out; QuiloCore 9/3 in, 1/2 out; QuiloPen 6/3 in,
 * 0/1 out). A buffer for QuiloMsrReadNonBlocking must hold as many frames as
 * one transfer can bring: device parameter 6 (16-bit samples) divided by the
 * number of samples per frame.
 */
#ifndef QUILOMSR_H
#define QUILOMSR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QUILOMSR_BUILDING_LIBRARY)
#define QUILOMSR_API __attribute__((visibility("default")))
#else
#define QUILOMSR_API
#endif

#define QUILOMSR_TEXT_SIZE 1024

/* Result code categories (top four bits of a failing result). */
#define QUILOMSR_INVALID_ARGUMENT ((int)0x80000000u)
#define QUILOMSR_OUT_OF_RANGE ((int)0x40000000u)
#define QUILOMSR_LOGIC_ERROR ((int)0x20000000u)
#define QUILOMSR_RUNTIME_ERROR ((int)0x10000000u)

/* Device classes for QuiloMsrBeginEnumerate and model types of its entries. */
#define QUILOMSR_DEVICE_CLASS_ALL ((int)0xA7D10000u)
#define QUILOMSR_DEVICE_CLASS_USB ((int)0xA7D10001u)
#define QUILOMSR_DEVICE_TYPE_QUILOMID ((int)0xA7D10010u)
#define QUILOMSR_DEVICE_TYPE_QUILOPEN ((int)0xA7D10011u)
#define QUILOMSR_DEVICE_TYPE_QUILOCORE ((int)0xA7D10012u)

/* Peripheral identifiers: add the number of the peripheral to the base. */
#define QUILOMSR_DIGITAL_PORT ((int)0xA7D11000u)
#define QUILOMSR_ANALOG_INPUT ((int)0xA7D11100u)
#define QUILOMSR_DIFFERENTIAL_INPUT ((int)0xA7D11200u)
#define QUILOMSR_ANALOG_OUTPUT ((int)0xA7D11300u)
#define QUILOMSR_RANGE ((int)0xA7D11400u)
#define QUILOMSR_RANGE_END ((int)0xA7D114FFu)
#define QUILOMSR_COUNTER ((int)0xA7D11500u)
#define QUILOMSR_TRIGGER ((int)0xA7D11600u)
#define QUILOMSR_CURRENT_SOURCE ((int)0xA7D11700u)
#define QUILOMSR_LED ((int)0xA7D11800u)
#define QUILOMSR_TRIGGER_CONFIG ((int)0xA7D11900u)
#define QUILOMSR_COUNTER_CONFIG ((int)0xA7D11A00u)

/* Version, errors, open and close */
QUILOMSR_API int QuiloMsrGetApiVersion(char* version);
QUILOMSR_API int QuiloMsrGetErrorLength(int errorCode);
QUILOMSR_API void QuiloMsrGetError(int errorCode, char* buffer);
QUILOMSR_API int QuiloMsrOpen(const char* ident, int* handle);
QUILOMSR_API int QuiloMsrClose(int handle);

/* Enumeration */
QUILOMSR_API int QuiloMsrBeginEnumerate(int* count, int deviceClass);
QUILOMSR_API int QuiloMsrBeginEnumerateNetwork(int networkParamA, int networkParamB, int* count,
                                               int networkParamC);
QUILOMSR_API int QuiloMsrGetIdentifier(int index, char* ident, int* type, char* version);

/* Device control */
QUILOMSR_API int QuiloMsrResetDevice(int handle);
QUILOMSR_API int QuiloMsrResetPeripherals(int handle, int mask);
QUILOMSR_API int QuiloMsrSetLed(int handle, int ledId, int enable);

/* Identity and parameters */
QUILOMSR_API int QuiloMsrGetDeviceParameter(int handle, int parameterId, int* value);
QUILOMSR_API int QuiloMsrGetSerialNumber(int handle, char* buffer);
QUILOMSR_API int QuiloMsrGetPeripheralName(int handle, int peripheralId, char* name);
QUILOMSR_API int QuiloMsrGetTemperature(int handle, float* temperature);
QUILOMSR_API int QuiloMsrGetReferenceCurrent(int handle, int id, float* current);

/* Analog inputs and ranges */
QUILOMSR_API int QuiloMsrEnumerateRanges(int handle, int inputId, int index, int* rangeId);
QUILOMSR_API int QuiloMsrGetRangeMinMax(int handle, int inputId, int rangeId, float* minValue,
                                        float* maxValue);
QUILOMSR_API int QuiloMsrGetDefaultAnalogInputInterChannelDelay(int handle, int inputId, int rangeId,
                                                                int* defaultInterChannelDelay);
QUILOMSR_API int QuiloMsrGetMinAnalogInputInterChannelDelay(int handle, int inputId,
                                                            int* minInterChannelDelay);
QUILOMSR_API int QuiloMsrSetAnalogInputParameters(int handle, int inputId, int rangeId,
                                                  int interChannelDelay,
                                                  int* correctedInterChannelDelay);
QUILOMSR_API int QuiloMsrGetAnalogInputParameters(int handle, int inputId, int* rangeId,
                                                  int* interChannelDelay);
QUILOMSR_API int QuiloMsrReadAnalogInput(int handle, int inputId, float* value);

/* Analog outputs */
QUILOMSR_API int QuiloMsrWriteAnalogOutput(int handle, int outputId, float value);

/* Digital ports */
QUILOMSR_API int QuiloMsrGetDigitalPortIoCount(int handle, int portId, int* ioCount);
QUILOMSR_API int QuiloMsrGetDigitalPortIoName(int handle, int portId, int ioIndex, char* name);
QUILOMSR_API int QuiloMsrSetDigitalPortOutputEnableMask(int handle, int portId, int mask);
QUILOMSR_API int QuiloMsrReadDigitalPort(int handle, int portId, int* value);
QUILOMSR_API int QuiloMsrWriteDigitalPort(int handle, int portId, int value);

/* Counters */
QUILOMSR_API int QuiloMsrResetCounter(int handle, int counterId);
QUILOMSR_API int QuiloMsrSetCounterEnable(int handle, int counterId, int enable);
QUILOMSR_API int QuiloMsrGetCounterEnable(int handle, int counterId, int* enable);
QUILOMSR_API int QuiloMsrSetCounterConfig(int handle, int counterId, int counterConfigId);
QUILOMSR_API int QuiloMsrGetCounterConfig(int handle, int counterId, int* counterConfigId);
QUILOMSR_API int QuiloMsrReadCounter(int handle, int counterId, int64_t* counter);

/* Triggers */
QUILOMSR_API int QuiloMsrSetTriggerEnable(int handle, int triggerId, int enable);
QUILOMSR_API int QuiloMsrGetTriggerEnable(int handle, int triggerId, int* enable);
QUILOMSR_API int QuiloMsrSetTriggerConfig(int handle, int triggerId, int triggerConfigId);
QUILOMSR_API int QuiloMsrGetTriggerConfig(int handle, int triggerId, int* triggerConfigId);

/* Frames and acquisition */
QUILOMSR_API int QuiloMsrSetupInputFrame(int handle, const int* ios, int count);
QUILOMSR_API int QuiloMsrSetupOutputFrame(int handle, const int* ios, int count);
QUILOMSR_API int QuiloMsrReadFrame(int handle, float* vbuffer, int* buffer);
QUILOMSR_API int QuiloMsrWriteFrame(int handle, const float* vbuffer, const int* buffer);
QUILOMSR_API int QuiloMsrCalculateMaxBufferedInputFrames(int handle, int* frameCount);
QUILOMSR_API int QuiloMsrStartDataAcquisition(int handle, int external, float frameRate,
                                              int frameCount, float* correctedFrameRate);
QUILOMSR_API int QuiloMsrStopDataAcquisition(int handle);
QUILOMSR_API int QuiloMsrReadBlocking(int handle, float* vbuffer, int* buffer, int frameCount);
QUILOMSR_API int QuiloMsrReadNonBlocking(int handle, float* vbuffer, int* buffer, int* transferred);
QUILOMSR_API int QuiloMsrWriteBlocking(int handle, const float* vbuffer, const int* buffer,
                                       int frameCount);
QUILOMSR_API int QuiloMsrWriteNonBlocking(int handle, const float* vbuffer, const int* buffer,
                                          int frameCount, int* transferred);

/* Raw register and block access (device addresses, incrementing blocks) */
QUILOMSR_API int __QuiloMsrReadRegister(int handle, int address, int* value);
QUILOMSR_API int __QuiloMsrWriteRegister(int handle, int address, int value);
QUILOMSR_API int __QuiloMsrReadBlock(int handle, int address, unsigned char* buffer, int size);
QUILOMSR_API int __QuiloMsrWriteBlock(int handle, int address, const unsigned char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
