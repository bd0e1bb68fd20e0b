#!/usr/bin/env python3
"""A value-link server written from the packet layout alone: it listens on a
loopback port of the system's choice (printed first), sends channel 7 the value
2.5 to the first program that connects, then prints each packet the program
sends ("value <channel> <value>" or "request <channel>") until the program
disconnects; it fails unless a request for channel 7 came."""
import math
import socket
import struct
import sys


def encode(value, kind, channel):
    if value == 0:
        sign, exponent, mantissa = 0, 0, 0
    else:
        sign = 1 if value < 0 else 0
        m, e = math.frexp(abs(value))  # abs(value) = m * 2**e, 0.5 <= m < 1
        mantissa = int(m * 2**64)
        exponent = e - 1 + 16383
    return struct.pack("<QHBB4x", mantissa, (sign << 15) | exponent, kind, channel)


def decode(packet):
    mantissa, sign_exponent, kind, channel = struct.unpack("<QHBB4x", packet)
    exponent = sign_exponent & 0x7FFF
    value = 0.0 if mantissa == 0 else math.ldexp(mantissa, exponent - 16383 - 63)
    if sign_exponent & 0x8000:
        value = -value
    return kind, channel, value


assert encode(2.5, 0, 7) == bytes.fromhex("00 00 00 00 00 00 00 A0 00 40 00 07 00 00 00 00")

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(1)
listener.settimeout(10)
print(listener.getsockname()[1], flush=True)
peer, _ = listener.accept()
peer.settimeout(10)
peer.sendall(encode(2.5, 0, 7))
buffer = b""
requested = False
while True:
    data = peer.recv(4096)
    if not data:
        break
    buffer += data
    while len(buffer) >= 16:
        kind, channel, value = decode(buffer[:16])
        buffer = buffer[16:]
        if kind == 0:
            print("value %d %g" % (channel, value), flush=True)
        elif kind == 1:
            print("request %d" % channel, flush=True)
            requested = requested or channel == 7
peer.close()
sys.exit(0 if requested else 1)
