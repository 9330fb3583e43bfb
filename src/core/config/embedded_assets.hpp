#pragma once

#include <cstdint>
#include <span>

// Byte ranges that the build put into the executable's read-only data (cmake/Embed.cmake).
#define DORVATAK_DECLARE_BLOB(symbol)       \
    extern "C" const std::uint8_t symbol[]; \
    extern "C" const std::uint8_t symbol##_end[];

DORVATAK_DECLARE_BLOB(dorvatak_icon_32_rgba)
DORVATAK_DECLARE_BLOB(dorvatak_test_cert_pem)

namespace dorvatak::config {

inline std::span<const std::uint8_t> blob(const std::uint8_t* begin, const std::uint8_t* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

#define DORVATAK_BLOB(symbol) ::dorvatak::config::blob(symbol, symbol##_end)

}  // namespace dorvatak::config
