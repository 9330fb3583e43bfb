// Checks the seven committed track files against their table: container shape, audio
// format, frame count, duration, and that they carry sound.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "mp3_frames.hpp"

namespace {

using dorvatak::test::ChannelMode;

struct TrackRow {
    const char* name;
    std::size_t bytes;
    int version;
    int rate;
    ChannelMode mode;
    int kbps;
    std::size_t frames;
    int tenths_of_second;
};

// 4,343 frames of 1,152 samples at 44.1 kHz last 113.4498 s, so klasik-3 rounds to 113.4 s.
const TrackRow rows[] = {
    {"klasik-1.mp3", 511'126, 2, 22'050, ChannelMode::mono, 24, 6'519, 1703},
    {"klasik-2.mp3", 2'358'105, 1, 44'100, ChannelMode::joint_stereo, 48, 15'038, 3928},
    {"klasik-3.mp3", 1'362'015, 1, 44'100, ChannelMode::joint_stereo, 96, 4'343, 1134},
    {"klasik-4.mp3", 1'000'828, 1, 44'100, ChannelMode::joint_stereo, 48, 6'382, 1667},
    {"klasik-5.mp3", 2'022'957, 1, 48'000, ChannelMode::joint_stereo, 48, 14'046, 3371},
    {"klasik-6.mp3", 2'773'533, 1, 44'100, ChannelMode::joint_stereo, 112, 7'582, 1981},
    {"klasik-7.mp3", 4'803'979, 1, 44'100, ChannelMode::joint_stereo, 112, 13'134, 3431},
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const TrackRow& row, std::ostream* out) { *out << row.name; }

std::vector<std::uint8_t> read_track(const std::string& name) {
    std::ifstream in(std::string(DORVATAK_SOURCE_DIR) + "/tracks/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TrackFile : public ::testing::TestWithParam<TrackRow> {};

TEST_P(TrackFile, MatchesItsTableRow) {
    const TrackRow& row = GetParam();
    const std::vector<std::uint8_t> file = read_track(row.name);
    ASSERT_EQ(file.size(), row.bytes);
    const dorvatak::test::ByteView bytes(file);

    // ID3v2.4 tag: no extended header, footer or unsynchronisation; three text frames;
    // ten bytes of zero padding.
    const auto tag = dorvatak::test::parse_id3v2(bytes);
    ASSERT_TRUE(tag.has_value());
    ASSERT_TRUE(tag->well_formed);
    EXPECT_EQ(tag->major, 4);
    EXPECT_EQ(tag->revision, 0);
    EXPECT_EQ(tag->flags, 0);
    EXPECT_GE(tag->total_size, 67u);
    EXPECT_LE(tag->total_size, 921u);
    EXPECT_EQ(tag->padding, 10u);
    EXPECT_TRUE(tag->padding_all_zero);
    for (const char* id : {"TIT2", "TCOM", "TPE1"}) {
        const auto text = tag->text(id);
        ASSERT_TRUE(text.has_value()) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
    for (const auto& frame : tag->frames) {
        EXPECT_EQ(frame.flags, 0) << frame.id;
        ASSERT_FALSE(frame.body.empty()) << frame.id;
        EXPECT_LE(frame.body[0], 3) << frame.id << ": not an ID3v2.4 text encoding";
    }

    // The information frame: same stream parameters as the audio, constant bit rate, and
    // the count of the frames after it.
    std::size_t at = tag->total_size;
    const auto info_header = dorvatak::test::parse_frame_header(bytes.subspan(at));
    ASSERT_TRUE(info_header.has_value());
    EXPECT_EQ(info_header->version, row.version);
    EXPECT_EQ(info_header->rate, row.rate);
    EXPECT_EQ(info_header->mode, row.mode);
    ASSERT_LE(at + info_header->size(), file.size());
    const auto info = dorvatak::test::parse_info_frame(*info_header, bytes.subspan(at, info_header->size()));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->marker, "Info");
    ASSERT_TRUE(info->frames.has_value());
    EXPECT_EQ(*info->frames, row.frames);
    if (info->bytes) {
        EXPECT_EQ(*info->bytes, file.size() - tag->total_size);
    }
    EXPECT_TRUE(info->has_lame_extension);
    EXPECT_TRUE(info->lame_crc_matches);
    at += info_header->size();

    // Audio frames up to the very last byte: nothing trails them.
    std::size_t frames = 0;
    std::size_t frames_with_spectrum = 0;
    while (at < file.size()) {
        const auto h = dorvatak::test::parse_frame_header(bytes.subspan(at));
        ASSERT_TRUE(h.has_value()) << "no audio frame at byte " << at;
        ASSERT_EQ(h->version, row.version) << "frame " << frames;
        ASSERT_EQ(h->rate, row.rate) << "frame " << frames;
        ASSERT_EQ(h->mode, row.mode) << "frame " << frames;
        ASSERT_EQ(h->kbps, row.kbps) << "frame " << frames;
        ASSERT_LE(at + h->size(), file.size()) << "frame " << frames << " runs past the end";
        bool spectrum = false;
        for (const auto& granule : dorvatak::test::parse_side_info(*h, bytes.subspan(at, h->size()))) {
            spectrum = spectrum || (granule.part2_3_length > 0 && granule.big_values > 0);
        }
        frames_with_spectrum += spectrum ? 1 : 0;
        at += h->size();
        ++frames;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(frames, row.frames);

    // Duration in tenths of a second, rounded to the nearest.
    const auto samples = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(info_header->samples());
    const auto tenths =
        (samples * 10 + static_cast<std::uint64_t>(row.rate) / 2) / static_cast<std::uint64_t>(row.rate);
    EXPECT_EQ(tenths, static_cast<std::uint64_t>(row.tenths_of_second));

    // A silent frame codes no spectrum in any granule. Music has quiet moments, but a track
    // that is mostly silent frames is broken.
    EXPECT_GE(frames_with_spectrum * 100, frames * 95)
        << frames_with_spectrum << " of " << frames << " frames carry sound";
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackFile, ::testing::ValuesIn(rows),
                         [](const auto& info) { return "klasik_" + std::to_string(info.index + 1); });

TEST(TracksTotal, AddUpToTheLibrarySize) {
    std::size_t total = 0;
    for (const auto& row : rows) {
        total += read_track(row.name).size();
    }
    EXPECT_EQ(total, 14'832'543u);
}

}  // namespace
