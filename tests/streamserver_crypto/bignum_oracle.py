#!/usr/bin/env python3
"""Big-integer results from python's own integers: reads lines "op a b [c]" of hexadecimal
operands and prints each result in hexadecimal ("-" when there is none).
  add a b, mul a b, div a b (floor), mod a b, pow x e m
  sub a b n: (a - b) modulo 2^(32 n)
  inv a m: the inverse of a modulo m"""
import sys

with open(sys.argv[1], encoding="ascii") as lines:
    for line in lines:
        op, *hexes = line.split()
        v = [int(h, 16) for h in hexes]
        if op == "add":
            r = v[0] + v[1]
        elif op == "sub":
            r = (v[0] - v[1]) % (1 << (32 * v[2]))
        elif op == "mul":
            r = v[0] * v[1]
        elif op == "div":
            r = v[0] // v[1]
        elif op == "mod":
            r = v[0] % v[1]
        elif op == "pow":
            r = pow(v[0], v[1], v[2])
        elif op == "inv":
            try:
                r = pow(v[0], -1, v[1])
            except ValueError:
                print("-")
                continue
        else:
            sys.exit("unknown operation " + op)
        print(format(r, "x"))
