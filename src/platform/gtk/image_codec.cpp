/*
 * Decodes PNG and JPEG data, from memory or from a file, into tightly packed RGBA pixels. Loading
 * a file adds checks on the file and then goes through the same decoding as bytes in memory.
 * Format, dimensions and integrity are examined on the encoded bytes before GdkPixbuf sees them,
 * and the decoded result is checked again before its pixels are copied. Each refusal comes back as
 * a failure with a readable text.
 */
#include "platform/gtk/image_codec.hpp"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/gtk/glib_ptr.hpp"
#include "reply.hpp"
#include "resources/image_header.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::gtk {

namespace {

using resources::RgbaImage;

// An image file is read whole before it is decoded; a file beyond this cannot hold an image
// within the size limits in any sensible encoding.
constexpr off_t max_image_file_bytes = 64 * 1024 * 1024;

Result<RgbaImage> failure(std::string text) { return Result<RgbaImage>::failure(std::move(text)); }

// The parts are views, which may point at temporaries of the caller's expression; they are used up
// before this returns.
Result<RgbaImage> failure(text::Failure key, std::initializer_list<std::string_view> parts = {}) {
    return failure(text::filled_text(text::failure_text(key), parts));
}

// A file name need not be valid UTF-8, and by default the JSON dump throws on such bytes; here
// they become replacement characters.
std::string quoted(const std::string& path) { return Json(path).dump(-1, ' ', false, Json::error_handler_t::replace); }

// Expects 8-bit RGB samples with three or four channels, which decoding checks beforehand. The
// result owns its pixels and does not depend on the pixbuf.
RgbaImage to_rgba(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    RgbaImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    image.rgba.resize(std::size_t(width) * std::size_t(height) * 4);
    std::uint8_t* out = image.rgba.data();
    for (int y = 0; y < height; ++y) {
        // Rows may end in padding, so each start comes from the stride: a row of three RGB pixels
        // takes 9 bytes, but with a stride of 12 the second row starts at byte 12. An image
        // without alpha gets 0xff, fully opaque.
        const guint8* row = pixels + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guint8* pixel = row + std::ptrdiff_t(x) * channels;
            *out++ = pixel[0];
            *out++ = pixel[1];
            *out++ = pixel[2];
            *out++ = channels == 4 ? pixel[3] : 0xff;
        }
    }
    return image;
}

}  // namespace

Result<RgbaImage> PixbufImageCodec::decode(std::span<const std::uint8_t> bytes) {
    auto header = resources::read_image_header(bytes);
    if (!header) return failure(header.error());
    // Checked from the header alone, so an image that declares excessive dimensions is turned away
    // before the decoder allocates memory for it.
    if (auto size = resources::check_image_size(header.value().width, header.value().height); !size) {
        return failure(size.error());
    }
    if (auto whole = resources::check_image_integrity(bytes, header.value().format); !whole) {
        return failure(whole.error());
    }
    const char* type = header.value().format == resources::ImageFormat::png ? "png" : "jpeg";
    GErrorPtr error;
    // Naming the type keeps GdkPixbuf from guessing among its other formats. The loader is null
    // when no module for that type is installed.
    auto loader = GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type(type, out(error)));
    if (!loader) return failure(text::Failure::image_no_decoder, {type});

    const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), out(error));
    // Closing ends the decoding either way; it is where a truncated image is noticed. After a
    // failed write, the write's error is the one reported.
    const bool closed =
        written ? gdk_pixbuf_loader_close(loader.get(), out(error)) : gdk_pixbuf_loader_close(loader.get(), nullptr);
    // Borrowed from the loader, so it is valid only while the loader lives; the pixels are copied
    // out before this method returns.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!written || !closed || !pixbuf) {
        // Without a GLib error, as when the loader closes cleanly but yields no pixbuf, the reason
        // stays empty.
        const std::string reason = error ? std::string(": ") + error->message : std::string();
        return failure(text::Failure::image_damaged, {type[0] == 'p' ? "PNG" : "JPEG", reason});
    }
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
        return failure(text::Failure::image_pixel_format);
    }
    // The copy is sized from the decoder's dimensions, not the header's, so these must pass the
    // same limits.
    if (auto size = resources::check_image_size(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)); !size) {
        return failure(size.error());
    }
    return to_rgba(pixbuf);
}

Result<RgbaImage> PixbufImageCodec::load(const std::string& path) {
    if (path.empty()) return failure(text::Failure::image_path_empty);
    // Opened before it is examined, so that what is examined is what is read; a FIFO or a
    // device must not block the shell, hence O_NONBLOCK.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return failure(text::Failure::image_cannot_open, {quoted(path), std::strerror(errno)});
    // Closes the descriptor on every return from here on, failures included.
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};

    struct stat info = {};
    if (fstat(fd, &info) != 0)
        return failure(text::Failure::image_cannot_examine, {quoted(path), std::strerror(errno)});
    // Only a regular file has a size that can be relied on for the buffer below.
    if (!S_ISREG(info.st_mode)) return failure(text::Failure::image_not_regular_file, {quoted(path)});
    // Tested before the buffer is allocated; a file of exactly 67108864 bytes still passes.
    if (info.st_size > max_image_file_bytes) {
        return failure(text::Failure::image_too_large, {quoted(path), std::to_string(max_image_file_bytes)});
    }

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    // One read may deliver less than asked, so reading goes on until the buffer is full or the
    // file ends. Bytes appended after the size was taken are not read.
    while (filled < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failure(text::Failure::image_cannot_read, {quoted(path), std::strerror(errno)});
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    // If the file shrank meanwhile, the zeros at the end are dropped: 600 bytes read of an
    // expected 1000 leave 600 to decode.
    bytes.resize(filled);
    auto image = decode(bytes);
    // Decoding knows nothing of the path, so it is put in front of the message here.
    if (!image) return failure(quoted(path) + ": " + image.error());
    return image;
}

}  // namespace dorvatak::gtk
