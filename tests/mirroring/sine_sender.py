#!/usr/bin/env python3
"""Plays the virtual audio device: sends a tone as interleaved float32 stereo PCM at 44100 Hz,
441 frames a datagram, paced in real time.

usage: sine_sender.py HOST PORT LEFT_HZ RIGHT_HZ SECONDS
"""
import math
import socket
import struct
import sys
import time

RATE = 44100
FRAMES = 441
AMPLITUDE = 0.5


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    left, right, seconds = float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
    total = int(RATE * seconds)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    start = time.monotonic()
    sent = 0
    while sent < total:
        count = min(FRAMES, total - sent)
        samples = []
        for i in range(sent, sent + count):
            t = i / RATE
            samples.append(AMPLITUDE * math.sin(2 * math.pi * left * t))
            samples.append(AMPLITUDE * math.sin(2 * math.pi * right * t))
        sock.sendto(struct.pack("<%df" % len(samples), *samples), (host, port))
        sent += count
        delay = start + sent / RATE - time.monotonic()
        if delay > 0:
            time.sleep(delay)


if __name__ == "__main__":
    main()
