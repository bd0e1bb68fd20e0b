#!/usr/bin/env python3
"""The plug-in's entry points as a host other than Korvix calls them: ctypes
arrays of 101 doubles, the settings block read back from the raw bytes of the
user values, on the libusb stand-in. With QUILOSIM naming a QuiloMid the
device runs; with QUILOSIM empty there is none and the test signals run."""
import ctypes
import os
import struct
import sys
import unittest

LIB_PATH = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QUILOMID_LIB", "")
WITH_DEVICE = os.environ.get("QUILOSIM", "") != ""
Values = ctypes.c_double * 101
MAGIC = 0xA7D1F3E6


class Plugin:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        p_double = ctypes.POINTER(ctypes.c_double)
        for name in ("CNumInputsEx", "CNumOutputsEx"):
            getattr(self.lib, name).argtypes = [p_double]
            getattr(self.lib, name).restype = ctypes.c_int
        for name in ("GetInputName", "GetOutputName"):
            getattr(self.lib, name).argtypes = [ctypes.c_int, ctypes.c_char_p]
            getattr(self.lib, name).restype = None
        for name in ("CSimStart", "CCalculate", "CSimStop"):
            getattr(self.lib, name).argtypes = [p_double, p_double, p_double]
            getattr(self.lib, name).restype = None

    def names(self, count_fn, name_fn, user):
        names = []
        for i in range(count_fn(user)):
            buffer = ctypes.create_string_buffer(256)
            name_fn(i, buffer)
            names.append(buffer.value.decode())
        return names

    def inputs(self, user):
        return self.names(self.lib.CNumInputsEx, self.lib.GetInputName, user)

    def outputs(self, user):
        return self.names(self.lib.CNumOutputsEx, self.lib.GetOutputName, user)

    def call(self, fn, host):
        getattr(self.lib, fn)(host.inputs, host.outputs, host.user)


class Host:
    """One component's arrays."""

    def __init__(self):
        self.inputs, self.outputs, self.user = Values(), Values(), Values()

    def raw(self):
        return bytes(self.user)

    def error(self):
        raw = self.raw()
        return raw[74], raw[75:203].split(b"\0")[0].decode()

    def key(self):
        return struct.unpack_from("<i", self.raw(), 70)[0]


class Entries(unittest.TestCase):
    plugin = Plugin(LIB_PATH)

    def test_pins_of_the_built_in_block(self):
        host = Host()
        self.assertEqual(self.plugin.inputs(host.user), ["AO-0", "AO-1"])
        outputs = self.plugin.outputs(host.user)
        self.assertEqual(len(outputs), 36)
        self.assertEqual(outputs[:3], ["ERROR", "TRG", "IO-0"])
        self.assertEqual(outputs[-1], "AI-13")
        # An index is taken by its low byte; beyond the list nothing is written.
        self.plugin.lib.CNumInputsEx(host.user)
        buffer = ctypes.create_string_buffer(b"untouched", 256)
        self.plugin.lib.GetInputName(258, buffer)
        self.assertEqual(buffer.value, b"untouched")

    @unittest.skipIf(WITH_DEVICE, "a device is attached")
    def test_without_a_device_the_test_signals_run(self):
        host = Host()
        self.plugin.call("CSimStart", host)
        self.assertEqual(struct.unpack_from("<I", host.raw(), 0)[0], MAGIC)
        self.assertEqual(host.error(), (1, "No device found."))
        self.plugin.call("CCalculate", host)
        self.assertEqual(host.error(), (1, "Module inconsistancy"))
        self.assertEqual(host.outputs[0], 5.0)
        for j in range(2, 22):
            self.assertIn(host.outputs[j], (0.0, 5.0))
        for j in range(22, 36):
            self.assertTrue(0.0 <= host.outputs[j] <= 3.0)
        self.plugin.call("CSimStop", host)

    @unittest.skipUnless(WITH_DEVICE, "no device attached")
    def test_a_simulated_quilomid_runs(self):
        host = Host()
        self.plugin.call("CSimStart", host)
        self.assertEqual(host.error(), (0, ""))
        self.assertEqual(host.key(), 12345678, "the first key of the process")
        host.inputs[0] = 2.0
        self.plugin.call("CCalculate", host)
        self.assertEqual(host.error(), (0, ""))
        self.assertEqual(host.outputs[0], 0.0)
        # The simulated converters stand at mid-scale: 0 V in the +/-10 V range.
        self.assertEqual(list(host.outputs[22:36]), [0.0] * 14)
        self.plugin.call("CSimStop", host)
        self.plugin.call("CSimStart", host)
        self.assertEqual(host.key(), 12345679)
        self.plugin.call("CSimStop", host)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
