#!/usr/bin/env python3
"""Reads each file named on the command line as a property list (python's plistlib) and prints
it as one line of JSON with sorted keys; data values become {"data": "<hex>"}, and the type of
every value shows as it was read (a bool stays true, an integer stays a number)."""
import json
import plistlib
import sys


def plain(value):
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [plain(v) for v in value]
    if isinstance(value, bytes):
        return {"data": value.hex()}
    return value


for path in sys.argv[1:]:
    with open(path, "rb") as f:
        head = f.read(8)
        f.seek(0)
        data = plistlib.load(f)
    print(head.decode("latin-1") + " " + json.dumps(plain(data), sort_keys=True))
