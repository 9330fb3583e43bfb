/*
 * Reads format and size from the first bytes of a PNG or JPEG, and separately checks that the
 * encoded data is structurally whole, without decompressing any pixels. The signature picks the
 * format's header reader; the integrity check takes the format from its caller and does not look
 * at the signature again. Both parsers move an offset through the bytes and compare it with the
 * length before they read.
 */
#include "resources/image_header.hpp"

#include <array>
#include <string>

namespace dorvatak::resources {

namespace {

constexpr std::array<std::uint8_t, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Does no bounds check: the caller must have made sure that at + count bytes are there. Up to four
// bytes fit the result; 0x01 0x02 gives 258.
std::uint32_t big_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | bytes[at + i];
    return value;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    if (bytes.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (bytes[i] != prefix[i]) return false;
    }
    return true;
}

Result<ImageHeader> cut_short(std::string_view format) {
    return Result<ImageHeader>::failure("the " + std::string(format) + " header is cut short");
}

Result<ImageHeader> png_header(std::span<const std::uint8_t> bytes) {
    // Signature, then the IHDR chunk: length (4), type (4), width (4), height (4).
    constexpr std::array<std::uint8_t, 4> ihdr{'I', 'H', 'D', 'R'};
    // 24 is the 8-byte signature plus the four 4-byte fields, so the reads at 12, 16 and 20 all
    // stay inside.
    if (bytes.size() < 24) return cut_short("PNG");
    if (!starts_with(bytes.subspan(12), ihdr)) return Result<ImageHeader>::failure("the PNG image has no IHDR chunk");
    return ImageHeader{ImageFormat::png, big_endian(bytes, 16, 4), big_endian(bytes, 20, 4)};
}

bool is_start_of_frame(std::uint8_t marker) {
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Walks the segments until a start-of-frame gives the size. Each round begins where a marker is
// due and either returns or moves forward, so the loop ends.
Result<ImageHeader> jpeg_header(std::span<const std::uint8_t> bytes) {
    std::size_t at = 2;  // past SOI
    while (true) {
        while (at < bytes.size() && bytes[at] == 0xff) ++at;  // fill bytes before a marker
        if (at >= bytes.size()) return cut_short("JPEG");
        // The byte before the marker code must be 0xff. If the loop above skipped nothing, this is
        // the last byte of the previous segment or marker instead.
        if (bytes[at - 1] != 0xff) return Result<ImageHeader>::failure("the JPEG image has a broken marker");
        const std::uint8_t marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        // End of image or start of scan: a frame header would have had to come before either.
        if (marker == 0xd9 || marker == 0xda) {
            return Result<ImageHeader>::failure("the JPEG image has no frame header");
        }
        if (at + 2 > bytes.size()) return cut_short("JPEG");
        const std::uint32_t length = big_endian(bytes, at, 2);
        // The length counts its own two bytes, so a smaller value cannot be right.
        if (length < 2) return Result<ImageHeader>::failure("the JPEG image has a broken segment");
        if (is_start_of_frame(marker)) {
            // Length (2), precision (1), height (2), width (2).
            if (length < 7 || at + 7 > bytes.size()) return cut_short("JPEG");
            return ImageHeader{ImageFormat::jpeg, big_endian(bytes, at + 5, 2), big_endian(bytes, at + 3, 2)};
        }
        // The offset is still at the length field, which the length includes, so this lands on the
        // next marker: a length of 16 read at offset 4 leads to offset 20.
        at += length;
    }
}

// CRC-32 as PNG (and zlib) define it: polynomial 0xedb88320, reflected, inverted.
constexpr std::array<std::uint32_t, 256> crc_table() {
    // Entry n is what eight single-bit steps make of the byte n, which lets crc32 take a whole
    // byte at a time.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto crc_values = crc_table();

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xffffffffu;
    for (const std::uint8_t b : bytes) c = crc_values[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

Result<Unit> damaged(const std::string& why) { return Result<Unit>::failure("the PNG image is damaged: " + why); }

// Walks the chunks from just past the signature to IEND; bytes after IEND are not looked at.
Result<Unit> png_integrity(std::span<const std::uint8_t> bytes) {
    std::size_t at = png_signature.size();
    bool seen_data = false;
    for (int index = 0;; ++index) {
        // 12 bytes are the smallest chunk: length, type and checksum around no data.
        if (at + 12 > bytes.size()) return damaged("it is cut short");
        const std::uint32_t length = big_endian(bytes, at, 4);
        // The check above keeps this subtraction from wrapping, and comparing against what is left
        // avoids adding an untested length to the offset.
        if (length > bytes.size() - at - 12) return damaged("it is cut short");
        const auto type = bytes.subspan(at + 4, 4);
        const std::string name(type.begin(), type.end());
        // The checksum covers the type and the data but not the length field.
        const auto checked = bytes.subspan(at + 4, 4 + std::size_t{length});
        if (crc32(checked) != big_endian(bytes, at + 8 + length, 4)) {
            return damaged("the checksum of chunk " + std::to_string(index + 1) + " is wrong");
        }
        if (index == 0 && name != "IHDR") return damaged("it does not begin with IHDR");
        if (name == "IDAT") seen_data = true;
        // An IHDR with 13 bytes of data at offset 8 puts the next chunk at 33.
        at += 12 + std::size_t{length};
        if (name == "IEND") break;
    }
    if (!seen_data) return damaged("it has no image data");
    return Unit{};
}

}  // namespace

Result<Unit> check_image_integrity(std::span<const std::uint8_t> bytes, ImageFormat format) {
    if (format == ImageFormat::png) return png_integrity(bytes);
    // The size test comes first because the two index expressions would wrap on an empty input.
    if (bytes.size() < 4 || bytes[bytes.size() - 2] != 0xff || bytes[bytes.size() - 1] != 0xd9) {
        return Result<Unit>::failure("the JPEG image is cut short");
    }
    return Unit{};
}

Result<ImageHeader> read_image_header(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, png_signature)) return png_header(bytes);
    // The third byte already belongs to the first marker, which is why jpeg_header starts at
    // offset 2 and reads it again.
    constexpr std::array<std::uint8_t, 3> jpeg_signature{0xff, 0xd8, 0xff};
    if (starts_with(bytes, jpeg_signature)) return jpeg_header(bytes);
    return Result<ImageHeader>::failure("the bytes are not a PNG or JPEG image");
}

}  // namespace dorvatak::resources
