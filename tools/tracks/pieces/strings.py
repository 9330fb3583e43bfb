"""Accompaniment for a string orchestra from a chord plan: the cellos and basses on the root,
violas and second violins on repeated eighth notes of the chord, as in a classical allegro."""

from score import transpose

# Root for the cellos, then the three chord notes that violas and second violins share.
VOICINGS = {
    "G": ("G2", "B3", "D4", "G4"),
    "C": ("C3", "C4", "E4", "G4"),
    "Am": ("A2", "A3", "C4", "E4"),
    "D": ("D3", "A3", "D4", "F#4"),
    "D7": ("D3", "A3", "C4", "F#4"),
    "A": ("A2", "A3", "C#4", "E4"),
    "A7": ("A2", "G3", "C#4", "E4"),
    "Em": ("E2", "G3", "B3", "E4"),
    "Bm": ("B2", "B3", "D4", "F#4"),
    "E7": ("E2", "G#3", "D4", "E4"),
    "B7": ("B2", "A3", "D#4", "F#4"),
    "F#7": ("F#2", "A#3", "C#4", "E4"),
    "F": ("F2", "A3", "C4", "F4"),
    "G7": ("G2", "B3", "D4", "F4"),
    "Dm": ("D3", "A3", "D4", "F4"),
    "E": ("E2", "G#3", "B3", "E4"),
    "B": ("B2", "B3", "D#4", "F#4"),
    "C#m": ("C#3", "G#3", "C#4", "E4"),
    "G#7": ("G#2", "G#3", "B#3", "D#4"),
    "F#m": ("F#2", "A3", "C#4", "F#4"),
}


def accompany(viola, second, cello, bass, plan, start, shift=0, loud="!mp"):
    """Plays the plan, one chord name per bar of four beats ("G/D7" splits a bar), from
    beat `start`, moved by `shift` semitones."""
    beat = start
    for bar in plan.split():
        names = bar.split("/")
        length = 4 / len(names)
        for name in names:
            root, low, middle, high = VOICINGS[name]
            eighths = int(length * 2)
            cello.play(transpose(f"{loud} :1 " + " ".join([root] * int(length)), shift), at=beat)
            bass.play(transpose(f"{loud} :2 " + " ".join([root] * max(1, int(length / 2))), shift - 12), at=beat)
            viola.play(transpose(f"{loud} :1/2 " + " ".join([low] * eighths), shift), at=beat, legato="0.7")
            second.play(transpose(f"{loud} :1/2 " + " ".join([f"{middle}+{high}"] * eighths), shift),
                        at=beat, legato="0.7")
            beat += length
    return beat
