// Compresses one embedded page into the Brotli stream that the executable carries.
// Usage: compress_page <input> <output>
#include <brotli/encode.h>

#include <cstdio>
#include <string>

#include "../common/write_if_changed.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: compress_page <input> <output>\n");
        return 2;
    }
    std::string input;
    if (!dorvatak::tools::read_file(argv[1], input)) {
        std::fprintf(stderr, "compress_page: cannot read %s\n", argv[1]);
        return 1;
    }
    // The library's upper bound for an input of this length, so the one-shot call below has room
    // even if the page does not shrink.
    std::string output(BrotliEncoderMaxCompressedSize(input.size()), '\0');
    // Goes in as the capacity of the buffer and comes back as the number of bytes written.
    size_t size = output.size();
    const bool ok = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, input.size(),
                                          reinterpret_cast<const uint8_t*>(input.data()), &size,
                                          reinterpret_cast<uint8_t*>(output.data()));
    if (!ok) {
        std::fprintf(stderr, "compress_page: Brotli failed on %s\n", argv[1]);
        return 1;
    }
    // Must come before the write, or the unused zero bytes at the end of the buffer would land in
    // the file.
    output.resize(size);
    if (!dorvatak::tools::write_if_changed(argv[2], output)) {
        std::fprintf(stderr, "compress_page: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
