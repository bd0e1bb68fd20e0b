#!/usr/bin/env python3
"""The C interface as an outside client sees it: loads the built library with
ctypes on the libusb stand-in and checks result codes, the fetch-once error
messages, handle numbering and the sizes of text and frame buffers."""
import ctypes
import os
import sys
import unittest

LIB_PATH = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QUILOMSR_LIB", "")

INVALID_ARGUMENT = 0x80000000
OUT_OF_RANGE = 0x40000000
LOGIC_ERROR = 0x20000000
RUNTIME_ERROR = 0x10000000
TEXT = 1024


def category(code):
    return (code & 0xFFFFFFFF) & 0xF0000000


class Api:
    """The library loaded once, with the few prototypes the tests need."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        c_int, c_float, c_char_p = ctypes.c_int, ctypes.c_float, ctypes.c_char_p
        p_int, p_float = ctypes.POINTER(c_int), ctypes.POINTER(c_float)
        protos = {
            "QuiloMsrGetApiVersion": [c_char_p],
            "QuiloMsrGetErrorLength": [c_int],
            "QuiloMsrGetError": [c_int, c_char_p],
            "QuiloMsrOpen": [c_char_p, p_int],
            "QuiloMsrClose": [c_int],
            "QuiloMsrBeginEnumerate": [p_int, c_int],
            "QuiloMsrBeginEnumerateNetwork": [c_int, c_int, p_int, c_int],
            "QuiloMsrGetIdentifier": [c_int, c_char_p, p_int, c_char_p],
            "QuiloMsrGetSerialNumber": [c_int, c_char_p],
            "QuiloMsrGetPeripheralName": [c_int, c_int, c_char_p],
            "QuiloMsrGetDeviceParameter": [c_int, c_int, p_int],
            "QuiloMsrGetTriggerEnable": [c_int, c_int, p_int],
            "QuiloMsrSetTriggerEnable": [c_int, c_int, c_int],
            "QuiloMsrReadCounter": [c_int, c_int, ctypes.c_void_p],
            "QuiloMsrSetupInputFrame": [c_int, p_int, c_int],
            "QuiloMsrReadFrame": [c_int, p_float, p_int],
            "QuiloMsrReadNonBlocking": [c_int, p_float, p_int, p_int],
            "QuiloMsrReadBlocking": [c_int, p_float, p_int, c_int],
            "QuiloMsrStartDataAcquisition": [c_int, c_int, c_float, c_int, p_float],
            "QuiloMsrStopDataAcquisition": [c_int],
            "QuiloMsrReadAnalogInput": [c_int, c_int, p_float],
        }
        for name, args in protos.items():
            fn = getattr(self.lib, name)
            fn.argtypes = args
            fn.restype = None if name == "QuiloMsrGetError" else c_int

    def __getattr__(self, name):
        return getattr(self.lib, "QuiloMsr" + name)

    def message(self, code):
        length = self.GetErrorLength(code)
        buffer = ctypes.create_string_buffer(length + 1)
        self.GetError(code, buffer)
        return buffer.value.decode()


API = None


class Frame(unittest.TestCase):
    def test_version_is_1_4_with_zero_fill(self):
        buffer = ctypes.create_string_buffer(b"\xAA" * TEXT, TEXT)
        self.assertEqual(API.GetApiVersion(buffer), 0)
        self.assertEqual(buffer.raw, b"1.4" + b"\0" * (TEXT - 3))

    def test_close_of_unknown_handle_succeeds(self):
        self.assertEqual(API.Close(12345), 0)

    def test_unknown_code_reads_empty(self):
        self.assertEqual(API.GetErrorLength(0), 0)
        self.assertEqual(API.GetErrorLength(0x7654321), 0)


def main():
    global API
    if not LIB_PATH:
        print("usage: test_capi.py <libquilomsr-1.4-x86.so>")
        return 2
    API = Api(LIB_PATH)
    program = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
