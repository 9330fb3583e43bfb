"""MPEG audio frames, the Xing/LAME information frame and the ID3v2.4 tag of a built-in track.

LAME writes its own information frame only when the whole Xing header with its table of
contents and the LAME extension fits into one frame of the audio's bit rate; at 24 and
48 kbit/s it does not, and LAME then writes none. So the generator has LAME write plain
audio frames and puts the information frame in front itself, in the layout LAME uses, in a
frame of the audio's version, sample rate and channel mode whose bit rate is the lowest one,
at or above the audio's, that holds it.
"""

from dataclasses import dataclass
import struct

BITRATES = {
    1: [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    2: [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
}
SAMPLE_RATES = {1: [44100, 48000, 32000], 2: [22050, 24000, 16000]}
VERSION_BITS = {1: 3, 2: 2}
MODES = {0: "stereo", 1: "joint stereo", 2: "dual channel", 3: "mono"}

# The fixed part of LAME's information frame after the side information: "Info", flags,
# frame count, byte count, 100 table entries, quality; then the 36-byte LAME extension.
XING_SIZE = 4 + 4 + 4 + 4 + 100 + 4
LAME_SIZE = 36
ENCODER_DELAY = 576


@dataclass
class Frame:
    offset: int
    size: int
    version: int
    kbps: int
    rate: int
    padding: int
    mode: int

    @property
    def samples(self):
        return 1152 if self.version == 1 else 576


def frame_size(version, kbps, rate, padding=0):
    return (144 if version == 1 else 72) * kbps * 1000 // rate + padding


def side_info_size(version, mode):
    if version == 1:
        return 17 if mode == 3 else 32
    return 9 if mode == 3 else 17


def parse_header(data, offset):
    b = data[offset : offset + 4]
    if len(b) < 4 or b[0] != 0xFF or (b[1] & 0xE0) != 0xE0:
        raise ValueError(f"no frame sync at byte {offset}")
    version = {3: 1, 2: 2}.get((b[1] >> 3) & 3)
    if version is None or (b[1] >> 1) & 3 != 1:
        raise ValueError(f"not MPEG-1/2 Layer III at byte {offset}")
    kbps = BITRATES[version][b[2] >> 4]
    rate = SAMPLE_RATES[version][(b[2] >> 2) & 3]
    padding = (b[2] >> 1) & 1
    mode = b[3] >> 6
    return Frame(offset, frame_size(version, kbps, rate, padding), version, kbps, rate, padding, mode)


def frames(data):
    out = []
    offset = 0
    while offset < len(data):
        frame = parse_header(data, offset)
        out.append(frame)
        offset += frame.size
    if offset != len(data):
        raise ValueError("the last frame runs past the end")
    return out


def audio_bytes(version, kbps, rate, count):
    """Bytes of `count` CBR frames as LAME pads them: the first frame never, later frames
    whenever the accumulated fraction of a byte runs out (the slot-lag method)."""
    scaled = (144 if version == 1 else 72) * kbps * 1000
    whole, fraction = divmod(scaled, rate)
    lag = fraction
    total = 0
    for _ in range(count):
        lag -= fraction
        padded = lag < 0
        if padded:
            lag += rate
        total += whole + padded
    return total


def info_kbps(version, kbps, rate, mode):
    needed = 4 + side_info_size(version, mode) + XING_SIZE + LAME_SIZE
    for candidate in BITRATES[version][1:]:
        if candidate >= kbps and frame_size(version, candidate, rate) >= needed:
            return candidate
    raise ValueError("no bit rate holds the information frame")


def crc16(data, crc=0):
    """CRC-16 with polynomial 0x8005, reflected, starting from zero: LAME's tag checksum."""
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


@dataclass
class EncoderSettings:
    lowpass_hz: int
    input_rate: int
    padding: int  # samples LAME appended after the music


def info_frame(audio, first, count, settings):
    """The information frame for `count` audio frames `audio` that begin with `first`."""
    kbps = info_kbps(first.version, first.kbps, first.rate, first.mode)
    size = frame_size(first.version, kbps, first.rate)
    header = bytearray(audio[:4])
    header[2] = (BITRATES[first.version].index(kbps) << 4) | (header[2] & 0x0D)
    frame = bytearray(size)
    frame[:4] = header
    stream = size + len(audio)
    at = 4 + side_info_size(first.version, first.mode)
    table = bytes(min(255, 256 * i // 100) for i in range(100))
    xing = b"Info" + struct.pack(">III", 0x0F, count, stream) + table + struct.pack(">I", 57)
    frame[at : at + len(xing)] = xing
    at += len(xing)

    mono = first.mode == 3
    non_optimal = settings.input_rate <= 32000
    source_rate = 0 if settings.input_rate <= 32000 else 2 if settings.input_rate == 48000 else 3 if settings.input_rate > 48000 else 1
    misc = 2 | ((0 if mono else 3) << 2) | (non_optimal << 5) | (source_rate << 6)
    delay, padding = ENCODER_DELAY, settings.padding
    lame = bytearray(b"LAME3.100")
    lame += bytes([0x01, min(255, round(settings.lowpass_hz / 100))])
    lame += bytes(8)  # no peak or ReplayGain: the encoder was asked not to measure them
    lame += bytes([0x14, min(255, first.kbps)])
    lame += bytes([delay >> 4, ((delay & 0x0F) << 4) | (padding >> 8), padding & 0xFF])
    lame += bytes([misc, 0]) + struct.pack(">H", first.kbps)
    lame += struct.pack(">IH", stream, crc16(audio))
    frame[at : at + len(lame)] = lame
    at += len(lame)
    frame[at : at + 2] = struct.pack(">H", crc16(frame[:at]))
    return bytes(frame)


def syncsafe(value):
    if value >= 1 << 28:
        raise ValueError("too large for a syncsafe integer")
    return bytes([(value >> 21) & 0x7F, (value >> 14) & 0x7F, (value >> 7) & 0x7F, value & 0x7F])


def id3_frame(frame_id, body):
    return frame_id.encode() + syncsafe(len(body)) + b"\x00\x00" + body


def id3_text(frame_id, text):
    return id3_frame(frame_id, b"\x03" + text.encode("utf-8"))


def id3_comment(text):
    return id3_frame("COMM", b"\x03eng\x00" + text.encode("utf-8"))


ID3_PADDING = 10


def id3_tag(texts, comment=None):
    """An ID3v2.4 tag: no extended header, no footer, the frames, then ten bytes of padding."""
    body = b"".join(id3_text(frame_id, text) for frame_id, text in texts)
    if comment is not None:
        body += id3_comment(comment)
    body += bytes(ID3_PADDING)
    return b"ID3\x04\x00\x00" + syncsafe(len(body)) + body
