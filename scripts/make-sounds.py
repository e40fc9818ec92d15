#!/usr/bin/env python3
"""Writes the program's two short signal sounds as 16-bit mono WAV files:
FEHLER (two falling low tones) and OK (a short rising chime).
Run from the repository root: python3 scripts/make-sounds.py"""
import math
import struct
import wave
from pathlib import Path

RATE = 22050


def tone(freq, seconds, volume=0.45):
    n = int(RATE * seconds)
    fade = int(RATE * 0.01)
    out = []
    for i in range(n):
        env = min(1.0, i / fade, (n - i) / fade)
        s = math.sin(2 * math.pi * freq * i / RATE)
        s += 0.3 * math.sin(4 * math.pi * freq * i / RATE)
        out.append(volume * env * s / 1.3)
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def main():
    out = Path(__file__).resolve().parent.parent / "resources" / "sounds"
    out.mkdir(parents=True, exist_ok=True)
    write(out / "FEHLER.wav", tone(440, 0.14) + silence(0.04) + tone(311, 0.22))
    write(out / "OK.wav", tone(784, 0.08) + tone(1047, 0.14))


if __name__ == "__main__":
    main()
