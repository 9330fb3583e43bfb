"""Johann Pachelbel, Canon in D major, for three violins and continuo.

The ground bass of eight notes runs under the whole piece. Each violin plays the same chain
of variations, the second one ground later than the first and the third two grounds later,
which is what makes it a canon. The first variations are Pachelbel's; the later ones keep his
manner (chord tones of D, A, B minor, F sharp minor, G, D, G, A, in ever quicker notes).
"""

GROUND = "D3 A2 B2 F#2 G2 D2 G2 A2"
# Right hand of the harpsichord continuo: one chord on each note of the ground.
CHORDS = "F#4+A4+D5 E4+A4+C#5 D4+F#4+B4 C#4+F#4+A4 B3+D4+G4 A3+D4+F#4 B3+D4+G4 C#4+E4+A4"

VARIATIONS = [
    ":1 F#5 E5 D5 C#5 B4 A4 B4 C#5",
    ":1 D5 C#5 B4 A4 G4 F#4 G4 E4",
    ":1/2 D4 F#4 A4 G4 F#4 D4 F#4 E4 D4 B3 D4 A4 G4 B4 A4 G4",
    ":1/2 F#4 D4 E4 C#4 D4 F#4 A4 A4 B4 G4 A4 F#4 D4 D5 D5 C#5",
    ":1/4 D5 C#5 D5 D4 C#4 A4 E4 F#4 D4 D5 C#5 B4 C#5 F#5 A5 B5 G5 F#5 E5 G5 F#5 E5 D5 C#5 B4 A4 G4 F#4 E4 G4 F#4 E4",
    ":1/4 D4 E4 F#4 G4 A4 E4 A4 G4 F#4 B4 A4 G4 A4 G4 F#4 E4 D4 B3 B4 C#5 D5 C#5 B4 A4 G4 F#4 E4 B4 A4 B4 A4 G4",
    ":1/2 F#4 F#5 E5 E4 D4 D5 C#5 C#4 B3 B4 A4 A3 B3 B4 C#5 C#4",
    ":1/2 A5 F#5:1/4 G5 A5:1/2 F#5:1/4 G5 A5 A4 B4 C#5 D5 E5 F#5 G5 F#5:1/2 D5:1/4 E5 F#5:1/2 F#4:1/4 G4 A4 B4 A4 G4 A4 F#4 G4 A4",
    ":1/2 G4 B4:1/4 A4 G4:1/2 F#4:1/4 E4 F#4 E4 D4 E4 F#4 G4 A4 B4 G4:1/2 B4:1/4 A4 B4:1/2 C#5:1/4 D5 A4 B4 C#5 D5 E5 F#5 G5 A5",
    ":1 F#5 F#5:1/2 E5 D5:1 D5:1/2 C#5 B4:1 B4:1/2 A4 B4:1 C#5",
    ":1/2 D5 C#5 B4 C#5 D5 C#5 D5 E5 F#5 E5 D5 E5 F#5 E5 D5 E5",
    "F#5:3/2 E5:1/2 D5:3/2 C#5:1/2 B4:3/2 A4:1/2 B4:1 C#5",
    ":1/4 F#5 A5 F#5 A5 E5 A5 E5 A5 D5 F#5 D5 F#5 C#5 F#5 C#5 F#5 B4 D5 B4 D5 A4 D5 A4 D5 B4 D5 B4 D5 C#5 E5 C#5 E5",
    ":1/4 D5 F#5 A5 F#5 C#5 E5 A5 E5 B4 D5 F#5 D5 A4 C#5 F#5 C#5 G4 B4 D5 B4 F#4 A4 D5 A4 G4 B4 D5 B4 A4 C#5 E5 C#5",
    ":1/2 F#5 D5 E5 C#5 D5 B4 C#5 A4 B4 G4 A4 F#4 G4 B4 A4 C#5",
    ":1/2 D5 A4 A4 E4 F#4 D4 C#4 A3 D4 B3 A3 F#3 G3 B3 A3 C#4",
]

# The order in which the chain unfolds: the variations once, then a second round that
# grows to the loudest and quickest, and the plain lines of the beginning to end with.
ORDER = list(range(16)) + [3, 4, 5, 12, 13, 6, 7, 4, 5, 12, 13, 8, 9, 10, 11, 14, 15, 7, 6, 2, 1, 0]
# The dynamic of each step of the chain: a slow swell to the middle of the second round.
LOUDNESS = ["!p", "!p", "!mp", "!mp", "!mf", "!mf", "!mf", "!f", "!f", "!mf", "!mf", "!mf",
            "!f", "!f", "!mf", "!mp", "!mf", "!mf", "!f", "!f", "!f", "!f", "!ff", "!ff",
            "!ff", "!ff", "!f", "!f", "!mf", "!mf", "!f", "!f", "!mf", "!mf", "!mp", "!mp",
            "!p", "!p"]


def build(score):
    cello = score.part("Cello", 42, 0, volume=96, pan=64, reverb=60)
    harpsichord = score.part("Harpsichord", 6, 1, volume=64, pan=80, reverb=50)
    violins = [score.part(f"Violin {n + 1}", 40, 2 + n, volume=100, pan=pan, reverb=70)
               for n, pan in enumerate((34, 64, 94))]
    grounds = len(ORDER) + 3
    for n in range(grounds):
        cello.play(f"!mf :1 {GROUND}", at=8 * n)
        if n > 0:
            harpsichord.play(f"!mp :1 {CHORDS}", at=8 * n, legato="0.6")
    for entry, violin in enumerate(violins):
        for n, (index, loud) in enumerate(zip(ORDER, LOUDNESS)):
            violin.play(f"{loud} {VARIATIONS[index]}", at=8 * (n + 1 + entry))
    final = 8 * grounds
    cello.play("!mf D2+D3:4", at=final)
    harpsichord.play("!mf D3+A3+F#4+A4+D5:4", at=final, legato="1")
    for voice, note in zip(violins, ("D5", "A4", "F#4")):
        voice.play(f"!mf {note}:4", at=final)
    score.change_tempo(final - 8, "0.92")
    score.change_tempo(final - 4, "0.8")
    score.change_tempo(final, "0.65")
