#pragma once

// A small reader of MP3 file structure for the track tests: the ID3v2 tag at the front,
// MPEG-1/2 Layer III frame headers, the side information of each frame and the Xing/LAME
// information frame. It decodes no audio.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dorvatak::test {

using ByteView = std::span<const std::uint8_t>;

enum class ChannelMode { stereo, joint_stereo, dual_channel, mono };

struct FrameHeader {
    int version = 0;  // 1 for MPEG-1, 2 for MPEG-2
    int kbps = 0;
    int rate = 0;
    bool padding = false;
    bool protected_by_crc = false;
    ChannelMode mode = ChannelMode::stereo;

    int channels() const { return mode == ChannelMode::mono ? 1 : 2; }
    int samples() const { return version == 1 ? 1152 : 576; }
    int granules() const { return version == 1 ? 2 : 1; }
    std::size_t size() const {
        return static_cast<std::size_t>((version == 1 ? 144 : 72) * kbps * 1000 / rate + (padding ? 1 : 0));
    }
    // Where the side information starts and how long it is.
    std::size_t side_info_offset() const { return protected_by_crc ? 6 : 4; }
    std::size_t side_info_size() const {
        if (version == 1) {
            return mode == ChannelMode::mono ? 17 : 32;
        }
        return mode == ChannelMode::mono ? 9 : 17;
    }
};

inline std::optional<FrameHeader> parse_frame_header(ByteView at) {
    static constexpr int mpeg1_kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
    static constexpr int mpeg2_kbps[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
    static constexpr int mpeg1_rates[] = {44100, 48000, 32000, -1};
    static constexpr int mpeg2_rates[] = {22050, 24000, 16000, -1};
    if (at.size() < 4 || at[0] != 0xFF || (at[1] & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    const int version_bits = (at[1] >> 3) & 3;
    const int layer_bits = (at[1] >> 1) & 3;
    if ((version_bits != 3 && version_bits != 2) || layer_bits != 1) {
        return std::nullopt;
    }
    FrameHeader h;
    h.version = version_bits == 3 ? 1 : 2;
    h.protected_by_crc = (at[1] & 1) == 0;
    h.kbps = (h.version == 1 ? mpeg1_kbps : mpeg2_kbps)[at[2] >> 4];
    h.rate = (h.version == 1 ? mpeg1_rates : mpeg2_rates)[(at[2] >> 2) & 3];
    h.padding = ((at[2] >> 1) & 1) != 0;
    h.mode = static_cast<ChannelMode>(at[3] >> 6);
    if (h.kbps <= 0 || h.rate <= 0) {
        return std::nullopt;  // free format, a bad bit-rate index or a reserved rate
    }
    return h;
}

// Reads bit fields most significant bit first, as MPEG side information is written.
class BitReader {
public:
    explicit BitReader(ByteView bytes) : bytes_(bytes) {}
    std::uint32_t read(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++position_) {
            const auto byte = bytes_[position_ / 8];
            value = (value << 1) | ((byte >> (7 - position_ % 8)) & 1u);
        }
        return value;
    }
    void skip(int count) { position_ += static_cast<std::size_t>(count); }

private:
    ByteView bytes_;
    std::size_t position_ = 0;
};

struct Granule {
    std::uint32_t part2_3_length = 0;
    std::uint32_t big_values = 0;
    std::uint32_t global_gain = 0;
};

// The per-granule, per-channel fields of a frame's side information that say how much
// coded spectrum the frame carries.
inline std::vector<Granule> parse_side_info(const FrameHeader& h, ByteView frame) {
    BitReader bits(frame.subspan(h.side_info_offset(), h.side_info_size()));
    const int channels = h.channels();
    if (h.version == 1) {
        bits.skip(9 + (channels == 1 ? 5 : 3) + 4 * channels);  // main_data_begin, private, scfsi
    } else {
        bits.skip(8 + (channels == 1 ? 1 : 2));  // main_data_begin, private
    }
    std::vector<Granule> granules;
    for (int g = 0; g < h.granules(); ++g) {
        for (int c = 0; c < channels; ++c) {
            Granule granule;
            granule.part2_3_length = bits.read(12);
            granule.big_values = bits.read(9);
            granule.global_gain = bits.read(8);
            bits.skip(h.version == 1 ? 4 : 9);  // scalefac_compress
            bits.skip(1 + 22);                  // window switching and the fields it selects
            bits.skip(h.version == 1 ? 3 : 2);  // preflag (MPEG-1 only), scale, count1 table
            granules.push_back(granule);
        }
    }
    return granules;
}

inline std::uint32_t syncsafe(ByteView four) {
    return std::uint32_t{four[0]} << 21 | std::uint32_t{four[1]} << 14 | std::uint32_t{four[2]} << 7 | four[3];
}

inline bool is_syncsafe(ByteView four) {
    for (auto byte : four) {
        if (byte & 0x80) {
            return false;
        }
    }
    return true;
}

inline std::uint32_t big_endian32(ByteView four) {
    return std::uint32_t{four[0]} << 24 | std::uint32_t{four[1]} << 16 | std::uint32_t{four[2]} << 8 | four[3];
}

struct Id3Frame {
    std::string id;
    std::uint16_t flags = 0;
    std::vector<std::uint8_t> body;
};

struct Id3Tag {
    int major = 0;
    int revision = 0;
    int flags = 0;
    std::size_t total_size = 0;  // with the 10-byte header
    std::vector<Id3Frame> frames;
    std::size_t padding = 0;  // zero bytes after the last frame
    bool padding_all_zero = true;
    bool well_formed = false;  // every size field syncsafe and inside the tag

    // A text frame's text without its encoding byte, or nothing.
    std::optional<std::string> text(const std::string& id) const {
        for (const auto& frame : frames) {
            if (frame.id == id && !frame.body.empty()) {
                return std::string(frame.body.begin() + 1, frame.body.end());
            }
        }
        return std::nullopt;
    }
};

// Parses an ID3v2.3/2.4 tag without extended header or unsynchronisation, as the tracks
// carry; anything else leaves well_formed false.
inline std::optional<Id3Tag> parse_id3v2(ByteView file) {
    if (file.size() < 10 || file[0] != 'I' || file[1] != 'D' || file[2] != '3') {
        return std::nullopt;
    }
    Id3Tag tag;
    tag.major = file[3];
    tag.revision = file[4];
    tag.flags = file[5];
    if (!is_syncsafe(file.subspan(6, 4))) {
        return tag;
    }
    tag.total_size = 10 + syncsafe(file.subspan(6, 4));
    if (tag.total_size > file.size()) {
        return tag;
    }
    std::size_t at = 10;
    while (at + 10 <= tag.total_size && file[at] != 0) {
        const auto size_bytes = file.subspan(at + 4, 4);
        if (!is_syncsafe(size_bytes)) {
            return tag;
        }
        const std::size_t size = syncsafe(size_bytes);
        if (at + 10 + size > tag.total_size) {
            return tag;
        }
        Id3Frame frame;
        frame.id.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                        file.begin() + static_cast<std::ptrdiff_t>(at + 4));
        frame.flags = static_cast<std::uint16_t>(file[at + 8] << 8 | file[at + 9]);
        frame.body.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 10),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 10 + size));
        tag.frames.push_back(std::move(frame));
        at += 10 + size;
    }
    tag.padding = tag.total_size - at;
    for (std::size_t i = at; i < tag.total_size; ++i) {
        tag.padding_all_zero = tag.padding_all_zero && file[i] == 0;
    }
    tag.well_formed = true;
    return tag;
}

struct InfoFrame {
    std::string marker;  // "Info" for constant, "Xing" for variable bit rate
    std::optional<std::uint32_t> frames;
    std::optional<std::uint32_t> bytes;
    bool has_lame_extension = false;
    bool lame_crc_matches = false;
};

// CRC-16 with polynomial 0x8005 in reflected form, from zero: the LAME extension's checksum.
inline std::uint16_t crc16(ByteView bytes) {
    std::uint16_t crc = 0;
    for (auto byte : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ byte);
        for (int i = 0; i < 8; ++i) {
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
    }
    return crc;
}

// The Xing/LAME information in `frame`, if the frame carries it where it belongs: right
// after the side information.
inline std::optional<InfoFrame> parse_info_frame(const FrameHeader& h, ByteView frame) {
    std::size_t at = h.side_info_offset() + h.side_info_size();
    if (frame.size() < at + 8) {
        return std::nullopt;
    }
    InfoFrame info;
    info.marker.assign(frame.begin() + static_cast<std::ptrdiff_t>(at),
                       frame.begin() + static_cast<std::ptrdiff_t>(at + 4));
    if (info.marker != "Info" && info.marker != "Xing") {
        return std::nullopt;
    }
    const std::uint32_t flags = big_endian32(frame.subspan(at + 4, 4));
    at += 8;
    const auto field = [&](std::uint32_t bit, std::size_t size) -> std::optional<std::uint32_t> {
        if (!(flags & bit) || frame.size() < at + size) {
            return std::nullopt;
        }
        const auto value = size == 4 ? big_endian32(frame.subspan(at, 4)) : 0u;
        at += size;
        return value;
    };
    info.frames = field(1, 4);
    info.bytes = field(2, 4);
    field(4, 100);  // table of contents
    field(8, 4);    // quality
    constexpr std::size_t lame_size = 36;
    if (frame.size() >= at + lame_size && frame[at] == 'L' && frame[at + 1] == 'A' && frame[at + 2] == 'M' &&
        frame[at + 3] == 'E') {
        info.has_lame_extension = true;
        const std::size_t crc_at = at + lame_size - 2;
        const std::uint16_t stored = static_cast<std::uint16_t>(frame[crc_at] << 8 | frame[crc_at + 1]);
        info.lame_crc_matches = stored == crc16(frame.first(crc_at));
    }
    return info;
}

}  // namespace dorvatak::test
