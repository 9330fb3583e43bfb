#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dorvatak::pages {

struct StoredFile {
    std::string_view key;                      // absolute path, e.g. "/index.html"
    std::span<const std::uint8_t> compressed;  // a Brotli stream in read-only data
};

// The pages the shell serves itself, fixed when the shell is built. Files are kept only in
// compressed form and decompressed afresh on each request.
class PageSet {
public:
    explicit PageSet(std::vector<StoredFile> files);

    // The decompressed bytes stored under exactly `key`, or nothing (also when the stream
    // does not decompress).
    std::optional<std::string> look_up(std::string_view key) const;
    const std::vector<StoredFile>& enumerate() const { return files_; }
    // Hashes that a content-security policy for `key` would list; this set carries none.
    std::vector<std::string> content_security_hashes(std::string_view key) const;

    struct Page {
        std::string bytes;
        std::string_view media_type;
    };
    // The page the local origin answers for a request path (the address with the origin
    // removed), after the fallbacks of the lookup: "x", "x.html", "x/index.html", then
    // the index page.
    std::optional<Page> page_for_path(std::string_view path) const;

private:
    const StoredFile* find(std::string_view key) const;
    std::vector<StoredFile> files_;  // sorted by key
    std::vector<std::string> global_hashes_;
};

// The embedded set of this build.
PageSet embedded_page_set();

// Percent-decodes `text`; byte sequences that are not UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view text);

}  // namespace dorvatak::pages
