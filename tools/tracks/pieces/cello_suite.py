"""J. S. Bach, Cello Suite No. 1 in G major, BWV 1007: Prelude, for solo cello.

The opening bars as Bach wrote them; the middle is carried on in the same broken-chord
figure over the prelude's harmonic plan (dominant pedal, chromatic climb) and closes on the
final G major chord.
"""


def figure(bass, inner, top, middle):
    """One bar of the prelude's figure: bass, inner, top, middle, top, inner, top, inner, twice."""
    half = f"{bass} {inner} {top} {middle} {top} {inner} {top} {inner}"
    return f"{half} {half}"


OPENING = [
    "G2 D3 B3 A3 B3 D3 B3 D3 G2 D3 B3 A3 B3 D3 B3 D3",
    "G2 E3 C4 B3 C4 E3 C4 E3 G2 E3 C4 B3 C4 E3 C4 E3",
    "G2 F#3 C4 B3 C4 F#3 C4 F#3 G2 F#3 C4 B3 C4 F#3 C4 F#3",
    "G2 G3 B3 A3 B3 G3 B3 G3 G2 G3 B3 A3 B3 G3 B3 F#3",
    "G2 E3 B3 A3 B3 G3 F#3 G3 E3 G3 F#3 G3 B2 D3 C#3 B2",
    "C#3 G3 A3 G3 A3 G3 A3 G3 C#3 G3 A3 G3 A3 G3 A3 G3",
    "F#3 A3 D4 C#4 D4 A3 G3 A3 F#3 A3 G3 A3 D3 F#3 E3 D3",
    "E2 B2 G3 F#3 G3 B2 G3 B2 E2 B2 G3 F#3 G3 B2 G3 B2",
    "E2 C#3 D3 E3 D3 C#3 B2 A2 G3 F#3 E3 D4 C#4 B3 A3 G3",
    "F#3 E3 D3 D4 A3 D4 F#3 A3 D3 E3 F#3 A3 G3 F#3 E3 D3",
]

MIDDLE = [
    figure("G#2", "D3", "B3", "A3"),
    figure("A2", "E3", "C4", "B3"),
    figure("A2", "C#3", "G3", "E3"),
    figure("D2", "A2", "F#3", "D3"),
    figure("D2", "B2", "G3", "F#3"),
    figure("D2", "C3", "A3", "G3"),
    figure("D2", "C3", "F#3", "E3"),
    figure("G2", "B2", "G3", "D3"),
    figure("C3", "E3", "G3", "F#3"),
    figure("A2", "E3", "C4", "B3"),
    figure("D3", "F#3", "C4", "A3"),
    figure("G2", "D3", "B3", "A3"),
    figure("C3", "G3", "E4", "D4"),
    figure("C3", "F#3", "E4", "D4"),
    figure("B2", "G3", "D4", "C4"),
    figure("B2", "F3", "D4", "C4"),
    figure("A2", "E3", "C4", "B3"),
    figure("A2", "D3", "C4", "F#3"),
    figure("G2", "D3", "B3", "G3"),
    figure("E2", "B2", "G3", "E3"),
    figure("A2", "E3", "C#4", "G3"),
    figure("D3", "A3", "F#4", "D4"),
    "D3 A3 D4 C#4 D4 A3 F#3 A3 D3 A3 C4 B3 C4 A3 F#3 A3",
]

# The long dominant pedal: the open D under a rising line, then the climb to the top.
PEDAL = [
    "D3 A3 C4 B3 C4 A3 C4 A3 D3 A3 C4 B3 C4 A3 C4 A3",
    "D3 Bb3 C#4 Bb3 C#4 Bb3 C#4 Bb3 D3 Bb3 C#4 Bb3 C#4 Bb3 C#4 Bb3",
    "D3 B3 D4 B3 D4 B3 D4 B3 D3 C4 D4 C4 D4 C4 D4 C4",
    "D3 C#4 D4 C#4 D4 C#4 D4 C#4 D3 D4 E4 D4 E4 D4 E4 D4",
    "D3 D4 F#4 D4 F#4 D4 F#4 D4 D3 E4 G4 E4 G4 E4 G4 E4",
    "D3 F#4 A4 F#4 A4 F#4 A4 F#4 D3 G4 A4 G4 A4 G4 A4 G4",
    "D3 A3 F#4 E4 F#4 A3 F#4 A3 D3 A3 G4 F#4 G4 A3 G4 A3",
    "D3 A3 A4 G4 A4 A3 A4 A3 D3 A3 F#4 E4 F#4 A3 F#4 A3",
    "D3 A3 D4 C4 B3 A3 G3 F#3 E3 D3 C3 B2 A2 G2 F#2 E2",
]

CLOSE = [
    "D2 A2 F#3 E3 F#3 A2 F#3 A2 D2 A2 F#3 E3 F#3 A2 F#3 A2",
    "D2 B2 G3 F#3 G3 B2 G3 B2 D2 C3 A3 G3 A3 C3 A3 C3",
    "G2 D3 B3 A3 B3 D3 B3 D3 G2 D3 B3 A3 B3 D3 B3 D3",
    "G2 E3 C4 B3 C4 E3 C4 E3 G2 F#3 C4 B3 C4 F#3 C4 F#3",
    "G2 D3 B3 A3 B3 D3 B3 D3 G2 D3 G3 A3 B3 A3 G3 F#3",
]


def build(score):
    cello = score.part("Cello", 42, 0, volume=110, reverb=50, legato="1")
    dynamics = ["!mp"] * 4 + ["!mf"] * 6 + ["!mp"] * 8 + ["!mf"] * 15 + ["!f"] * 9 + ["!mf"] * 5
    bars = OPENING + MIDDLE + PEDAL + CLOSE
    for dynamic, bar in zip(dynamics, bars):
        cello.play(f"{dynamic} :1/4 {bar}")
    cello.play("!f G2+D3+B3+G4:4")
    end = cello.cursor
    score.change_tempo(end - 8, "0.9")
    score.change_tempo(end - 4, "0.7")
