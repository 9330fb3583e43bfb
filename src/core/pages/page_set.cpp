/*
 * Looks up compressed files by key and decompresses them, and maps a request path to one of them.
 * The constructor sorts the files once, and find relies on that order for its binary search. A
 * request path is percent-decoded, turned into candidate keys, and each candidate goes through
 * look_up until one yields bytes.
 */
#include "pages/page_set.hpp"

#include <brotli/decode.h>

#include <algorithm>

#include "text/utf8.hpp"

namespace dorvatak::pages {

PageSet::PageSet(std::vector<StoredFile> files) : files_(std::move(files)) {
    std::sort(files_.begin(), files_.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
}

const StoredFile* PageSet::find(std::string_view key) const {
    // lower_bound gives the first key not less than the wanted one, which may be a different key
    // or the end, so both are checked before the entry is used.
    const auto it = std::lower_bound(files_.begin(), files_.end(), key,
                                     [](const StoredFile& file, std::string_view k) { return file.key < k; });
    return it != files_.end() && it->key == key ? &*it : nullptr;
}

std::optional<std::string> PageSet::look_up(std::string_view key) const {
    const StoredFile* file = find(key);
    if (!file) return std::nullopt;

    BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!decoder) return std::nullopt;
    std::string out;
    out.reserve(file->compressed.size());
    const std::uint8_t* next_in = file->compressed.data();
    std::size_t available_in = file->compressed.size();
    // Starting from NEEDS_MORE_OUTPUT enters the loop; the whole input is supplied up front, so a
    // request for more input means a truncated stream and ends it.
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    std::uint8_t chunk[4096];
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = chunk;
        std::size_t available_out = sizeof chunk;
        result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
        // What the decoder left free in the chunk is subtracted, so a partly filled last chunk
        // adds only its written bytes.
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
    }
    BrotliDecoderDestroyInstance(decoder);
    // A stream that ends early, carries garbage, or has bytes after its end is not a page.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return out;
}

std::vector<std::string> PageSet::content_security_hashes(std::string_view) const { return global_hashes_; }

std::optional<PageSet::Page> PageSet::page_for_path(std::string_view request_path) const {
    // One slash goes before decoding, so an encoded "%2F" at the end stays. "/docs/" becomes
    // "docs", which tries "/docs", "/docs.html", "/docs/index.html" and then "/index.html".
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode_lossy(request_path);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    const auto key_of = [](const std::string& p) { return p.starts_with('/') ? p : "/" + p; };
    for (const std::string& candidate :
         {key_of(path), key_of(path + ".html"), key_of(path + "/index.html"), std::string("/index.html")}) {
        // A stored file that does not decompress counts as a miss, and the next candidate is
        // tried.
        if (auto bytes = look_up(candidate)) return Page{std::move(*bytes), "text/html"};
    }
    return std::nullopt;
}

std::string percent_decode_lossy(std::string_view text) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it is copied as it stands: "%41" gives "A", while
        // "%4" and "%zz" stay unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex(text[i + 1]);
            const int lo = hex(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // Validity is settled only after all bytes are decoded, because one character may span several
    // escapes, as in "%C3%A9".
    return text::to_valid_utf8(bytes);
}

}  // namespace dorvatak::pages
