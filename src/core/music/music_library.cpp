#include "music/music_library.hpp"

#include <array>
#include <cstdint>
#include <span>

#include "music/base64.hpp"

// The seven tracks, put into the executable's read-only data by the build.
extern "C" {
extern const std::uint8_t dorvatak_klasik_1[], dorvatak_klasik_1_end[];
extern const std::uint8_t dorvatak_klasik_2[], dorvatak_klasik_2_end[];
extern const std::uint8_t dorvatak_klasik_3[], dorvatak_klasik_3_end[];
extern const std::uint8_t dorvatak_klasik_4[], dorvatak_klasik_4_end[];
extern const std::uint8_t dorvatak_klasik_5[], dorvatak_klasik_5_end[];
extern const std::uint8_t dorvatak_klasik_6[], dorvatak_klasik_6_end[];
extern const std::uint8_t dorvatak_klasik_7[], dorvatak_klasik_7_end[];
}

namespace dorvatak::music {
namespace {

struct Track {
    std::string_view name;
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

constexpr std::array<Track, 7> tracks{{
    {"klasik-1.mp3", dorvatak_klasik_1, dorvatak_klasik_1_end},
    {"klasik-2.mp3", dorvatak_klasik_2, dorvatak_klasik_2_end},
    {"klasik-3.mp3", dorvatak_klasik_3, dorvatak_klasik_3_end},
    {"klasik-4.mp3", dorvatak_klasik_4, dorvatak_klasik_4_end},
    {"klasik-5.mp3", dorvatak_klasik_5, dorvatak_klasik_5_end},
    {"klasik-6.mp3", dorvatak_klasik_6, dorvatak_klasik_6_end},
    {"klasik-7.mp3", dorvatak_klasik_7, dorvatak_klasik_7_end},
}};

}  // namespace

Result<TextParts> klasik_text(std::string_view name) {
    // Only a whole, exact table name matches, so the name can never reach anything but
    // the seven embedded byte ranges: it is compared, never looked up or opened.
    for (const Track& track : tracks) {
        if (name == track.name) {
            return base64_parts(std::span<const std::uint8_t>(track.begin, track.end));
        }
    }
    return Result<TextParts>::failure("bilinmeyen parça");
}

Result<std::string> klasik_file(std::string_view name) {
    auto text = klasik_text(name);
    if (!text) return Result<std::string>::failure(text.error());
    return text.value().join();
}

}  // namespace dorvatak::music
