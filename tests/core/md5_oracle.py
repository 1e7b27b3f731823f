#!/usr/bin/env python3
"""MD5 of texts: reads a file of hexadecimal UTF-8 texts, one a line, and prints for each the
lower-case hexadecimal MD5 of its bytes up to the first zero byte."""
import hashlib
import sys

with open(sys.argv[1], encoding="ascii") as texts:
    for line in texts:
        data = bytes.fromhex(line.strip())
        print(hashlib.md5(data.split(b"\0", 1)[0]).hexdigest())
