// Decodes a PNG into raw straight-alpha RGBA rows, the form in which the executable keeps
// its default window icon. Usage: icon_pixels <input.png> <output.rgba> <width> <height>
//
// With libpng alone, so that the core's build needs no GLib: the core embeds the result.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../common/write_if_changed.hpp"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: icon_pixels <input.png> <output.rgba> <width> <height>\n");
        return 2;
    }
    const int want_width = std::atoi(argv[3]);
    const int want_height = std::atoi(argv[4]);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "icon_pixels: %s: %s\n", argv[1], image.message);
        return 1;
    }
    if (int(image.width) != want_width || int(image.height) != want_height) {
        std::fprintf(stderr, "icon_pixels: %s is %ux%u, expected %dx%d\n", argv[1], image.width, image.height,
                     want_width, want_height);
        png_image_free(&image);
        return 1;
    }
    // Eight-bit sRGB samples with straight alpha, as the file holds them.
    image.format = PNG_FORMAT_RGBA;
    std::string rgba(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "icon_pixels: %s: %s\n", argv[1], image.message);
        png_image_free(&image);
        return 1;
    }
    if (!dorvatak::tools::write_if_changed(argv[2], rgba)) {
        std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
