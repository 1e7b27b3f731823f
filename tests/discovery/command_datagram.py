"""Reads a command datagram file the way a receiver would and prints what it holds, as JSON."""
import json
import struct
import sys

data = open(sys.argv[1], "rb").read()
kind, zero1, zero2, length, zero3 = struct.unpack(">5I", data[:20])
print(json.dumps({
    "size": len(data),
    "words": [kind, zero1, zero2, length, zero3],
    "text": data[20:20 + length].decode("ascii"),
    "rest_is_zero": data[20 + length:] == bytes(len(data) - 20 - length),
}))
