#!/usr/bin/env python3
"""PIN to address, written from the conversion's formula: pin_oracle.py PINFILE [OWN_ADDRESS].

Eight capital letters: v = sum(letter value * 26^(7-i)), w = 26^8 - 1 - v, the address is w mod
2^32 as four octets. Six digits: b = 999999 - value, the address is the own address's first two
octets, then (b mod 65536) div 256 and b mod 256. Anything else, or six digits without an own
address: "none". PINFILE holds one hexadecimal UTF-8 PIN a line; one answer a line is printed."""
import sys


def eight(pin):
    if len(pin) != 8 or not all("A" <= c <= "Z" for c in pin):
        return None
    v = sum((ord(c) - ord("A")) * 26 ** (7 - i) for i, c in enumerate(pin))
    x = (26 ** 8 - 1 - v) % 2 ** 32
    return "%d.%d.%d.%d" % (x >> 24, (x >> 16) & 255, (x >> 8) & 255, x & 255)


def six(pin, own):
    if len(pin) != 6 or not all("0" <= c <= "9" for c in pin) or not own:
        return None
    b = 999999 - int(pin)
    first, second = own.split(".")[:2]
    return "%s.%s.%d.%d" % (first, second, (b % 65536) // 256, b % 256)


def main():
    own = sys.argv[2] if len(sys.argv) > 2 else ""
    with open(sys.argv[1], encoding="ascii") as pins:
        for line in pins:
            pin = bytes.fromhex(line.strip()).decode("utf-8")
            # Length in UTF-16 code units, as the field counts them.
            units = len(pin.encode("utf-16-le")) // 2
            if units == 8:
                answer = eight(pin)
            elif units == 6:
                answer = six(pin, own)
            else:
                answer = None
            print(answer or "none")


main()
