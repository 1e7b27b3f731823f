#!/usr/bin/env python3
"""JSON lines: reads a file of hexadecimal UTF-8 texts, one a line; each must be exactly one line
(a single line feed, at its end) holding one JSON object, and is printed back as compact JSON with
sorted keys and ASCII escapes."""
import json
import sys

with open(sys.argv[1], encoding="ascii") as texts:
    for line in texts:
        text = bytes.fromhex(line.strip()).decode("utf-8")
        assert text.count("\n") == 1 and text.endswith("\n"), repr(text)
        value = json.loads(text)
        assert isinstance(value, dict), repr(value)
        print(json.dumps(value, ensure_ascii=True, sort_keys=True))
