// Decodes a PNG into raw straight-alpha RGBA rows, the form in which the executable keeps
// its default window icon. Usage: icon_pixels <input.png> <output.rgba> <width> <height>
#include <gdk-pixbuf/gdk-pixbuf.h>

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
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(argv[1], &error);
    if (!pixbuf) {
        std::fprintf(stderr, "icon_pixels: %s: %s\n", argv[1], error->message);
        g_error_free(error);
        return 1;
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    if (width != want_width || height != want_height || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        (channels != 3 && channels != 4)) {
        std::fprintf(stderr, "icon_pixels: %s is %dx%d with %d channels, expected %dx%d RGB(A)\n", argv[1], width,
                     height, channels, want_width, want_height);
        g_object_unref(pixbuf);
        return 1;
    }
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::string rgba;
    rgba.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const guchar* row = pixels + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guchar* p = row + x * channels;
            rgba.push_back(static_cast<char>(p[0]));
            rgba.push_back(static_cast<char>(p[1]));
            rgba.push_back(static_cast<char>(p[2]));
            rgba.push_back(static_cast<char>(channels == 4 ? p[3] : 255));
        }
    }
    g_object_unref(pixbuf);
    if (!dorvatak::tools::write_if_changed(argv[2], rgba)) {
        std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
