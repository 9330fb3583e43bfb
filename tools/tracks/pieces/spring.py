"""Antonio Vivaldi, The Four Seasons, Concerto No. 1 in E major, RV 269, "Spring":
I. Allegro, for solo violin, strings and harpsichord.

The ritornello with its echoes is Vivaldi's; the episodes between its returns follow the
sonnet the concerto sets, as he did: birdsong in trills, murmuring brooks, thunder and
lightning, the birds again, and the ritornello to close. Durations in quarter notes.
"""

from fractions import Fraction

from score import transpose
from pieces.strings import accompany

RITORNELLO = (
    "G#5:1/2 G#5 G#5 F#5:1/4 E5 B5:3/2 B5:1/4 A5 | G#5:1/2 G#5 G#5 F#5:1/4 E5 B5:3/2 B5:1/4 A5 | "
    "G#5:1/2 A5 B5 A5 G#5 F#5 D#5 B4 | G#5:1/2 A5 B5 A5 G#5 F#5 D#5 B4 | "
    "G#5:1/2 A5 B5 G#5 F#5 E5 D#5 F#5 | E5:1/2 B4 G#4 B4 E4:1 r:1/2 E5"
)
RITORNELLO_PLAN = "E E E/B7 E/B7 E/B7 E"
RITORNELLO_LOUDNESS = ["!f", "!p", "!f", "!p", "!f", "!f"]
# The ritornello of the C sharp minor return, its first phrase turned to the minor.
MINOR = (
    "E5:1/2 E5 E5 D#5:1/4 C#5 G#5:3/2 G#5:1/4 F#5 | E5:1/2 E5 E5 D#5:1/4 C#5 G#5:3/2 G#5:1/4 F#5 | "
    "E5:1/2 F#5 G#5 F#5 E5 D#5 C#5 B#4 | C#5:1/2 G#4 E4 G#4 C#4:1 r:1/2 E5"
)
MINOR_PLAN = "C#m C#m C#m/G#7 C#m"
BIRDS = (
    ":1/8 B5 C#6 B5 C#6 B5 C#6 B5 C#6 B5 C#6 B5 C#6 B5 C#6 B5 C#6 :1/2 E6 B5 :1/8 G#5 A5 G#5 A5 G#5 A5 G#5 A5 | "
    ":1/2 B5 E6 :1/8 E6 F#6 E6 F#6 E6 F#6 E6 F#6 :1/4 E6 D#6 C#6 B5 :1/2 G#5 E5 | "
    ":1/8 G#5 A5 G#5 A5 G#5 A5 G#5 A5 G#5 A5 G#5 A5 G#5 A5 G#5 A5 :1/4 B5 G#5 E5 G#5 B5 E6 B5 G#5 | "
    ":1/4 E6 B5 G#5 E5 :1/8 F#6 G#6 F#6 G#6 F#6 G#6 F#6 G#6 :1/2 E6 r:3/2"
)
BROOK = (
    ":1/4 E4 F#4 E4 D#4 E4 F#4 E4 D#4 E4 F#4 E4 D#4 E4 F#4 E4 D#4 | "
    ":1/4 E4 F#4 G#4 F#4 E4 F#4 G#4 F#4 A4 G#4 F#4 E4 D#4 E4 F#4 D#4 | "
    ":1/4 E4 G#4 B4 G#4 E4 G#4 B4 G#4 F#4 A4 B4 A4 F#4 A4 B4 A4 | "
    ":1/4 G#4 B4 E5 B4 G#4 B4 E5 B4 A4 C#5 E5 C#5 B4 D#5 F#5 D#5 | "
    ":1/4 E5 D#5 C#5 B4 A4 G#4 F#4 E4 D#4 E4 F#4 G#4 A4 B4 C#5 D#5 | "
    ":1/2 E5 B4 G#4 B4 E4:1 r"
)
BROOK_PLAN = "E E E/B7 E/A E/B7 E"
THUNDER_VIOLINS = (
    ":1/8 E4 F#4 G#4 A4 B4 C#5 D#5 E5 :1/2 E5 E5 E5 E5 :1/8 E5 F#5 G#5 A5 B5 C#6 D#6 E6 | "
    ":1/2 E6 B5 G#5 E5 :1/8 E4 F#4 G#4 A4 B4 C#5 D#5 E5 :1/2 E5 E5 | "
    ":1/8 E6 D#6 C#6 B5 A5 G#5 F#5 E5 :1/2 E5 E5 :1/8 E6 D#6 C#6 B5 A5 G#5 F#5 E5 :1/2 E5 E5 | "
    ":1/8 C#4 D#4 E4 F#4 G#4 A4 B4 C#5 :1/2 C#5 C#5 :1/8 G#4 A4 B4 C#5 D#5 E5 F#5 G#5 :1/2 G#5 G#5 | "
    ":1/8 E6 D#6 C#6 B5 A5 G#5 F#5 E5 D#5 C#5 B4 A4 G#4 F#4 E4 D#4 :1/2 C#4 G#4 C#5 G#4 | "
    ":1/8 B3 C#4 D#4 E4 F#4 G#4 A4 B4 :1/2 B4 B4 :1/8 B4 C#5 D#5 E5 F#5 G#5 A#5 B5 :1/2 B5 F#5 | "
    ":1/8 G#5 F#5 E5 D#5 C#5 B4 A#4 G#4 :1/2 G#4 G#4 :1/8 G#4 A#4 B4 C#5 D#5 E5 F#5 G#5 :1/2 G#5 B#4 | "
    "C#5:1/2 G#4 E4 G#4 C#4:2"
)
# One bar of tremolo on each note, under the violins' lightning.
THUNDER_BASS = "E2 E2 E2 C#2 C#2 B1 G#1 C#2"
SOLO = (
    ":1/4 B4 E5 G#5 E5 B4 E5 G#5 E5 B4 E5 G#5 E5 B4 E5 G#5 E5 | "
    ":1/4 A4 D#5 F#5 D#5 A4 D#5 F#5 D#5 A4 D#5 F#5 D#5 A4 D#5 F#5 D#5 | "
    ":1/4 G#4 C#5 E5 C#5 G#4 C#5 E5 C#5 A4 C#5 F#5 C#5 A4 C#5 F#5 C#5 | "
    ":1/4 B4 E5 G#5 E5 B4 E5 G#5 E5 B4 D#5 F#5 D#5 B4 D#5 F#5 A5 | "
    ":1/4 G#5 E5 B4 E5 G#5 B5 G#5 E5 F#5 D#5 B4 D#5 F#5 A5 F#5 D#5 | "
    ":1/2 E5 B4 G#4 B4 E4:1 r:1/2 E5"
)
SOLO_PLAN = "E B7 C#m/F#m E/B7 E/B7 E"


def build(score):
    solo = score.part("Solo violin", 40, 0, volume=116, pan=64, reverb=60)
    violins = score.part("Violins", 48, 1, volume=88, pan=44, reverb=60)
    viola = score.part("Violas", 41, 2, volume=80, pan=80, reverb=60)
    cello = score.part("Cellos", 42, 3, volume=92, pan=88, reverb=60)
    bass = score.part("Double basses", 43, 4, volume=80, pan=96, reverb=60)
    harpsichord = score.part("Harpsichord", 6, 5, volume=70, pan=70, reverb=50)

    def tutti(text, plan, at, shift=0, loudness=None):
        bars = text.split("|")
        plans = plan.split()
        for n, (bar, chord) in enumerate(zip(bars, plans)):
            loud = loudness[n] if loudness else "!f"
            start = at + 4 * n
            solo.play(transpose(f"{loud} {bar}", shift), at=start)
            violins.play(transpose(f"{loud} {bar}", shift - 12), at=start)
            soft = "!mp" if loud == "!p" else "!mf"
            accompany(viola, harpsichord, cello, bass, chord, start, shift, soft)
        return at + 4 * len(plans)

    def episode(text, plan, at, shift=0, loud="!mf"):
        solo.play(transpose(f"{loud} {text}", shift), at=at)
        return accompany(viola, violins, cello, bass, plan, at, shift, "!p")

    def birds(at):
        solo.play(f"!mf {BIRDS}", at=at)
        violins.play(transpose(f"!mp {BIRDS}", -4), at=at)
        return at + 16

    def thunder(at):
        solo.play(f"!ff {THUNDER_VIOLINS}", at=at)
        violins.play(transpose(f"!f {THUNDER_VIOLINS}", -12), at=at)
        for bar, note in enumerate(THUNDER_BASS.split()):
            beat = at + 4 * bar
            cello.play("!ff :1/8 " + " ".join([note] * 24) + f" {note}:1", at=beat, legato="0.9")
            bass.play(transpose(f"!f {note}:4", -12), at=beat)
        return at + 32

    solo.play("!f E5:1/2", at=0)
    violins.play("!f E4:1/2", at=0)
    at = tutti(RITORNELLO, RITORNELLO_PLAN, Fraction(1, 2), 0, RITORNELLO_LOUDNESS)
    at = birds(at)
    at = birds(at)
    at = tutti(RITORNELLO.split("|", 4)[4], "E/B7 E", at)
    at = episode(BROOK, BROOK_PLAN, at, 0, "!p")
    at = tutti(RITORNELLO, RITORNELLO_PLAN, at, 7 - 12, RITORNELLO_LOUDNESS)
    at = episode(SOLO, SOLO_PLAN, at, 7 - 12)
    at = thunder(at)
    at = tutti(MINOR, MINOR_PLAN, at)
    at = episode(SOLO, SOLO_PLAN, at)
    at = birds(at)
    at = tutti(RITORNELLO, RITORNELLO_PLAN, at, 0, RITORNELLO_LOUDNESS)
    at = episode(SOLO, SOLO_PLAN, at, 0, "!f")
    at = tutti(RITORNELLO, RITORNELLO_PLAN, at)
    for part, note in ((solo, "E5"), (violins, "B4"), (viola, "G#3"), (cello, "E3"), (bass, "E2"),
                       (harpsichord, "E3+B3+E4+G#4")):
        part.play(f"!f {note}:4", at=at - 1.5)
    score.change_tempo(at - 8, "0.93")
    score.change_tempo(at - 3, "0.75")
