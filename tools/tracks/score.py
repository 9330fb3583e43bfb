"""Note data for the built-in tracks, and the Standard MIDI File that FluidSynth plays.

A piece is written as text, one voice at a time. Tokens are separated by blanks:

    C4 F#5 Bb2      a note (C4 is middle C, MIDI 60)
    C4+E4+G4        a chord
    r               a rest
    :1/2            (suffix) duration in beats; it sticks until the next one; alone, it
                    only sets the duration
    !mf             dynamic for the following notes: ppp pp p mp mf f ff, or a velocity !72
    |               bar line, ignored; it only helps the reader

The piece is laid out in beats. The tempo is not written down: the generator stretches the
beats to fill the track's exact length, following the relative tempo map of the piece, so a
ritardando stays a ritardando whatever the length.
"""

from dataclasses import dataclass, field
from fractions import Fraction
import re
import struct

DYNAMICS = {"ppp": 24, "pp": 36, "p": 50, "mp": 64, "mf": 78, "f": 92, "ff": 106, "fff": 118}
NOTE_RE = re.compile(r"^([A-G])([#b]*)(-?\d)$")
STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
TICKS_PER_BEAT = 480


def pitch(name):
    match = NOTE_RE.match(name)
    if not match:
        raise ValueError(f"not a note: {name!r}")
    letter, accidentals, octave = match.groups()
    value = STEPS[letter] + accidentals.count("#") - accidentals.count("b")
    return 12 * (int(octave) + 1) + value


def transpose(text, semitones):
    """The same notation with every note moved by `semitones` (spelt with sharps)."""
    names = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]

    def move(token):
        head, colon, tail = token.partition(":")
        if head in ("", "r", "|") or head.startswith("!"):
            return token
        notes = []
        for part in head.split("+"):
            value = pitch(part) + semitones
            notes.append(f"{names[value % 12]}{value // 12 - 1}")
        return "+".join(notes) + colon + tail

    return " ".join(move(token) for token in text.split())


@dataclass
class Note:
    start: Fraction
    length: Fraction
    key: int
    velocity: int


@dataclass
class Part:
    name: str
    program: int
    channel: int
    volume: int = 100
    pan: int = 64
    reverb: int = 40
    legato: Fraction = Fraction(19, 20)
    notes: list = field(default_factory=list)
    pedals: list = field(default_factory=list)
    cursor: Fraction = Fraction(0)
    velocity: int = DYNAMICS["mf"]
    length: Fraction = Fraction(1)

    def __post_init__(self):
        self.legato = Fraction(self.legato)

    def play(self, text, at=None, legato=None):
        """Appends the notation at beat `at` (default: where the voice left off)."""
        beat = self.cursor if at is None else Fraction(at)
        hold = self.legato if legato is None else Fraction(legato)
        for token in text.split():
            if token == "|":
                continue
            if token.startswith("!"):
                word = token[1:]
                self.velocity = DYNAMICS[word] if word in DYNAMICS else int(word)
                continue
            head, _, duration = token.partition(":")
            if duration:
                self.length = Fraction(duration)
            if not head:
                continue
            if head != "r":
                for name in head.split("+"):
                    self.notes.append(Note(beat, self.length * hold, pitch(name), self.velocity))
            beat += self.length
        self.cursor = max(self.cursor, beat)
        return beat

    def rest(self, beats):
        self.cursor += Fraction(beats)

    def pedal(self, start, end):
        """Holds the sustain pedal from `start` to just before `end` (in beats)."""
        self.pedals.append((Fraction(start), Fraction(end)))


class Score:
    def __init__(self):
        self.parts = []
        # (beat, relative tempo): from that beat on the music runs at that fraction of the
        # base tempo; the base tempo is solved so that the whole fills the target time.
        self.tempo_map = [(Fraction(0), Fraction(1))]

    def part(self, name, program, channel, **options):
        new = Part(name, program, channel, **options)
        self.parts.append(new)
        return new

    def change_tempo(self, beat, relative):
        self.tempo_map.append((Fraction(beat), Fraction(relative)))
        self.tempo_map.sort()

    def end(self):
        return max(max((n.start + n.length for n in p.notes), default=0) for p in self.parts)

    def base_tempo(self, seconds):
        """Quarter notes per minute at relative tempo 1 so that the last note ends at `seconds`."""
        end = self.end()
        beats_at_unit_tempo = Fraction(0)
        for index, (beat, relative) in enumerate(self.tempo_map):
            stop = self.tempo_map[index + 1][0] if index + 1 < len(self.tempo_map) else end
            stop = min(stop, end)
            if stop > beat:
                beats_at_unit_tempo += (stop - beat) / relative
        return float(beats_at_unit_tempo) * 60.0 / seconds

    def write_midi(self, path, seconds, tail_seconds):
        """Writes a type-1 MIDI file whose music ends at `seconds` and whose end marker lies
        `tail_seconds` later, so that the last notes ring out in the rendering."""
        bpm = self.base_tempo(seconds)
        tempo_track = bytearray()
        events = []
        for beat, relative in self.tempo_map:
            micros = round(60_000_000 / (bpm * float(relative)))
            events.append((ticks(beat), 0, b"\xff\x51\x03" + micros.to_bytes(3, "big")))
        end_tick = ticks(self.end()) + round(tail_seconds * bpm / 60 * TICKS_PER_BEAT * 2)
        tempo_track = encode_track(events, end_tick)
        tracks = [tempo_track]
        for part in self.parts:
            tracks.append(encode_track(part_events(part), end_tick))
        header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS_PER_BEAT)
        with open(path, "wb") as out:
            out.write(header)
            for track in tracks:
                out.write(b"MTrk" + struct.pack(">I", len(track)) + track)
        return bpm


def ticks(beat):
    return round(Fraction(beat) * TICKS_PER_BEAT)


def part_events(part):
    c = part.channel
    events = [
        (0, 0, b"\xff\x03" + bytes([len(part.name)]) + part.name.encode()),
        (0, 0, bytes([0xC0 | c, part.program])),
        (0, 0, bytes([0xB0 | c, 7, part.volume])),
        (0, 0, bytes([0xB0 | c, 10, part.pan])),
        (0, 0, bytes([0xB0 | c, 91, part.reverb])),
    ]
    # At one tick, releases come before new presses so that a repeated key sounds again.
    for note in part.notes:
        on, off = ticks(note.start), max(ticks(note.start + note.length), ticks(note.start) + 1)
        events.append((on, 2, bytes([0x90 | c, note.key, max(1, min(127, note.velocity))])))
        events.append((off, 1, bytes([0x80 | c, note.key, 0])))
    for start, end in part.pedals:
        events.append((ticks(start), 2, bytes([0xB0 | c, 64, 127])))
        events.append((max(ticks(end) - 12, ticks(start) + 1), 1, bytes([0xB0 | c, 64, 0])))
    return events


def encode_track(events, end_tick):
    out = bytearray()
    now = 0
    for tick, _, data in sorted(events, key=lambda e: (e[0], e[1])):
        out += varlen(tick - now) + data
        now = tick
    out += varlen(max(0, end_tick - now)) + b"\xff\x2f\x00"
    return bytes(out)


def varlen(value):
    chunks = [value & 0x7F]
    value >>= 7
    while value:
        chunks.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(chunks))
