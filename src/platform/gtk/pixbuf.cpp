/*
 * Checks an RGBA buffer against its stated size, then copies it into a GdkPixbuf.
 */
#include "platform/gtk/pixbuf.hpp"

#include <limits>

namespace dorvatak::gtk {

GObjectPtr<GdkPixbuf> pixbuf_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    // GdkPixbuf measures in ints; a row must fit one.
    constexpr auto int_max = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    // The product is taken in 64 bits: a width of 1073741824 times 4 would wrap to 0 in 32 bits
    // and pass.
    if (width == 0 || height == 0 || std::uint64_t{width} * 4 > int_max || height > int_max) return {};
    // Dividing cannot overflow as multiplying the sizes could. For 10 by 10 pixels, 399 bytes give
    // 99 pixels and 9 full rows, which is too few. Bytes beyond the size are ignored.
    if (rgba.size() / 4 / width < height) return {};
    // g_bytes_new copies the pixels and the pixbuf holds a reference to the copy, so the caller's
    // buffer may go afterwards.
    GBytesPtr bytes(g_bytes_new(rgba.data(), std::size_t{width} * height * 4));
    return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                                  static_cast<int>(width), static_cast<int>(height),
                                                                  static_cast<int>(width * 4)));
}

}  // namespace dorvatak::gtk
