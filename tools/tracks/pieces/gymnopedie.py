"""Erik Satie, Gymnopédie No. 1, for piano ("Lent et douloureux").

The rocking left hand, a low bass on the first beat and a chord on the second, alternates G
and D major sevenths under the long melody; the second phrase turns towards B minor and E
minor, the third to C major, before the opening melody comes back. Durations in quarter
notes, three to the bar.
"""

CHORDS = {
    "G": "G2 B3+D4+F#4",
    "D": "D2 A3+C#4+F#4",
    "F#m": "F#2 A3+C#4+E4",
    "Bm": "B1 F#3+B3+D4",
    "Em": "E2 B3+D4+G4",
    "A": "A1 A3+C#4+E4",
    "C": "C3 E3+G3+B3",
    "Am": "A2 C4+E4+G4",
    "Gb": "G2 B3+D4+G4",
    "Dend": "D2 A3+D4+F#4",
}

PHRASE_1 = (
    "r:1 F#5 A5 | G5 F#5 C#5 | B4 C#5 D5 | A4:3 | F#4:3 | r:3 | r:3 | r:3",
    "G D G D G D G D",
)
PHRASE_2 = (
    "r:1 F#5 A5 | G5 F#5 C#5 | B4 C#5 D5 | A4:3 | C#5:3 | F#5:3 | E5:3 | r:3",
    "G D G D F#m Bm Em A",
)
PHRASE_3 = (
    "r:1 A4 B4 | C5 E5 D5 | B4 D5 C5 | B4:3 | r:1 A4 B4 | C5 E5 D5 | B4 D5 C5 | D5:3",
    "C Am C Am C Am Em D",
)
ENDING = (
    "r:1 F#5 A5 | G5 F#5 C#5 | B4 C#5 D5 | A4:3 | F#4:3 | E4:3 | D4:3 | D4:3",
    "G D G D G A D Dend",
)


def phrase(melody, piano, left, text, loud, start):
    notes, harmony = text
    melody.play(f"{loud} {notes}", at=start)
    for bar, name in enumerate(harmony.split()):
        bass, chord = CHORDS[name].split()
        beat = start + 3 * bar
        left.play(f"{bass}:3", at=beat, legato="1")
        piano.play(f"{chord}:2", at=beat + 1, legato="1")
        left.pedal(beat, beat + 3)
    return start + 3 * len(harmony.split())


def build(score):
    melody = score.part("Piano (melody)", 0, 0, volume=112, reverb=70, legato="1")
    piano = score.part("Piano (chords)", 0, 0, volume=112, reverb=70)
    left = score.part("Piano (bass)", 0, 0, volume=112, reverb=70)
    piano.velocity = left.velocity = 44
    at = phrase(melody, piano, left, ("r:3 r:3 r:3 r:3", "G D G D"), "!p", 0)
    for text, loud in ((PHRASE_1, "!mp"), (PHRASE_2, "!mp"), (PHRASE_3, "!mf"), (PHRASE_1, "!mp"),
                       (PHRASE_2, "!mp"), (PHRASE_3, "!mf"), (ENDING, "!p")):
        at = phrase(melody, piano, left, text, loud, at)
    score.change_tempo(at - 9, "0.9")
    score.change_tempo(at - 3, "0.75")
