#!/usr/bin/env python3
"""Writes the wood pack: a knock of a wooden piece on a wooden board.

The model is a struck wooden bar: a few inharmonic bending modes (ratios of a
free bar, 1 : 2.76 : 5.40 : 8.93), each damped faster the higher it sits, set
off by a short low-passed click for the contact. A capture is a heavier piece
on the same board: lower, longer, with a second softer knock as the taken
piece is set aside. The output is deterministic, so re-running changes nothing.

Usage: tools/make-wood-sounds.py [OUTPUT_FOLDER]   (default resources/Sounds/wood)
The files are released under CC0 by the project.
"""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100
RATIOS = (1.0, 2.76, 5.40, 8.93)
WEIGHTS = (1.0, 0.55, 0.28, 0.12)


def knock(base_hz, length_s, decay_s, click_gain, rng):
    n = int(RATE * length_s)
    out = [0.0] * n
    phases = [rng.uniform(0, 2 * math.pi) for _ in RATIOS]
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.0008)
        v = 0.0
        for ratio, weight, phase in zip(RATIOS, WEIGHTS, phases):
            tau = decay_s / (ratio ** 0.8)
            v += weight * math.exp(-t / tau) * math.sin(2 * math.pi * base_hz * ratio * t + phase)
        out[i] = attack * v
    # Contact click: white noise through a one-pole low-pass, gone in ~4 ms.
    lp = 0.0
    for i in range(min(n, int(RATE * 0.02))):
        t = i / RATE
        lp += 0.35 * (rng.uniform(-1, 1) - lp)
        out[i] += click_gain * math.exp(-t / 0.0015) * lp
    return out


def mix(a, b, offset):
    out = a + [0.0] * max(0, offset + len(b) - len(a))
    for i, v in enumerate(b):
        out[offset + i] += v
    return out


def write(path, samples):
    peak = max(abs(v) for v in samples) or 1.0
    scale = 0.85 / peak
    fade = int(RATE * 0.005)
    frames = bytearray()
    for i, v in enumerate(samples):
        if i >= len(samples) - fade:
            v *= (len(samples) - i) / fade
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v * scale)) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join("resources", "Sounds", "wood")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261215)
    write(os.path.join(folder, "move.wav"), knock(620, 0.12, 0.018, 0.9, rng))
    heavy = knock(430, 0.16, 0.028, 1.1, rng)
    aside = [0.45 * v for v in knock(700, 0.08, 0.012, 0.6, rng)]
    write(os.path.join(folder, "capture.wav"), mix(heavy, aside, int(RATE * 0.055)))


if __name__ == "__main__":
    main()
