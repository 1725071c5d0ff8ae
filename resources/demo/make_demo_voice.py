#!/usr/bin/env python3
"""Writes demo_voice.wav: a synthetic singer on the melody of demo_song.kar.

    nice cmake --build build --target lirko-tool
    python3 resources/demo/make_demo_voice.py [LIRKO_TOOL]    # default build/tools/lirko-tool

The melody comes from `lirko-tool song`, so its times are the program's own
reading of the song: sample 0 of the file is song time 0. Played through the
virtual microphone (LIRKO_VIRTUAL_MIC) from the start of the song, the voice
sings along with it. The singer is a sawtooth source shaped into an "ah" by
three formant resonators, with scoops into the notes, vibrato, a slow drift of
intonation and a breath at the end of each phrase. The same seed gives the same
file every time.
"""
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SONG = os.path.join(HERE, "demo_song.kar")
OUT = os.path.join(HERE, "demo_voice.wav")

CONTROL = 32                  # samples between pitch and level updates
FORMANTS = [(800, 160), (1150, 180), (2800, 240)]  # "ah": Hz, bandwidth Hz; wide enough that no harmonic outshines the fundamental
VIBRATO_CENTS = 30
VIBRATO_HZ = 5.5
VIBRATO_DELAY = 0.22          # s after the note's start
VIBRATO_RISE = 0.25           # s to full depth
SCOOP_CENTS = 90              # a phrase's first note starts this far below
GLIDE_TIME = 0.035            # s, time constant of every move to a note
BREATH = 0.30                 # s taken from a phrase's last note to breathe
ATTACK, RELEASE = 0.05, 0.08  # s
PEAK = 22000                  # the loudest sample


def melody(tool):
    """[(start s, end s, note)] of the song's melody, read as the program reads it."""
    with tempfile.TemporaryDirectory() as work:  # the tool writes log.txt where it runs
        out = subprocess.run([tool, "song", SONG], cwd=work, check=True, capture_output=True, text=True)
    return [(start / 1000, end / 1000, note) for start, end, note in json.loads(out.stdout)["melody_notes"]]


def phrases(notes):
    """The notes split where a singer breathes: after a held note or at a rest."""
    lengths = sorted(end - start for start, end, _ in notes)
    held = 1.5 * lengths[len(lengths) // 2]
    groups = [[notes[0]]]
    for previous, note in zip(notes, notes[1:]):
        if previous[1] - previous[0] >= held or note[0] - previous[1] > 0.15:
            groups.append([])
        groups[-1].append(note)
    return groups


class Singer:
    """The pitch (cents) and level (0..1) wanted at each moment of one phrase."""

    def __init__(self, notes, rng):
        self.notes = notes
        self.start = notes[0][0]
        self.end = notes[-1][1] - BREATH
        self.offsets = [rng.uniform(-12, 12) for _ in notes]  # intonation of each note
        self.drift = [(rng.uniform(0.2, 0.8), rng.uniform(0, 2 * math.pi)) for _ in range(2)]
        self.vibrato_hz = VIBRATO_HZ * rng.uniform(0.95, 1.05)

    def note_at(self, t):
        index = 0
        while index + 1 < len(self.notes) and self.notes[index + 1][0] <= t:
            index += 1
        return index

    def pitch(self, t):
        i = self.note_at(t)
        start, _, note = self.notes[i]
        target = 100 * note + self.offsets[i]
        came_from = (100 * self.notes[i - 1][2] + self.offsets[i - 1]) if i else target - SCOOP_CENTS
        since = max(0.0, t - start)
        glide = (came_from - target) * math.exp(-since / GLIDE_TIME)
        depth = min(1.0, max(0.0, (since - VIBRATO_DELAY) / VIBRATO_RISE))
        vibrato = depth * VIBRATO_CENTS * math.sin(2 * math.pi * self.vibrato_hz * (since - VIBRATO_DELAY))
        drift = sum(4 * math.sin(2 * math.pi * hz * t + phase) for hz, phase in self.drift)
        return target + glide + vibrato + drift

    def level(self, t):
        if t < self.start or t > self.end:
            return 0.0
        edge = min((t - self.start) / ATTACK, (self.end - t) / RELEASE, 1.0)
        # A small dip where a new syllable starts, as a consonant would make.
        dip = max((math.exp(-(((t - s) / 0.02) ** 2)) for s, _, _ in self.notes[1:]), default=0.0)
        swell = 0.85 + 0.15 * math.sin(math.pi * (t - self.start) / (self.end - self.start))
        return edge * (1 - 0.4 * dip) * swell


def resonator(frequency, bandwidth):
    """Coefficients of a two-pole resonator with a gain of 1 at 0 Hz."""
    c = -math.exp(-2 * math.pi * bandwidth / RATE)
    b = 2 * math.exp(-math.pi * bandwidth / RATE) * math.cos(2 * math.pi * frequency / RATE)
    return 1 - b - c, b, c


def poly_blep(phase, step):
    """The correction that takes the aliasing out of a sawtooth's jump."""
    if phase < step:
        x = phase / step
        return x + x - x * x - 1
    if phase > 1 - step:
        x = (phase - 1) / step
        return x * x + x + x + 1
    return 0.0


def sing(notes, seconds, rng):
    """The whole voice, silent between phrases but for the breaths."""
    singers = [Singer(group, rng) for group in phrases(notes)]
    filters = [resonator(f, bw) for f, bw in FORMANTS]
    state = [[0.0, 0.0] for _ in filters]
    phase, tilt = 0.0, 0.0
    samples = []
    for block in range(int(seconds * RATE) // CONTROL):
        t = block * CONTROL / RATE
        singer = next((s for s in singers if s.start - 0.05 <= t <= s.end + 0.05), None)
        level = singer.level(t) if singer else 0.0
        step = 440 * 2 ** ((singer.pitch(t) - 6900) / 1200) / RATE if level else 0.0
        # An inhale: quiet noise in the gap before each phrase.
        breathing = any(s.start - BREATH + 0.05 < t < s.start - 0.03 for s in singers)
        for _ in range(CONTROL):
            jitter = step * (1 + rng.uniform(-0.004, 0.004))
            phase = (phase + jitter) % 1.0
            source = (2 * phase - 1 - poly_blep(phase, jitter)) * level if level else 0.0
            source += rng.uniform(-1, 1) * (0.04 * level + (0.05 if breathing else 0.0))
            tilt += 0.45 * (source - tilt)  # softens the source's top, as a throat does
            x = tilt
            for (a, b, c), s in zip(filters, state):
                x = a * x + b * s[0] + c * s[1]
                s[1], s[0] = s[0], x
            samples.append(x)
    return samples


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "tools", "lirko-tool")
    notes = melody(tool)
    samples = sing(notes, notes[-1][1] + 0.2, random.Random(11))
    scale = PEAK / max(abs(x) for x in samples)
    with wave.open(OUT, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack("<%dh" % len(samples), *(round(scale * x) for x in samples)))


if __name__ == "__main__":
    main()
