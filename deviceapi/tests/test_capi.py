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
FIRST_FAILURE = None
MID, PEN, CORE = "b1-p0-p2", "b1-p0-p1-p3", "b2-p0-p1-p3"
ALL = 0xA7D10000
AI0, AI1, AI2, CNT, TRG = 0xA7D11100, 0xA7D11101, 0xA7D11102, 0xA7D11500, 0xA7D11600
NAME_IDS = {0xA7D11000: "DP-0", 0xA7D11200: "AI-0/AI-1", 0xA7D11800: "Indicator"}


def as_int(value):
    """A 32-bit pattern as the signed int the C interface passes."""
    return ctypes.c_int(value & 0xFFFFFFFF).value


def ok(test, code):
    test.assertEqual(code, 0, API.message(code) if code else "")


class T1Frame(unittest.TestCase):
    def test_1_first_failure_is_number_one(self):
        code, length, message, after = FIRST_FAILURE
        self.assertEqual(code & 0xFFFFFFFF, 0x80000001)
        self.assertEqual(length, len("Invalid pointer for parameter <count>."))
        self.assertEqual(message, "Invalid pointer for parameter <count>.")
        self.assertEqual(after, 0)

    def test_2_runs_on_the_libusb_stand_in(self):
        usb = ctypes.CDLL("libusb-1.0.so.0")
        self.assertEqual(usb.quilosim_usb_standin(), 1)
        with open("/proc/self/maps") as maps:
            paths = {line.split()[-1] for line in maps if "libusb-1.0" in line}
        self.assertEqual(len(paths), 1, paths)
        self.assertIn("usb-standin", paths.pop())

    def test_3_version_is_1_4_with_zero_fill(self):
        buffer = ctypes.create_string_buffer(b"\xAA" * TEXT, TEXT)
        self.assertEqual(API.GetApiVersion(buffer), 0)
        self.assertEqual(buffer.raw, b"1.4" + b"\0" * (TEXT - 3))

    def test_4_close_of_unknown_handle_succeeds(self):
        self.assertEqual(API.Close(12345), 0)

    def test_5_unknown_code_reads_empty_and_writes_nothing(self):
        self.assertEqual(API.GetErrorLength(0), 0)
        self.assertEqual(API.GetErrorLength(0x7654321), 0)
        buffer = ctypes.create_string_buffer(b"#" * 8, 8)
        API.GetError(0x7654321, buffer)
        self.assertEqual(buffer.raw, b"#" * 8)


class T2Devices(unittest.TestCase):
    def enumerate(self, device_class=ALL):
        count = ctypes.c_int(-1)
        ok(self, API.BeginEnumerate(ctypes.byref(count), as_int(device_class)))
        return count.value

    def open(self, ident):
        handle = ctypes.c_int(0)
        ok(self, API.Open(ident.encode(), ctypes.byref(handle)))
        return handle.value

    def test_1_enumeration(self):
        self.assertEqual(self.enumerate(0xA7D10011), 1)
        self.assertEqual(self.enumerate(), 3)
        ident = ctypes.create_string_buffer(TEXT)
        version = ctypes.create_string_buffer(TEXT)
        kind = ctypes.c_int(0)
        ok(self, API.GetIdentifier(0, ident, ctypes.byref(kind), version))
        self.assertEqual(ident.raw, MID.encode() + b"\0" * (TEXT - len(MID)))
        self.assertEqual(kind.value & 0xFFFFFFFF, 0xA7D10010)
        self.assertEqual(version.value, b"1.2")
        code = API.GetIdentifier(3, ident, ctypes.byref(kind), version)
        self.assertEqual(category(code), RUNTIME_ERROR)
        self.assertEqual(API.message(code), "Invalid enumeration index")

    def test_2_handles_count_up(self):
        self.enumerate()
        first = self.open(MID)
        self.assertEqual(first, 0x4A2D1000)
        self.assertEqual(API.Close(first), 0)
        second = self.open(MID)
        self.assertEqual(second, 0x4A2D1001)
        handle = ctypes.c_int(0)
        code = API.Open(MID.encode(), ctypes.byref(handle))
        self.assertEqual(category(code), LOGIC_ERROR)
        self.assertEqual(API.message(code), "Device already opened.")
        self.assertEqual(API.Close(second), 0)

    def test_3_unsupported_firmware(self):
        self.enumerate()
        handle = ctypes.c_int(0)
        code = API.Open(CORE.encode(), ctypes.byref(handle))
        self.assertEqual(category(code), RUNTIME_ERROR)
        self.assertEqual(API.message(code), "The firmware of this device is not supported.")

    def test_4_pointer_checked_before_handle(self):
        code = API.GetDeviceParameter(777, 0, None)
        self.assertEqual(category(code), INVALID_ARGUMENT)
        self.assertEqual(API.message(code), "Invalid pointer for parameter <value>.")
        value = ctypes.c_int(0)
        code = API.GetDeviceParameter(777, 0, ctypes.byref(value))
        self.assertEqual(API.message(code), "Invalid handle for object.")

    def test_5_quilomid_answers(self):
        self.enumerate()
        handle = self.open(MID)
        try:
            enable = ctypes.c_int(5)
            ok(self, API.GetTriggerEnable(handle, 99, ctypes.byref(enable)))
            self.assertEqual(enable.value, 1)
            code = API.SetTriggerEnable(handle, as_int(TRG), 1)
            self.assertEqual(category(code), LOGIC_ERROR)
            self.assertEqual(API.message(code), "Not supported.")

            counter = (ctypes.c_ubyte * 16)(*([0xEE] * 16))
            ok(self, API.ReadCounter(handle, as_int(CNT), ctypes.byref(counter)))
            self.assertEqual(bytes(counter[8:]), b"\xEE" * 8)

            serial = ctypes.create_string_buffer(b"x" * TEXT, TEXT)
            ok(self, API.GetSerialNumber(handle, serial))
            self.assertEqual(serial.value, b"QuiloMid@<UNCONFIGURED>")
            self.assertEqual(serial.raw[len(serial.value):], b"\0" * (TEXT - len(serial.value)))
            for ident, name in NAME_IDS.items():
                buffer = ctypes.create_string_buffer(b"x" * TEXT, TEXT)
                ok(self, API.GetPeripheralName(handle, as_int(ident), buffer))
                self.assertEqual(buffer.raw, name.encode() + b"\0" * (TEXT - len(name)))
        finally:
            API.Close(handle)

    def test_6_buffers_sized_by_the_transfer_limit(self):
        self.enumerate()
        handle = self.open(MID)
        try:
            samples = ctypes.c_int(0)
            ok(self, API.GetDeviceParameter(handle, 6, ctypes.byref(samples)))
            self.assertEqual(samples.value, 2048)
            ios = (ctypes.c_int * 3)(as_int(AI0), as_int(AI1), as_int(AI2))
            ok(self, API.SetupInputFrame(handle, ios, 3))
            frames = samples.value // 3
            floats = (ctypes.c_float * (21 * frames))()
            ints = (ctypes.c_int * (5 * frames))()
            rate = ctypes.c_float(0)
            ok(self, API.StartDataAcquisition(handle, 0, 1000.0, 20, ctypes.byref(rate)))
            self.assertEqual(rate.value, 1000.0)
            ok(self, API.ReadBlocking(handle, floats, ints, 20))
            self.assertEqual(list(floats[:3]), [0.0, 0.0, 0.0])
            transferred = ctypes.c_int(-1)
            ok(self, API.ReadNonBlocking(handle, floats, ints, ctypes.byref(transferred)))
            self.assertGreaterEqual(transferred.value, 0)
            self.assertLessEqual(transferred.value, frames)
            ok(self, API.StopDataAcquisition(handle))
            value = ctypes.c_float(1)
            ok(self, API.ReadAnalogInput(handle, as_int(AI0), ctypes.byref(value)))
            self.assertEqual(value.value, 0.0)
        finally:
            API.Close(handle)

    def test_7_network_enumeration_is_empty(self):
        count = ctypes.c_int(-1)
        ok(self, API.BeginEnumerateNetwork(1, 2, ctypes.byref(count), 3))
        self.assertEqual(count.value, 0)


def main():
    global API
    if not LIB_PATH:
        print("usage: test_capi.py <libquilomsr-1.4-x86.so>")
        return 2
    global FIRST_FAILURE
    API = Api(LIB_PATH)
    # Before anything else fails in this process.
    code = API.BeginEnumerate(None, 0)
    length = API.GetErrorLength(code)
    message = API.message(code)
    FIRST_FAILURE = (code, length, message, API.GetErrorLength(code))
    program = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
