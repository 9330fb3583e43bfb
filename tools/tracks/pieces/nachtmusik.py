"""Wolfgang Amadeus Mozart, Serenade No. 13 in G major, K. 525, "Eine kleine Nachtmusik":
I. Allegro, for string orchestra.

The movement's rising opening in unison and its answer are Mozart's; the bridge, the second
and closing themes are written in his manner over the sonata plan: exposition (played twice),
development through D major, E minor and C major, recapitulation in G, the two repeated, and
a short coda. Durations in quarter notes, four to the bar.
"""

from score import transpose
from pieces.strings import accompany

OPENING = (
    "G4:1 r:1/2 D4 G4:1 r:1/2 D4 | G4:1/2 D4 G4 B4 D5:1 r:1 | "
    "C5:1 r:1/2 A4 C5:1 r:1/2 A4 | C5:1/2 A4 F#4 A4 D4:1 r:1"
)
ANSWER = (
    "G5:3/2 A5:1/4 G5 F#5:1/2 G5 A5 G5 | E5:3/2 F#5:1/4 E5 D#5:1/2 E5 F#5 E5 | "
    "D5:1 B4 G4 B4:1/2 D5 | C5:1 A4 F#4 A4:1/2 C5 | B4:1/2 G4 B4 D5 G5:1 B5 | A5:1 D5 D5 r"
)
ANSWER_PLAN = "G C G D7 G D"
BRIDGE = (
    ":1/4 D5 C#5 D5 E5 D5 C#5 D5 E5 D5 C#5 D5 E5 D5 C#5 D5 E5 | "
    ":1/4 F#5 E5 F#5 G5 F#5 E5 F#5 G5 A5 G5 F#5 E5 D5 C#5 B4 A4 | G5:1 E5 C#5 A4 | "
    "D5:1/2 F#5 A5 F#5 D5:1 r | :1/4 A5 G#5 A5 B5 A5 G#5 A5 B5 A5 G#5 A5 B5 A5 G#5 A5 B5 | "
    ":1/4 C#6 B5 C#6 D6 C#6 B5 A5 G5 F#5 E5 D5 C#5 B4 A4 G4 F#4 | "
    "E5:1/2 C#5 A4 C#5 E5 G5 F#5 E5 | D5:1 A4 D5:2"
)
BRIDGE_PLAN = "D A7 A7 D A7 A7 A7 D"
SECOND = (
    "A4:3/2 B4:1/4 C#5 D5:1 E5 | F#5:3/2 G5:1/4 F#5 E5:2 | E5:3/2 F#5:1/4 E5 D5:1 C#5 | "
    "D5:1 F#5 A5 r | B5:3/2 A5:1/4 G5 F#5:1 E5 | D5:1 C#5:1/2 B4 A4:1 F#5 | "
    "E5:1/2 A4 C#5 E5 G5:1 C#5 | D5:2 r"
)
SECOND_PLAN = "D A7 A7 D G D A7 D"
CLOSING = (
    ":1/2 D5 D5 D5 D5 :1/4 D5 C#5 D5 E5 :1/2 F#5 D5 | :1/2 E5 E5 E5 E5 :1/4 E5 D5 E5 F#5 :1/2 G5 E5 | "
    ":1/2 F#5 A5 G5 E5 D5 C#5 B4 A4 | D5:1 A4 F#4 r | "
    ":1/2 D5 D5 D5 D5 :1/4 D5 C#5 D5 E5 :1/2 F#5 D5 | :1/2 E5 E5 E5 E5 :1/4 E5 D5 E5 F#5 :1/2 G5 E5 | "
    ":1/2 F#5 A5 G5 E5 D5 C#5 E5 C#5 | D5:1 A5 D6 r"
)
CLOSING_PLAN = "D A7 D/A7 D D A7 D/A7 D"
DEVELOPMENT = [
    (transpose(OPENING, 7), 0, "D D A7 A7"),
    (transpose(BRIDGE.split("|", 4)[4], 2), 0, "B7 B7 Em Em"),
    (CLOSING.split("|", 4)[4], -2, "C G7 C/G7 C"),
    (":1/4 D5 C5 D5 E5 D5 C5 D5 E5 D5 C5 D5 E5 D5 C5 D5 E5 | "
     ":1/4 F#5 E5 F#5 G5 F#5 E5 F#5 G5 A5 G5 F#5 E5 D5 C5 B4 A4 | "
     "D5:1 C5 B4 A4 | :1/2 A4 B4 C5 A4 D5:1 r", 0, "D7 D7 D7 D7"),
]
CODA = (
    "G5:1/2 D5 B4 D5 G5:1 r | C5:1/2 E5 G5 E5 C5:1 r | D5:1/2 F#5 A5 F#5 D5:1 C5 | "
    "B4:1/2 G4 B4 D5 G5:1 r | :1/4 G5 F#5 G5 A5 G5 F#5 G5 A5 B5 A5 G5 F#5 E5 D5 C5 B4 | "
    "A4:1 D5 F#5 A5 | G5:1 r G4+B4+G5 r | G4+D5+B5:4"
)
# The last bar of the coda is its held chord, not an accompanied bar.
CODA_PLAN = "G C D7 G G D7 G"


def build(score):
    first = score.part("Violins I", 40, 0, volume=110, pan=40, reverb=55)
    second = score.part("Violins II", 40, 1, volume=84, pan=56, reverb=55)
    viola = score.part("Violas", 41, 2, volume=84, pan=76, reverb=55)
    cello = score.part("Cellos", 42, 3, volume=96, pan=88, reverb=55)
    bass = score.part("Double basses", 43, 4, volume=84, pan=96, reverb=55)
    everyone = (first, second, viola, cello, bass)

    def unison(text, at, shift=0):
        for part, octave in zip(everyone, (0, -12, -12, -24, -36)):
            part.play(transpose(f"!f {text}", shift + octave), at=at)
        return first.cursor

    def tune(text, plan, at, shift=0, loud="!mf"):
        first.play(transpose(f"{loud} {text}", shift), at=at)
        return accompany(viola, second, cello, bass, plan, at, shift)

    def exposition(at, key):
        second_key = 0 if key == "D" else -7
        at = unison(OPENING, at)
        at = tune(ANSWER, ANSWER_PLAN, at)
        at = tune(BRIDGE, BRIDGE_PLAN, at, second_key)
        at = tune(SECOND, SECOND_PLAN, at, second_key, "!mp")
        return tune(CLOSING, CLOSING_PLAN, at, second_key, "!f")

    def development(at):
        for text, shift, plan in DEVELOPMENT:
            at = tune(text, plan, at, shift)
        return at

    at = exposition(0, "D")
    at = exposition(at, "D")
    for _ in range(2):
        at = development(at)
        at = exposition(at, "G")
    at = tune(CODA, CODA_PLAN, at, 0, "!f")
    for part, note in zip(everyone[1:], ("B4", "D4", "G3", "G2")):
        part.play(f"!f {note}:4", at=at)
    score.change_tempo(at - 8, "0.95")
    score.change_tempo(at - 4, "0.8")
