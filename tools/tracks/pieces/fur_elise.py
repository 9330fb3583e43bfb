"""Ludwig van Beethoven, Bagatelle No. 25 in A minor, WoO 59, "Für Elise", for piano.

The rondo theme, its C major episode and the F major episode with the arpeggio run back into
the theme; each episode ends on the theme's upbeat, in the order theme twice, C major, theme, F major, theme twice, C major, theme.
Durations are in quarter notes: a bar of 3/8 lasts 3/2.
"""

PICKUP_RIGHT = ":1/4 E5 D#5"
THEME_RIGHT = [
    ":1/4 E5 D#5 E5 B4 D5 C5",
    ":1/2 A4 :1/4 r C4 E4 A4",
    ":1/2 B4 :1/4 r E4 G#4 B4",
    ":1/2 C5 :1/4 r E4 E5 D#5",
    ":1/4 E5 D#5 E5 B4 D5 C5",
    ":1/2 A4 :1/4 r C4 E4 A4",
    ":1/2 B4 :1/4 r E4 C5 B4",
]
THEME_LEFT = [
    ":3/2 r",
    ":1/4 A2 E3 A3 r:3/4",
    ":1/4 E2 E3 G#3 r:3/4",
    ":1/4 A2 E3 A3 r:3/4",
    ":3/2 r",
    ":1/4 A2 E3 A3 r:3/4",
    ":1/4 E2 E3 G#3 r:3/4",
]
# The last bar of the theme: back to its own beginning, or on into an episode.
TO_THEME = (":1/2 A4 :1/4 r E5 D#5", ":1/4 A2 E3 A3 r:3/4")
TO_EPISODE = (":1/2 A4 :1/4 B4 C5 D5", ":1/4 A2 E3 A3 r:3/4")
TO_END = (":3/2 A4", ":3/2 A2+E3+A3")

C_MAJOR_RIGHT = [
    ":3/4 E5 :1/4 G4 F5 E5",
    ":3/4 D5 :1/4 F4 E5 D5",
    ":3/4 C5 :1/4 E4 D5 C5",
    ":1/2 B4 :1/4 r E4 E5 r",
    ":1/4 r E5 E6 r r D#5",
    ":1/4 E5 r r D#5 E5 D#5",
]
C_MAJOR_LEFT = [
    ":1/4 C3 G3 C4 r:3/4",
    ":1/4 G2 G3 B3 r:3/4",
    ":1/4 A2 E3 A3 r:3/4",
    ":1/4 E2 E3 E4 r:3/4",
    ":3/2 r",
    ":3/2 r",
]

F_MAJOR_RIGHT = [
    "C5:1/2 F5:3/4 E5:1/4",
    "E5:1/2 D5 Bb5",
    ":1/4 A5 A5 G5 F5 E5 D5",
    ":1/4 C5 Bb4 A4 A4 G4 A4",
    "Bb4:1/4 C5:1/2 D5:1/4 D#5:1/2",
    "E5:3/4 E5:1/4 F5 A4",
    "C5:1 D5:1/4 B4",
    ":1/4 C5 G5 G4 G5 A4 G5",
    ":1/4 B4 G5 C5 G5 D5 G5",
    ":1/4 E5 G5 C6 B5 A5 G5",
    ":1/4 F5 E5 D5 G5 F5 D5",
    ":1/4 E5 F5 E5 D#5 E5 B4",
    ":1/4 E5 D#5 E5 B4 E5 D#5",
    ":1/4 E5 B4 E5 r E5 D#5",
]
F_MAJOR_LEFT = [
    ":1/4 F2 C3 A3 C4 A3 C3",
    ":1/4 Bb2 F3 Bb3 D4 Bb3 F3",
    ":1/4 F2 C3 A3 C4 A3 C3",
    ":1/4 C3 G3 Bb3 C4 Bb3 G3",
    ":1/4 F2 C3 A3 C4 A3 C3",
    ":1/4 C3 G3 C4 G3 C4 G3",
    ":1/4 G2 F3 G3 F3 G3 F3",
    ":1/2 E3+G3+C4 r:1",
    ":1/2 F3+G3+B3 r:1",
    ":1/2 E3+G3+C4 r:1",
    ":1/2 F3+G3+B3 r:1",
    ":3/2 r",
    ":3/2 r",
    ":3/2 r",
]


def theme(right, left, ending, loud):
    start = max(right.cursor, left.cursor)
    right.play(f"{loud} " + " ".join(THEME_RIGHT), at=start)
    left.play(f"{loud} " + " ".join(THEME_LEFT), at=start)
    end = max(right.cursor, left.cursor)
    right.play(ending[0], at=end)
    left.play(ending[1], at=end)
    for bar in range(8):
        right.pedal(start + bar * 1.5, start + (bar + 1) * 1.5)


def episode(right, left, right_bars, left_bars, loud):
    start = max(right.cursor, left.cursor)
    right.play(f"{loud} " + " ".join(right_bars), at=start)
    left.play(f"{loud} " + " ".join(left_bars), at=start)


def build(score):
    right = score.part("Piano", 0, 0, volume=110, reverb=45, legato="1")
    left = score.part("Piano (left hand)", 0, 0, volume=110, reverb=45, legato="1")
    right.play("!p " + PICKUP_RIGHT, at=0)
    left.rest("1/2")
    theme(right, left, TO_THEME, "!p")
    theme(right, left, TO_EPISODE, "!p")
    episode(right, left, C_MAJOR_RIGHT, C_MAJOR_LEFT, "!mp")
    theme(right, left, TO_EPISODE, "!p")
    episode(right, left, F_MAJOR_RIGHT, F_MAJOR_LEFT, "!mf")
    theme(right, left, TO_THEME, "!p")
    theme(right, left, TO_EPISODE, "!mp")
    episode(right, left, C_MAJOR_RIGHT, C_MAJOR_LEFT, "!mp")
    theme(right, left, TO_END, "!pp")
    end = right.cursor
    score.change_tempo(end - 3, "0.85")
    score.change_tempo(end - 1.5, "0.7")
