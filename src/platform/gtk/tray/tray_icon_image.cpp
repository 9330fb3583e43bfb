/*
 * Keeps a private copy of an icon's RGBA bytes and turns it into the two forms a tray takes: a
 * single GdkPixbuf, or a GVariant array of ARGB pixmaps in several sizes. Both start from a fresh
 * pixbuf over the stored bytes and pass it through with_badge last, so a changed badge shows in
 * the next image asked for. An image without pixels gives a null pixbuf or an empty array.
 */
#include "platform/gtk/tray/tray_icon_image.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gtk/badge_drawing.hpp"
#include "platform/gtk/pixbuf.hpp"

namespace dorvatak::gtk {

namespace {

// The heights panels draw status icons at: GNOME and XFCE at 16 to 24, KDE at 22 and
// larger on dense screens.
constexpr int panel_sizes[] = {16, 22, 24, 32, 48, 64};

// Moves alpha from the end of each pixel to its front: the bytes 10, 20, 30, 255 become 255, 10,
// 20, 30. A pixbuf without alpha counts as opaque.
void append_argb(GVariantBuilder* pixmaps, GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
    const std::uint8_t* rgba = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::size_t out = 0;
    for (int y = 0; y < height; ++y) {
        // Rows may end in padding, so each one starts at a multiple of the stride, not of width *
        // channels.
        const std::uint8_t* row = rgba + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row + x * channels;
            argb[out++] = alpha ? pixel[3] : 0xff;
            argb[out++] = pixel[0];
            argb[out++] = pixel[1];
            argb[out++] = pixel[2];
        }
    }
    // The variant copies the bytes, so the vector may go at the end of this call.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(pixmaps, "(ii@ay)", width, height, bytes);
}

}  // namespace

TrayIconImage::TrayIconImage(const Icon& icon)
    : rgba_(icon.rgba.begin(), icon.rgba.end()), width_(icon.width), height_(icon.height) {
    // Too few bytes for the stated size make the image empty, so later code never reads past the
    // end. The product is taken in std::size_t because two 32-bit sizes could overflow.
    if (rgba_.size() < std::size_t{width_} * height_ * 4) {
        rgba_.clear();
        width_ = height_ = 0;
    }
}

GObjectPtr<GdkPixbuf> TrayIconImage::pixbuf() const {
    if (empty()) return {};
    const auto plain = pixbuf_from_rgba(rgba_, width_, height_);
    return with_badge(plain.get(), badge_);
}

GVariant* TrayIconImage::status_notifier_pixmaps() const {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (empty()) return g_variant_builder_end(&pixmaps);

    const int width = static_cast<int>(width_);
    const int height = static_cast<int>(height_);
    const auto source = pixbuf_from_rgba(rgba_, width_, height_);
    if (!source) return g_variant_builder_end(&pixmaps);
    append_argb(&pixmaps, with_badge(source.get(), badge_).get());
    // An image of 100 by 50 becomes 32 by 16 at size 16. One of 1 by 100 would round to width 0
    // there, hence the minimum of 1.
    for (const int size : panel_sizes) {
        // The image keeps its aspect ratio; its height is the panel's size.
        const int scaled_width = std::max(1, static_cast<int>(std::lround(double(size) * width / height)));
        // The unscaled image already stands in the array at this height.
        if (size == height) continue;
        GObjectPtr<GdkPixbuf> scaled =
            GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(source.get(), scaled_width, size, GDK_INTERP_HYPER));
        if (!scaled) continue;
        append_argb(&pixmaps, with_badge(scaled.get(), badge_).get());
    }
    return g_variant_builder_end(&pixmaps);
}

}  // namespace dorvatak::gtk
