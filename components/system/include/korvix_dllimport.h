/*
 * korvix_dllimport.h: the contract between the DLL-import component and a user
 * library it loads. Export any of the entry points below as plain C symbols
 * (a leading "_" is accepted too); the component calls those it finds.
 *
 * Arrays belong to the host and hold KORVIX_DLL_VALUES elements:
 *   inputs   input i of the component (an open input arrives as 5.0)
 *   outputs  output i; output 0 is drawn at the top of the right-hand side
 *   user     values kept for the library between calls and stored with the
 *            project; user[100] holds the component's number in every call
 *   strings  KORVIX_DLL_VALUES pointers to buffers of KORVIX_DLL_TEXT_SIZE
 *            bytes: the text of input i in, the text of output i out
 *            (at most 1000 bytes and a terminating zero)
 *
 * Two sets: the plain set passes 80-bit x87 extended values, 10 bytes each and
 * packed (KorvixExt80, not long double, which is 16 bytes on x86-64); the C set
 * passes doubles. Every function of both sets is an ordinary C function here.
 * Within one phase every bound function is called, plain set first.
 *
 * Counts are taken from the low byte of the result and limited to 101. Name
 * functions fill a buffer of KORVIX_DLL_NAME_SIZE bytes: InputName/OutputName
 * with a length byte and up to 255 characters, GetInputName/GetOutputName with
 * a zero-terminated text; the first 10 characters become the pin name.
 *
 * An exception that escapes a call disables the library for the component
 * until it is bound again.
 */
#ifndef KORVIX_DLLIMPORT_H
#define KORVIX_DLLIMPORT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KORVIX_DLL_VALUES 101
#define KORVIX_DLL_TEXT_SIZE 1001
#define KORVIX_DLL_NAME_SIZE 256

/* One x87 extended value: 64-bit mantissa with explicit integer bit, then sign
   and 15-bit exponent, little-endian. */
typedef struct Ext80 {
  uint8_t b[10];
} Ext80;

/* The plain set (extended values). */
typedef void (*KorvixInitValues)(Ext80* outputs, Ext80* user);
typedef void (*KorvixInputName)(int index, unsigned char* lengthPrefixedName);
typedef void (*KorvixOutputName)(int index, unsigned char* lengthPrefixedName);
typedef int (*KorvixConfigure)(Ext80* user); /* result ignored */
typedef void (*KorvixSimStart)(Ext80* inputs, Ext80* outputs, Ext80* user);
typedef void (*KorvixSimStop)(Ext80* inputs, Ext80* outputs, Ext80* user);
typedef void (*KorvixCalculate)(Ext80* inputs, Ext80* outputs, Ext80* user);
typedef void (*KorvixCalculateEx)(Ext80* inputs, Ext80* outputs, Ext80* user, char** strings);
typedef int (*KorvixNumInputsEx)(Ext80* user);
typedef int (*KorvixNumOutputsEx)(Ext80* user);
typedef int (*KorvixNumInputs)(void);
typedef int (*KorvixNumOutputs)(void);

/* The C set (double values). */
typedef void (*KorvixCInitValues)(double* outputs, double* user);
typedef void (*KorvixGetInputName)(int index, char* name);
typedef void (*KorvixGetOutputName)(int index, char* name);
typedef int (*KorvixCConfigure)(double* user); /* result ignored */
typedef void (*KorvixCSimStart)(double* inputs, double* outputs, double* user);
typedef void (*KorvixCSimStop)(double* inputs, double* outputs, double* user);
typedef void (*KorvixCCalculate)(double* inputs, double* outputs, double* user);
typedef void (*KorvixCCalculateEx)(double* inputs, double* outputs, double* user, char** strings);
typedef int (*KorvixCNumInputsEx)(double* user);
typedef int (*KorvixCNumOutputsEx)(double* user);

#ifdef __cplusplus
}
static_assert(sizeof(Ext80) == 10, "extended values are packed");
#endif

#endif
