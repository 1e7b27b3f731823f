#!/usr/bin/env python3
"""RSA fixtures made without the code under test.
  swap KEY OUT        writes KEY with its primes (and prime exponents) swapped and the
                      coefficient recomputed; prints "p<q" or "p>q" for the new key
  oaep KEY KIND MSG OUT
                      writes an OAEP block (SHA-1, MGF1, empty label) of MSG (hexadecimal) for
                      KEY's modulus length, spoilt as KIND says: good, lead (first byte 1), label
                      (another label's hash), separator (0x02 for 0x01), none (no separator)
  mgf1 SEED LENGTH    prints MGF1-SHA-1 of SEED (hexadecimal) in hexadecimal"""
import base64
import hashlib
import os
import sys

BEGIN = "-----BEGIN RSA PRIVATE KEY-----"
END = "-----END RSA PRIVATE KEY-----"


def read_length(der, at):
    first = der[at]
    if first < 0x80:
        return first, at + 1
    count = first & 0x7F
    return int.from_bytes(der[at + 1:at + 1 + count], "big"), at + 1 + count


def read_key(path):
    text = open(path, encoding="ascii").read()
    der = base64.b64decode("".join(text.split(BEGIN)[1].split(END)[0].split()))
    assert der[0] == 0x30
    _, at = read_length(der, 1)
    values = []
    while at < len(der):
        assert der[at] == 0x02
        length, at = read_length(der, at + 1)
        values.append(int.from_bytes(der[at:at + length], "big"))
        at += length
    return values  # version, n, e, d, p, q, dP, dQ, qInv


def encode_length(n):
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def encode_integer(v):
    body = v.to_bytes(v.bit_length() // 8 + 1, "big")  # a leading zero where the top bit is set
    while len(body) > 1 and body[0] == 0 and body[1] < 0x80:
        body = body[1:]
    return b"\x02" + encode_length(len(body)) + body


def write_key(path, values):
    content = b"".join(encode_integer(v) for v in values)
    der = b"\x30" + encode_length(len(content)) + content
    b64 = base64.b64encode(der).decode()
    lines = [b64[i:i + 64] for i in range(0, len(b64), 64)]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join([BEGIN] + lines + [END]) + "\n")


def mgf1(seed, length):
    out = b""
    counter = 0
    while len(out) < length:
        out += hashlib.sha1(seed + counter.to_bytes(4, "big")).digest()
        counter += 1
    return out[:length]


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def oaep(k, kind, message):
    label_hash = hashlib.sha1(b"x" if kind == "label" else b"").digest()
    padding = k - len(message) - 2 * 20 - 2
    separator = b"\x02" if kind == "separator" else b"\x00" if kind == "none" else b"\x01"
    db = label_hash + b"\x00" * padding + separator + message
    seed = os.urandom(20)
    masked_db = xor(db, mgf1(seed, len(db)))
    masked_seed = xor(seed, mgf1(masked_db, 20))
    return (b"\x01" if kind == "lead" else b"\x00") + masked_seed + masked_db


command = sys.argv[1]
if command == "swap":
    version, n, e, d, p, q, dp, dq, _ = read_key(sys.argv[2])
    p, q, dp, dq = q, p, dq, dp
    write_key(sys.argv[3], [version, n, e, d, p, q, dp, dq, pow(q, -1, p)])
    print("p<q" if p < q else "p>q")
elif command == "oaep":
    n = read_key(sys.argv[2])[1]
    block = oaep((n.bit_length() + 7) // 8, sys.argv[3], bytes.fromhex(sys.argv[4]))
    with open(sys.argv[5], "wb") as out:
        out.write(block)
elif command == "mgf1":
    print(mgf1(bytes.fromhex(sys.argv[2]), int(sys.argv[3])).hex())
else:
    sys.exit("unknown command " + command)
