// The base64 encoder that carries the tracks to the page, checked against GLib's decoder and
// against the form the page is promised: the standard alphabet, "=" padding, no breaks, and
// the same text when written in parts.
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.hpp"
#include "music/base64.hpp"

using namespace dorvatak;

namespace {

bool in_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The encoder reads words of eight bytes at a time; a copy of exactly `size` bytes makes
    // AddressSanitizer catch a read past the end that the fuzzer's own buffer might hide.
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    const std::string text = music::base64_encode({bytes.get(), size});

    fuzz::expect(text.size() == music::base64_length(size), "wrong length");
    fuzz::expect(text.size() % 4 == 0, "not whole groups");
    const std::size_t padding = size % 3 == 0 ? 0 : 3 - size % 3;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pad = i >= text.size() - padding;
        fuzz::expect(pad ? text[i] == '=' : in_alphabet(text[i]), "character outside the alphabet or bad padding");
    }

    gsize decoded_size = 0;
    const std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(text.c_str(), &decoded_size), g_free);
    fuzz::expect(decoded_size == size, "the reference decoder reads another length");
    fuzz::expect(size == 0 || std::memcmp(decoded.get(), data, size) == 0, "the reference decoder reads other bytes");

    // Written in parts, as the transport writes a large reply, the text is the same. The
    // part size comes from the input so that every size of whole groups gets tried.
    const auto parts = music::base64_parts({bytes.get(), size});
    const std::size_t part_size = 4 * (1 + (size > 0 ? data[0] % 16 : 0));
    std::string joined;
    for (std::size_t offset = 0; offset < parts.length; offset += part_size) {
        const std::size_t length = std::min(part_size, parts.length - offset);
        const std::unique_ptr<char[]> part(new char[length]);
        parts.write_part(offset, {part.get(), length});
        joined.append(part.get(), length);
    }
    fuzz::expect(joined == text, "the text written in parts differs");
    return 0;
}
