/*
 * Checks how a request path leads to a page stored in compressed form. `look_up` takes an exact
 * key and decompresses the file; `page_for_path` is the forgiving way in, which also tries other
 * forms of the path and ends at `/index.html`. Percent decoding is tested by itself at the end.
 * The expected page is read from the source tree when the test runs, so the embedded copy has to
 * match that file byte for byte.
 */
#include "pages/page_set.hpp"

#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace dorvatak::pages {
namespace {

// Opened as binary so that line ends are not translated. A file that cannot be opened gives an
// empty string and no error here; it shows up in the comparisons of the tests.
std::string source_placeholder() {
    std::ifstream in(DORVATAK_SOURCE_DIR "/web-shell/index.html", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PageSet, EveryPathEndsAtThePlaceholder) {
    const PageSet pages = embedded_page_set();
    const std::string placeholder = source_placeholder();
    // Each row is the request path, i.e. the address with the local origin removed.
    for (const char* path : {"",
                             "/",
                             "/index.html",
                             "/index",
                             "/index.html/",
                             "/%69ndex.html",
                             "/%69ndex",
                             "/a/b/c",
                             "/style.css",
                             "//",
                             "/index.htm",
                             "/INDEX.HTML",
                             "/%",
                             "/%zz",
                             "/%ff%fe",
                             "/a%2fb",
                             "/..",
                             "/../../etc/passwd",
                             "/%2e%2e/%2e%2e/etc/passwd",
                             "?q=1",
                             "#x",
                             "/index.html?x=1"}) {
        SCOPED_TRACE(path);
        const auto page = pages.page_for_path(path);
        // An assertion and not an expectation, because the lines after it dereference `page`.
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->bytes, placeholder);
        EXPECT_EQ(page->media_type, "text/html");
    }
}

TEST(PageSet, LookUpIsExactAndCaseSensitive) {
    const PageSet pages = embedded_page_set();
    EXPECT_TRUE(pages.look_up("/index.html").has_value());
    // `/index`, `/index.html/`, `/` and the empty path all find the page through `page_for_path`
    // above. Here they must not, which keeps the fallbacks out of `look_up`.
    for (const char* key : {"index.html", "/Index.html", "/index.html/", "/index", "", "/"}) {
        EXPECT_FALSE(pages.look_up(key).has_value()) << key;
    }
}

TEST(PageSet, EnumeratesTheStoredCompressedBytes) {
    const PageSet pages = embedded_page_set();
    ASSERT_EQ(pages.enumerate().size(), 1u);
    const StoredFile& file = pages.enumerate().front();
    EXPECT_EQ(file.key, "/index.html");
    EXPECT_LT(file.compressed.size(), source_placeholder().size());
    // The stored bytes are the Brotli stream, not the page.
    EXPECT_NE(std::string(file.compressed.begin(), file.compressed.end()).find("<!doctype"), 0u);
    // A known page and an unknown key both give an empty list, so a caller cannot tell them apart
    // by this.
    EXPECT_TRUE(pages.content_security_hashes("/index.html").empty());
    EXPECT_TRUE(pages.content_security_hashes("/anything").empty());
}

TEST(PageSet, PlaceholderHasItsTenLines) {
    const std::string page = source_placeholder();
    EXPECT_EQ(page.substr(0, 4), "<!--");
    // Ten line feeds, with the last one at the very end, mean ten complete lines and no unfinished
    // eleventh.
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 10);
    EXPECT_EQ(page.back(), '\n');
    EXPECT_NE(page.find("\n<!doctype html>\n<html lang=\"tr\">\n"), std::string::npos);
    EXPECT_NE(page.find("<body><p>DorvaTak yükleniyor…<br><small>İnternet bağlantısı gerekli.</small></p></body>\n"),
              std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(PageSet, StreamThatDoesNotDecompressFindsNothing) {
    const std::string page = "<!-- x -->\n<p>hi</p>\n";
    std::string compressed(BrotliEncoderMaxCompressedSize(page.size()), '\0');
    // Goes in as the room in the buffer and comes back as the length of the stream. The buffer is
    // sized for the worst case, so it has to be cut to this length, or the unused zero bytes would
    // count as trailing data.
    size_t size = compressed.size();
    ASSERT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, page.size(),
                                      reinterpret_cast<const uint8_t*>(page.data()), &size,
                                      reinterpret_cast<uint8_t*>(compressed.data())));
    compressed.resize(size);
    // Makes a view, not a copy. The strings must therefore outlive `pages`, which is why each one
    // is a named variable declared before it.
    const auto bytes = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    const std::string truncated = compressed.substr(0, compressed.size() / 2);
    // A complete stream followed by more bytes is refused as a whole; the part that does
    // decompress is not returned.
    const std::string trailing = compressed + "junk";
    const std::string garbage = "definitely not brotli";
    PageSet pages({{"/good.html", bytes(compressed)},
                   {"/truncated.html", bytes(truncated)},
                   {"/trailing.html", bytes(trailing)},
                   {"/index.html", bytes(garbage)}});
    EXPECT_EQ(pages.look_up("/good.html"), page);
    // `/good` has no entry of its own and is found by adding `.html`.
    EXPECT_EQ(pages.page_for_path("/good")->bytes, page);
    EXPECT_FALSE(pages.look_up("/truncated.html").has_value());
    EXPECT_FALSE(pages.look_up("/trailing.html").has_value());
    // The index page itself is broken: a path that falls back to it finds no page at all.
    EXPECT_FALSE(pages.page_for_path("/missing").has_value());
}

TEST(PageSet, PercentDecodingReplacesInvalidUtf8) {
    // Bytes that begin a valid sequence but break off share one replacement, as `%e2%80` does.
    // `c0` can never begin a sequence and `a0` may not follow `ed`, so in those rows each byte is
    // replaced separately. A percent sign without two hex digits stays as written, and a plus sign
    // is not a space.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/%69ndex", "/index"},
        {"%c3%bc", "ü"},
        {"%C3%BC", "ü"},
        {"%ff", "\xEF\xBF\xBD"},
        {"%e2%80", "\xEF\xBF\xBD"},                             // a truncated sequence is one replacement
        {"%c0%af", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // an overlong form is two
        {"%ed%a0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"%", "%"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"100%25", "100%"},
        {"a+b", "a+b"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode_lossy(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace dorvatak::pages
