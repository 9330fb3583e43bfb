/*
 * Checks a Base64 encoder and the lookup that returns a named track as Base64 text. Encoder output
 * is compared with a slow reference encoder and, in places, turned back into bytes by a separate
 * decoder, so the encoder is never its own judge. The track tests take their expected sizes and
 * names from one constant table and their expected bytes from the files under tracks/, so table
 * and files have to change together. ASSERT guards come before a result is opened or a size is
 * relied on; EXPECT lets a loop go on to its other cases.
 */
#include "music/music_library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "music/base64.hpp"

namespace {

using dorvatak::music::base64_encode;
using dorvatak::music::base64_length;
using dorvatak::music::klasik_file;
using Bytes = std::vector<std::uint8_t>;

// A plain decoder, written apart from the encoder, that accepts only RFC 4648 section 4
// text: whole four-character groups, the standard alphabet, "=" only at the very end.
std::optional<Bytes> decode(std::string_view text) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    Bytes out;
    for (std::size_t at = 0; at < text.size(); at += 4) {
        // Padding is legal only in the final group, so the loop has to know when it is there.
        const bool last = at + 4 == text.size();
        std::uint32_t group = 0;
        int pads = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = text[at + i];
            // The first two characters of a group carry its first byte and can never be padding.
            // An "=" anywhere else falls through to the alphabet search, is not found there, and
            // rejects the text.
            if (c == '=' && last && i >= 2) {
                ++pads;
                // The pad still takes up six zero bits, so the byte shifts below are the same for
                // full and padded groups. "Zm8=" gives 25, 38, 60 and a pad, which is 0x666F00, or
                // "fo".
                group <<= 6;
                continue;
            }
            const auto value = alphabet.find(c);
            // A valid character after a pad is rejected too, so "Zg=A" fails although "A" is in
            // the alphabet.
            if (value == std::string_view::npos || pads > 0) {
                return std::nullopt;
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        // Each pad drops one byte from the end: two pads leave one byte, one pad leaves two.
        if (pads < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (pads < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

// The textbook encoder, one bit group at a time, to compare the fast one against.
std::string reference_encode(const Bytes& bytes) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        // Only the last group can be short. Four bytes make a full group and then one with n = 1.
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = std::uint32_t{bytes[at]} << 16;
        if (n > 1) group |= std::uint32_t{bytes[at + 1]} << 8;
        if (n > 2) group |= bytes[at + 2];
        // The group never exceeds 24 bits, so the top six need no mask. A lone "f" is 0x660000,
        // which gives 25 and 32, hence "Zg==".
        out += alphabet[group >> 18];
        out += alphabet[(group >> 12) & 63];
        out += n > 1 ? alphabet[(group >> 6) & 63] : '=';
        out += n > 2 ? alphabet[group & 63] : '=';
    }
    return out;
}

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

Bytes read_track(const std::string& name) {
    // Binary mode keeps bytes from being translated on platforms that rewrite line ends. If the
    // file can't be opened the result is empty, which then shows up as a mismatch with the decoded
    // track.
    std::ifstream in(std::string(DORVATAK_SOURCE_DIR) + "/tracks/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lengths zero to six cover every remainder modulo three, and so all three endings: none, "==" and
// "=".
TEST(Base64, Rfc4648TestVectors) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [input, expected] : vectors) {
        EXPECT_EQ(base64_encode(bytes_of(input)), expected) << '"' << input << '"';
    }
}

TEST(Base64, EveryByteValueInEveryPosition) {
    // All 256 values, shifted through the three positions of a group and through the
    // six-byte steps of the fast path.
    for (std::size_t shift = 0; shift < 6; ++shift) {
        // The prefix moves each value to another offset. It also changes the total length from 256
        // to 261, so the padding varies as well.
        Bytes input(shift, 0xA5);
        for (int v = 0; v < 256; ++v) {
            input.push_back(static_cast<std::uint8_t>(v));
        }
        const std::string text = base64_encode(input);
        EXPECT_EQ(text, reference_encode(input)) << "shift " << shift;
        EXPECT_EQ(decode(text), input) << "shift " << shift;
    }
}

TEST(Base64, EveryLengthAroundTheStepSizes) {
    // The fixed seed gives the same bytes on each run, so a reported length is enough to reproduce
    // a failure.
    std::mt19937 random(20240601);
    for (std::size_t length = 0; length <= 100; ++length) {
        Bytes input(length);
        for (auto& byte : input) {
            byte = static_cast<std::uint8_t>(random());
        }
        const std::string text = base64_encode(input);
        ASSERT_EQ(text.size(), base64_length(length));
        EXPECT_EQ(text, reference_encode(input)) << "length " << length;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    }
}

TEST(Base64, WritesExactlyItsBufferAndNothingBeyond) {
    for (std::size_t length : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 14u, 15u, 16u}) {
        Bytes input(length, 0xFF);
        const std::size_t size = base64_length(length);
        // "#" is not a Base64 character, so a place left unwritten shows inside the text and a
        // write past the end shows in the eight guard characters.
        std::string buffer(size + 8, '#');
        base64_encode(input, std::span<char>(buffer.data(), size));
        EXPECT_EQ(buffer.substr(0, size), reference_encode(input)) << "length " << length;
        EXPECT_EQ(buffer.substr(size), "########") << "length " << length;
    }
}

// The transport asks for a long text in parts of its own size; any part size that is a
// multiple of the unit must give the same text, each part written within its buffer only.
TEST(Base64, PartsInAnySizeMakeTheWholeText) {
    using dorvatak::music::base64_parts;
    std::mt19937 random(20241215);
    // Zero checks that no part is asked for at all; the others sit around multiples of three and
    // of six, and 1000 needs several parts at most part sizes.
    for (std::size_t length : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 47u, 48u, 49u, 1000u}) {
        Bytes input(length);
        for (auto& byte : input) {
            byte = static_cast<std::uint8_t>(random());
        }
        const auto parts = base64_parts(input);
        ASSERT_EQ(parts.length, base64_length(length));
        ASSERT_EQ(parts.unit, 4u);
        EXPECT_EQ(parts.join(), reference_encode(input)) << "length " << length;
        for (std::size_t part_size : {4u, 8u, 12u, 28u, 64u, 1024u}) {
            std::string text;
            for (std::size_t offset = 0; offset < parts.length; offset += part_size) {
                // The last part may be short: 1000 bytes make 1336 characters, which a part size
                // of 1024 splits into 1024 and 312. Offsets stay multiples of the unit because
                // each part size is one.
                const std::size_t size = std::min(part_size, parts.length - offset);
                std::string buffer(size + 4, '#');
                parts.write_part(offset, std::span<char>(buffer.data(), size));
                ASSERT_EQ(buffer.substr(size), "####") << "length " << length << ", part " << part_size;
                text += buffer.substr(0, size);
            }
            EXPECT_EQ(text, reference_encode(input)) << "length " << length << ", part " << part_size;
        }
    }
}

TEST(Base64, LengthIsFourPerStartedGroupOfThree) {
    // The result is the byte count divided by three, rounded up, times four: 511'126 bytes start
    // 170'376 groups, hence 681'504 characters.
    const std::pair<std::size_t, std::size_t> lengths[] = {
        {0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 8}, {511'126, 681'504}, {2'358'105, 3'144'140}, {4'803'979, 6'405'308},
    };
    for (const auto& [bytes, characters] : lengths) {
        EXPECT_EQ(base64_length(bytes), characters) << bytes;
    }
}

struct TrackReply {
    const char* name;
    std::size_t bytes;
    std::size_t characters;
    std::string_view ending;  // the padding the text must end in
};

// The columns depend on each other: 511'126 leaves remainder one modulo three, so its text ends in
// "==", while a multiple of three has no padding.
const TrackReply replies[] = {
    {"klasik-1.mp3", 511'126, 681'504, "=="},     {"klasik-2.mp3", 2'358'105, 3'144'140, ""},
    {"klasik-3.mp3", 1'362'015, 1'816'020, ""},   {"klasik-4.mp3", 1'000'828, 1'334'440, "=="},
    {"klasik-5.mp3", 2'022'957, 2'697'276, ""},   {"klasik-6.mp3", 2'773'533, 3'698'044, ""},
    {"klasik-7.mp3", 4'803'979, 6'405'308, "=="},
};

TEST(MusicLibrary, EachTrackIsItsFileInBase64) {
    for (const auto& track : replies) {
        const auto reply = klasik_file(track.name);
        ASSERT_TRUE(reply.ok()) << track.name;
        const std::string& text = reply.value();
        EXPECT_EQ(text.size(), track.characters) << track.name;
        // One allocation of exactly the final length.
        EXPECT_EQ(text.capacity(), text.size()) << track.name;
        // For "Zg==" the last other character is at index 1, so 4 - 1 - 1 gives two pads.
        const std::size_t pads = text.size() - text.find_last_not_of('=') - 1;
        EXPECT_EQ(pads, track.ending.size()) << track.name;
        // Six characters hold 36 bits: the bytes "ID3", the version byte 4, and four zero bits of
        // the byte after it.
        EXPECT_TRUE(text.starts_with("SUQzBA")) << track.name << ": not an ID3v2.4 tag first";

        const auto decoded = decode(text);
        ASSERT_TRUE(decoded.has_value()) << track.name;
        EXPECT_EQ(decoded->size(), track.bytes) << track.name;
        EXPECT_TRUE(*decoded == read_track(track.name)) << track.name << " differs from tracks/";
    }
}

TEST(MusicLibrary, TheReplyInPartsIsTheSameText) {
    for (const char* name : {"klasik-1.mp3", "klasik-7.mp3"}) {
        const auto whole = klasik_file(name);
        const auto parts = dorvatak::music::klasik_text(name);
        ASSERT_TRUE(whole.ok() && parts.ok()) << name;
        ASSERT_EQ(parts.value().length, whole.value().size()) << name;
        std::string text;
        // The size is a multiple of four, so each offset falls on a group boundary.
        std::string buffer(65'536, '\0');
        for (std::size_t offset = 0; offset < parts.value().length; offset += buffer.size()) {
            const std::size_t size = std::min(buffer.size(), parts.value().length - offset);
            parts.value().write_part(offset, std::span<char>(buffer.data(), size));
            // The buffer is reused, so after a short last part its tail still holds the previous
            // part; only the first size characters belong to the text.
            text.append(buffer, 0, size);
        }
        // Compared inside EXPECT_TRUE so that a failure prints the name and not two texts of up to
        // six million characters.
        EXPECT_TRUE(text == whole.value()) << name;
    }
    EXPECT_EQ(dorvatak::music::klasik_text("klasik-8.mp3").error(), "bilinmeyen parça");
}

TEST(MusicLibrary, TwoCallsGiveTheSameReply) {
    const auto first = klasik_file("klasik-3.mp3");
    const auto second = klasik_file("klasik-3.mp3");
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first.value(), second.value());
    // Both replies are still alive here, so equal addresses could only mean shared storage.
    EXPECT_NE(first.value().data(), second.value().data()) << "replies must not share a cached text";
}

TEST(MusicLibrary, OnlyTheSevenExactNamesAreKnown) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the embedded NUL characters in the length. Without it "klasik-1.mp3\0"
    // would end at the NUL and become a known name.
    const std::string_view unknown[] = {
        "klasik-0.mp3",
        "klasik-8.mp3",
        "klasik-9.mp3",
        "klasik-01.mp3",
        "klasik-10.mp3",
        "KLASIK-1.MP3",
        "Klasik-1.mp3",
        "klasik-1.MP3",
        "klasik-1.Mp3",
        "klasik-1",
        "klasik-1.",
        "klasik-1.mp",
        "klasik-1.mp3x",
        "klasik-1.mp4",
        "klasik-1.mp3.mp3",
        "",
        " ",
        "klasik-",
        "klasik-.mp3",
        "klasik-*.mp3",
        "klasik-?.mp3",
        "klasik-1.mp3 ",
        " klasik-1.mp3",
        "klasik-1.mp3\n",
        "klasik-1.mp3\0"sv,
        "\0klasik-1.mp3"sv,
        "tracks/klasik-1.mp3",
        "/klasik-1.mp3",
        "./klasik-1.mp3",
        "../tracks/klasik-1.mp3",
        "klasik-1.mp3/",
        "tracks\\klasik-1.mp3",
        "klasik-1.mp3/../klasik-2.mp3",
        "klasik\xe2\x80\x90"
        "1.mp3",                // a Unicode hyphen
        "klasik-\xd9\xa1.mp3",  // an Arabic-Indic digit one
        "klasik-1%2Emp3",
    };
    for (const auto name : unknown) {
        const auto reply = klasik_file(name);
        ASSERT_FALSE(reply.ok()) << '"' << name << '"';
        EXPECT_EQ(reply.error(), "bilinmeyen parça");
    }
    // Shows that the lookup does not pass the loop above simply by turning everything down.
    for (const auto& track : replies) {
        EXPECT_TRUE(klasik_file(track.name).ok()) << track.name;
    }
}

TEST(MusicLibrary, UnknownTrackTextIsSixteenCharactersInUtf8) {
    const auto reply = klasik_file("klasik-8.mp3");
    ASSERT_FALSE(reply.ok());
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \xa7 escape.
    EXPECT_EQ(reply.error(),
              "bilinmeyen par\xc3\xa7"
              "a");
    // Sixteen characters take 17 bytes, as "ç" needs two in UTF-8.
    EXPECT_EQ(reply.error().size(), 17u);
}

}  // namespace
