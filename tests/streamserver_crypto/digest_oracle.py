#!/usr/bin/env python3
"""HTTP Digest responses (RFC 2069 form): reads lines of six comma-separated hexadecimal UTF-8
fields (user name, realm, password, nonce, method, URI) and prints MD5(HA1:nonce:HA2) for each in
hexadecimal."""
import hashlib
import sys


def md5hex(text):
    return hashlib.md5(text).hexdigest().encode()


with open(sys.argv[1], encoding="ascii") as lines:
    for line in lines:
        user, realm, password, nonce, method, uri = (bytes.fromhex(f) for f in line.rstrip("\n").split(","))
        ha1 = md5hex(user + b":" + realm + b":" + password)
        ha2 = md5hex(method + b":" + uri)
        print(md5hex(ha1 + b":" + nonce + b":" + ha2).decode())
