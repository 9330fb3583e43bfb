#!/usr/bin/env python3
"""Renders the seven built-in tracks from their scores and writes them, to the byte, in the
form the application carries: an ID3v2.4 tag, a Xing/LAME information frame, CBR audio.

    make_tracks.py --out DIR [--work DIR] [--only N ...] [--plan]

Each track's byte count, audio format and frame count are fixed. The frame count fixes the
number of samples LAME is given; the bit rate then fixes the bytes of the audio frames, and
the tag takes the rest, so every tag text below is exactly as long as its track needs.
--plan prints those budgets without rendering anything.
"""

import argparse
import array
import importlib
import pathlib
import re
import subprocess
import sys
import wave
from dataclasses import dataclass

import mp3file
from score import Score

HERE = pathlib.Path(__file__).resolve().parent
SOUNDFONT = pathlib.Path("/usr/share/sounds/sf2/FluidR3_GM.sf2")
# LAME delays the music by 576 samples and needs 529 more to flush its filter bank; a
# track of n frames therefore holds at most n * frame_samples - 1105 samples of music.
LAME_OVERHEAD = 576 + 529


@dataclass
class Track:
    number: int
    piece: str  # module in pieces/
    version: int  # MPEG version
    rate: int
    mono: bool
    kbps: int
    frames: int
    size: int
    title: str
    composer: str
    performer: str
    comment: str | None = None
    tail: float = 3.0  # seconds the last chord rings before the end of the file

    @property
    def frame_samples(self):
        return 1152 if self.version == 1 else 576

    @property
    def samples(self):
        # Half a frame of slack either way keeps LAME's frame count where it must be.
        return self.frames * self.frame_samples - LAME_OVERHEAD - self.frame_samples // 2

    @property
    def mode(self):
        return 3 if self.mono else 1

    def info_size(self):
        kbps = mp3file.info_kbps(self.version, self.kbps, self.rate, self.mode)
        return mp3file.frame_size(self.version, kbps, self.rate)

    def tag_size(self):
        audio = mp3file.audio_bytes(self.version, self.kbps, self.rate, self.frames)
        return self.size - audio - self.info_size()

    def tag(self):
        texts = [("TIT2", self.title), ("TCOM", self.composer), ("TPE1", self.performer)]
        return mp3file.id3_tag(texts, self.comment)


TRACKS = [
    Track(1, "cello_suite", 2, 22050, True, 24, 6519, 511_126,
          "Suite", "Bach", "Cello"),
    Track(2, "canon", 1, 44100, False, 48, 15038, 2_358_105,
          "Canon in D major", "Johann Pachelbel", "Three violins and continuo",
          ("Pachelbel wrote his Canon and Gigue for three violins and basso continuo in the late "
          "seventeenth century, probably in the 1680s, and it lay almost forgotten until the "
          "twentieth. Over a ground bass of eight notes, D, A, B, F sharp, G, D, G, A, repeated "
          "from the first bar to the last, the three violins play one and the same chain of "
          "variations, each entering two bars after the one before, so that the music is a "
          "strict canon at unison. The variations begin with long notes and grow into quavers, "
          "semiquavers and leaping figures before they settle again. Here a cello plays the "
          "ground, a harpsichord realises the harmony and the three violins sound from left to "
          "right. Made from the project's own score with FluidSynth and the FluidR3 GM sound "
          "font, and encoded with LAME at a constant bit rate.")),
    Track(3, "fur_elise", 1, 44100, False, 96, 4343, 1_362_015,
          "Bagatelle No. 25 in A minor, WoO 59 “Für Elise”", "Ludwig van Beethoven", "Piano",
          ("Beethoven's A minor rondo of 1810, named after the title on its lost autograph: the "
          "theme with its C major and F major episodes. Rendered from our score; LAME.")),
    Track(4, "gymnopedie", 1, 44100, False, 48, 6382, 1_000_828,
          "Gymnopédie No. 1", "Erik Satie", "Piano",
          ("The first of Satie's three Gymnopédies, published in 1888: a slow, plain melody over "
          "a rocking left hand of bass notes and major-seventh chords, lent et douloureux. "
          "Rendered for piano from our own score with FluidSynth; encoded with LAME.")),
    Track(5, "nachtmusik", 1, 48000, False, 48, 14046, 2_022_957,
          "Eine kleine Nachtmusik, K. 525: I. Allegro", "Wolfgang Amadeus Mozart", "Strings and double bass"),
    Track(6, "spring", 1, 44100, False, 112, 7582, 2_773_533,
          "The Four Seasons, Spring, RV 269: I. Allegro", "Antonio Vivaldi", "Violin and strings",
          ("Spring, first movement, from The Four Seasons (of 1725): ritornello and echoes, "
          "birdsong, brooks, a thunderstorm and the birds again, as the sonnet says. Rendered "
          "from our score.")),
    Track(7, "nocturne", 1, 44100, False, 112, 13134, 4_803_979,
          "Nocturne in E-flat major, Op. 9 No. 2", "Frédéric Chopin", "Piano",
          ("Chopin's best-known nocturne, published in 1832: the singing theme over a rocking "
          "left hand, its answer in B-flat, a minor episode, the cadenza and the coda. Rendered "
          "for piano from our own score.")),
]


def plan(track):
    tag = track.tag()
    print(f"klasik-{track.number}.mp3: {track.samples} samples = {track.samples / track.rate:.3f} s, "
          f"info frame {track.info_size()} bytes, tag {track.tag_size()} bytes, "
          f"texts give {len(tag)} ({track.tag_size() - len(tag):+d} to go)")


def render(track, work):
    score = Score()
    importlib.import_module(f"pieces.{track.piece}").build(score)
    music_seconds = track.samples / track.rate - track.tail
    midi = work / f"klasik-{track.number}.mid"
    bpm = score.write_midi(midi, music_seconds, track.tail)
    print(f"klasik-{track.number}: {float(score.end()):.0f} beats at {bpm:.1f} per minute", flush=True)
    wav = work / f"klasik-{track.number}.render.wav"
    subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", str(track.rate), "-O", "s16",
                    "-T", "wav", "-F", str(wav), str(SOUNDFONT), str(midi)],
                   check=True, stdout=subprocess.DEVNULL)
    return wav


def cut(track, rendered, work):
    """The rendering cut or padded to the exact sample count, faded over its last second;
    returns the file and the gain that brings its peak to -1 dBFS."""
    with wave.open(str(rendered), "rb") as source:
        if source.getnchannels() != 2 or source.getsampwidth() != 2 or source.getframerate() != track.rate:
            raise RuntimeError(f"{rendered}: unexpected format")
        pcm = array.array("h", source.readframes(track.samples))
    if sys.byteorder != "little":
        pcm.byteswap()
    pcm.extend([0] * (2 * track.samples - len(pcm)))
    fade = track.rate
    start = 2 * (track.samples - fade)
    for i in range(start, len(pcm)):
        pcm[i] = int(pcm[i] * (len(pcm) - i) / (2 * fade))
    peak = max(max(pcm), -min(pcm), 1)
    if peak >= 32700:
        raise RuntimeError(f"klasik-{track.number}: the rendering clips; lower the synthesizer gain")
    if sys.byteorder != "little":
        pcm.byteswap()
    out = work / f"klasik-{track.number}.wav"
    with wave.open(str(out), "wb") as sink:
        sink.setnchannels(2)
        sink.setsampwidth(2)
        sink.setframerate(track.rate)
        sink.writeframes(pcm.tobytes())
    return out, 0.89 * 32767 / peak


def encode(track, wav, gain, work):
    mp3 = work / f"klasik-{track.number}.lame.mp3"
    result = subprocess.run(
        ["lame", "-t", "--noreplaygain", "--nohist", "--cbr", "-b", str(track.kbps),
         "-m", "m" if track.mono else "j", "--resample", str(track.rate / 1000),
         "--scale", f"{gain:.4f}", str(wav), str(mp3)],
        check=True, capture_output=True, text=True)
    band = re.search(r"transition band:\s*(\d+) Hz -\s*(\d+) Hz", result.stderr)
    if not band:
        raise RuntimeError("LAME did not report its lowpass filter")
    return mp3, int(band.group(2))


def assemble(track, mp3, lowpass, out):
    audio = mp3.read_bytes()
    frames = mp3file.frames(audio)
    first = frames[0]
    expected = (track.version, track.rate, track.kbps, track.mode)
    for frame in frames:
        if (frame.version, frame.rate, frame.kbps, frame.mode) != expected:
            raise RuntimeError(f"klasik-{track.number}: frame at {frame.offset} is not {expected}")
    if len(frames) != track.frames:
        raise RuntimeError(f"klasik-{track.number}: LAME wrote {len(frames)} frames, not {track.frames}")
    padding = track.frames * track.frame_samples - mp3file.ENCODER_DELAY - track.samples
    settings = mp3file.EncoderSettings(lowpass, track.rate, padding)
    data = track.tag() + mp3file.info_frame(audio, first, len(frames), settings) + audio
    if len(data) != track.size:
        raise RuntimeError(f"klasik-{track.number}: {len(data)} bytes, not {track.size}")
    target = out / f"klasik-{track.number}.mp3"
    if target.exists() and target.read_bytes() == data:
        print(f"{target.name}: unchanged", flush=True)
        return
    target.write_bytes(data)
    print(f"{target.name}: {len(data)} bytes written", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=pathlib.Path, default=HERE.parent.parent / "tracks")
    parser.add_argument("--work", type=pathlib.Path, default=pathlib.Path("/tmp/dorvatak-tracks"))
    parser.add_argument("--only", type=int, nargs="*")
    parser.add_argument("--plan", action="store_true")
    parser.add_argument("--reuse", action="store_true", help="keep an earlier encoding (only retag)")
    args = parser.parse_args()
    chosen = [t for t in TRACKS if not args.only or t.number in args.only]
    if args.plan:
        for track in chosen:
            plan(track)
        return
    for track in chosen:
        if len(track.tag()) != track.tag_size():
            plan(track)
            raise SystemExit(f"klasik-{track.number}: the tag texts do not fill the tag")
    args.work.mkdir(parents=True, exist_ok=True)
    args.out.mkdir(parents=True, exist_ok=True)
    for track in chosen:
        mp3 = args.work / f"klasik-{track.number}.lame.mp3"
        lowpass_file = args.work / f"klasik-{track.number}.lowpass"
        if not (args.reuse and mp3.exists() and lowpass_file.exists()):
            wav, gain = cut(track, render(track, args.work), args.work)
            mp3, lowpass = encode(track, wav, gain, args.work)
            lowpass_file.write_text(str(lowpass))
        assemble(track, mp3, int(lowpass_file.read_text()), args.out)


if __name__ == "__main__":
    main()
