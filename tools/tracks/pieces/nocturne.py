"""Frédéric Chopin, Nocturne in E-flat major, Op. 9 No. 2, for piano.

The singing theme over the left hand's bass-and-chord waltz of three eighths, its answer
in B-flat, a C minor episode and the little cadenza, returning to the theme and a coda. The
theme is Chopin's, plainly ornamented; bars of 12/8, that is six quarter notes each.
"""

# Bass note, then the chord that the left hand strikes twice on each dotted-quarter beat.
HARMONY = {
    "Eb": ("Eb2", "G3+Bb3+Eb4"),
    "Ab": ("Ab1", "Ab3+C4+Eb4"),
    "Bb7": ("Bb1", "Ab3+Bb3+D4"),
    "Eb7": ("Eb2", "G3+Bb3+Db4"),
    "Cm": ("C2", "G3+C4+Eb4"),
    "Fm": ("F1", "F3+Ab3+C4"),
    "Bb": ("Bb1", "F3+Bb3+D4"),
    "F7": ("F1", "F3+A3+Eb4"),
    "G7": ("G1", "F3+B3+D4"),
}

THEME = [
    ("G5:5/2 F5:1/2 G5:1 F5:1/2 Eb5:1 Bb4:1/2", "Eb Eb Ab Eb"),
    ("G5:1 C5:1/2 C6:1 G5:1/2 Bb5:5/2 Ab5:1/2", "Eb7 Ab Bb7 Bb7"),
    ("G5:3/2 F5:1 G5:1/2 D5:1 Eb5:3/2 C5:1/2", "Eb Bb7 Bb7 Cm"),
    ("Bb4:1/2 D6 C6 Bb5 Ab5 G5 Ab5 C5 D5 Eb5:3/2", "Bb7 Eb Bb7 Eb"),
]
# The theme again, turning to B-flat at its close.
THEME_TO_DOMINANT = THEME[:3] + [("Bb4:1/2 D6 C6 Bb5 Ab5 G5 F5:1 D5:1/2 Bb4:3/2", "Bb7 Eb F7 Bb")]
# The theme a third time, with turns and grace notes written out.
THEME_ORNAMENTED = [
    ("G5:2 Ab5:1/4 G5 F5:1/2 G5:1 F5:1/2 Eb5:1 Bb4:1/2", "Eb Eb Ab Eb"),
    ("G5:1 C5:1/2 C6:1 G5:1/2 Bb5:3/2 C6:1/4 Bb5 Ab5:1/2 G5", "Eb7 Ab Bb7 Bb7"),
    ("G5:3/2 F5:1/4 E5 F5:1/2 G5 D5:1 Eb5:3/2 C5:1/2", "Eb Bb7 Bb7 Cm"),
    ("Bb4:1/4 C5 D6:1/2 C6 Bb5 Ab5 G5 Ab5 C5 D5 Eb5:3/2", "Bb7 Eb Bb7 Eb"),
]
ANSWER = [
    ("F5:3/2 G5:1/2 F5 Eb5 D5:3/2 Eb5:1/2 F5 G5", "Bb Eb Bb F7"),
    ("Ab5:1 G5:1/2 F5:1 Eb5:1/2 D5:3/2 C5:1 Bb4:1/2", "Cm F7 Bb F7"),
    ("Bb5:3/2 A5:1/2 Bb5 C6 D6:3/2 C6:1/2 Bb5 A5", "Bb F7 Bb F7"),
    ("Bb5:1 Ab5:1/2 G5:1 F5:1/2 Eb5:1 D5:1/2 Bb4:3/2", "Bb7 Bb7 Bb7 Bb7"),
]
MINOR = [
    ("Eb5:3/2 D5:1/2 Eb5 F5 G5:3/2 Ab5:1/2 G5 F5", "Cm Cm Cm Fm"),
    ("Ab5:1 G5:1/2 F5:1 Eb5:1/2 D5:3/2 Eb5:1/2 F5 D5", "Fm Cm G7 G7"),
    ("Eb5:3/2 G5:1/2 C6 Eb6 D6:3/2 C6:1/2 B5 C6", "Cm Cm G7 Cm"),
    ("G5:1 F5:1/2 Eb5:1 D5:1/2 C5:1 Bb4:1/2 Bb4:3/2", "Cm F7 Bb7 Bb7"),
]
CADENZA = [
    (":1/4 " + "Bb5 C6 Bb5 A5 " * 6, "Bb7 Bb7 Bb7 Bb7"),
    (":1/4 Bb5 Ab5 G5 F5 Eb5 D5 C5 Bb4 Ab4 G4 F4 Eb4 D4:3/2 F4:1/2 Ab4 D5", "Bb7 Bb7 Bb7 Bb7"),
]
CODA = [
    ("Bb5:3/2 Bb5:1/2 C6 Bb5 Ab5:3/2 G5", "Eb Ab Bb7 Eb"),
    ("F5:3/2 G5:1/2 Ab5 F5 Eb5:3/2 D5", "Ab Fm Bb7 Bb7"),
    (":1/4 Eb6 D6 C6 Bb5 Ab5 G5 F5 Eb5 D5 C5 Bb4 Ab4 G4:1 Ab4:1/2 F4:3/2", "Eb Eb Bb7 Bb7"),
]

FORM = [
    (THEME, "!mp"), (THEME_TO_DOMINANT, "!mp"), (ANSWER, "!mf"), (THEME_ORNAMENTED, "!mp"),
    (ANSWER, "!mf"), (THEME_ORNAMENTED, "!mp"), (MINOR, "!mf"), (THEME_TO_DOMINANT, "!mp"),
    (ANSWER, "!f"), (THEME_ORNAMENTED, "!mf"), (MINOR, "!f"), (THEME_ORNAMENTED, "!mp"),
    (CADENZA, "!mf"), (THEME, "!p"), (CODA, "!p"),
]


def build(score):
    melody = score.part("Piano (melody)", 0, 0, volume=114, reverb=64, legato="1")
    left = score.part("Piano (left hand)", 0, 0, volume=114, reverb=64)
    left.velocity = 46
    melody.play("!mp Bb4:1/2", at=0)
    at = 0.5
    for section, loud in FORM:
        for line, harmony in section:
            melody.play(f"{loud} {line}", at=at)
            for beat, name in enumerate(harmony.split()):
                bass, chord = HARMONY[name]
                start = at + 1.5 * beat
                left.play(f":1/2 {bass} {chord} {chord}", at=start, legato="0.9")
                left.pedal(start, start + 1.5)
            at += 6
    melody.play("!p Eb4+G4+Bb4+Eb5:6", at=at)
    left.play("!p Eb1+Eb2:6", at=at, legato="1")
    left.pedal(at, at + 6)
    score.change_tempo(at - 12, "0.9")
    score.change_tempo(at - 6, "0.75")
    score.change_tempo(at, "0.6")
