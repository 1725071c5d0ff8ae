#!/usr/bin/env python3
"""Writes the demo songs of this folder. The tune and the words are our own.

    python3 resources/demo/make_demo_songs.py        # rewrites the three files

demo_song.kar     a karaoke song: lyrics, one melody, chords, bass and drums
two_voices.mid    the same song with a second singable line: the program asks
                  which track is the melody
drums_only.mid    drums alone: no melody, the program refuses it
"""
import os
import struct

QUARTER = 480
BAR = 4 * QUARTER
HERE = os.path.dirname(os.path.abspath(__file__))


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


class Track:
    """Events at absolute ticks, written in time order with delta times."""

    def __init__(self):
        self.events = []  # (tick, order, bytes)

    def add(self, tick, data):
        self.events.append((tick, len(self.events), bytes(data)))

    def meta(self, tick, kind, data):
        self.add(tick, bytes([0xFF, kind]) + vlq(len(data)) + data)

    def name(self, text):
        self.meta(0, 0x03, text.encode("cp1252"))

    def note(self, tick, channel, note, length, velocity=90):
        self.add(tick, [0x90 | channel, note, velocity])
        self.add(tick + length, [0x80 | channel, note, 0])

    def program(self, channel, number):
        self.add(0, [0xC0 | channel, number])

    def chunk(self):
        body = b""
        now = 0
        for tick, _, data in sorted(self.events):
            body += vlq(tick - now) + data
            now = tick
        body += vlq(0) + b"\xFF\x2F\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + body


def midi_file(tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), QUARTER)
    return header + b"".join(t.chunk() for t in tracks)


# The tune: (note, quarters, syllable). "/" starts a line, "\\" a verse.
TUNE = [
    (60, 1, "\\Sing"), (62, 1, " a"), (64, 1, " lit"), (65, 1, "tle"),
    (67, 1, " morn"), (69, 1, "ing"), (67, 2, " song,"),
    (65, 1, "/hum"), (64, 1, " it"), (62, 1, " soft"), (64, 1, "ly"),
    (62, 1, " all"), (60, 1, " day"), (62, 2, " long."),
    (64, 1, "\\Let"), (67, 1, " the"), (69, 1, " riv"), (72, 1, "er"),
    (71, 1, " keep"), (69, 1, " the"), (67, 2, " time,"),
    (69, 1, "/ev"), (67, 1, "ery"), (65, 1, " voice"), (64, 1, " will"),
    (62, 1, " learn"), (64, 1, " to"), (60, 2, " rhyme."),
]
CHORDS = [(48, 52, 55), (53, 57, 60), (48, 52, 55), (55, 59, 62),
          (48, 52, 55), (53, 57, 60), (55, 59, 62), (48, 52, 55)]
LEAD_IN = BAR  # one bar of drums before the voice
BARS = 1 + len(CHORDS)


def conductor():
    t = Track()
    t.name("Morning song")
    t.meta(0, 0x51, (600000).to_bytes(3, "big"))  # 100 beats a minute
    t.meta(0, 0x58, bytes([4, 2, 24, 8]))
    return t


def words():
    t = Track()
    t.name("Words")
    t.meta(0, 0x01, b"@KMIDI KARAOKE FILE")
    t.meta(0, 0x01, b"@TMorning song")
    tick = LEAD_IN
    for _, quarters, syllable in TUNE:
        t.meta(tick, 0x01, syllable.encode("cp1252"))
        tick += quarters * QUARTER
    return t


def melody(name, channel, program, shift=0):
    t = Track()
    t.name(name)
    t.program(channel, program)
    tick = LEAD_IN
    for note, quarters, _ in TUNE:
        t.note(tick, channel, note + shift, quarters * QUARTER - 30, 100)
        tick += quarters * QUARTER
    return t


def harmony():
    """A third below the tune, on the tune's rhythm."""
    scale = [48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72]
    t = Track()
    t.name("Harmony")
    t.program(4, 52)
    tick = LEAD_IN
    for note, quarters, _ in TUNE:
        t.note(tick, 4, scale[scale.index(note) - 2], quarters * QUARTER - 30, 80)
        tick += quarters * QUARTER
    return t


def accompaniment():
    piano, bass = Track(), Track()
    piano.name("Piano")
    piano.program(1, 0)
    bass.name("Bass")
    bass.program(2, 32)
    for i, chord in enumerate(CHORDS):
        start = LEAD_IN + i * BAR
        for half in (0, 2 * QUARTER):
            for note in chord:
                piano.note(start + half, 1, note, 2 * QUARTER - 20, 70)
        for low in (chord[0] - 24, chord[2] - 24):  # in octaves: not a melody
            for note in (low, low + 12):
                bass.note(start, 2, note, 2 * QUARTER - 20, 90)
            start += 2 * QUARTER
    return [piano, bass]


def drums(bars):
    t = Track()
    t.name("Drums")
    for i in range(bars * 4):
        beat = i * QUARTER
        t.note(beat, 9, 42, QUARTER // 2, 60)  # closed hi-hat
        t.note(beat, 9, 36 if i % 2 == 0 else 38, QUARTER // 2, 90)  # kick, snare
    return t


def write(name, tracks):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(midi_file(tracks))


write("demo_song.kar", [conductor(), words(), melody("Melody", 0, 73)] + accompaniment() + [drums(BARS)])
write("two_voices.mid", [conductor(), words(), melody("Melody", 0, 73), harmony()] + accompaniment() + [drums(BARS)])
write("drums_only.mid", [conductor(), drums(4)])
