// The local page lookup: whatever path a request to the shell's own origin carries, the
// answer is one of the embedded pages (with this build's set, always the placeholder) and
// never anything else.
#include <brotli/encode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "pages/page_set.hpp"
#include "text/utf8.hpp"

using namespace dorvatak;

namespace {

std::vector<std::uint8_t> compress(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

// A larger set than the shell's own, so that every step of the fallback order has a file
// to find; each file's text is its key.
struct SyntheticSet {
    std::vector<std::string> keys{"/index.html", "/a",          "/b.html", "/c/index.html",
                                  "/ü.html",     "/d/e/f.html", "/%41",    "/dir/"};
    std::vector<std::vector<std::uint8_t>> streams;
    pages::PageSet set{{}};

    SyntheticSet() {
        std::vector<pages::StoredFile> files;
        streams.reserve(keys.size());
        for (const auto& key : keys) {
            streams.push_back(compress(key));
            files.push_back({key, streams.back()});
        }
        set = pages::PageSet(std::move(files));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const pages::PageSet embedded = pages::embedded_page_set();
    static const std::string placeholder = *embedded.look_up("/index.html");
    static const SyntheticSet synthetic;

    const std::string_view path = fuzz::as_text(data, size);

    fuzz::expect(text::is_valid_utf8(pages::percent_decode_lossy(path)), "decoded path is not UTF-8");

    const auto page = embedded.page_for_path(path);
    fuzz::expect(page.has_value(), "the embedded set answered nothing");
    fuzz::expect(page->bytes == placeholder, "the embedded set answered something but the placeholder");
    fuzz::expect(page->media_type == "text/html", "wrong media type");

    const auto found = synthetic.set.page_for_path(path);
    fuzz::expect(found.has_value(), "a set with an index page answered nothing");
    bool stored = false;
    for (const auto& key : synthetic.keys) stored = stored || found->bytes == key;
    fuzz::expect(stored, "the answer is not a stored file", found->bytes);

    // Exact keys: a lookup finds a file only under its own key, letter case included.
    if (const auto exact = synthetic.set.look_up(path)) fuzz::expect(*exact == path, "look-up by a foreign key");
    return 0;
}
