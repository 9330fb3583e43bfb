#include "platform/gtk/tray/tray_icon_image.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gtk/pixbuf.hpp"

namespace dorvatak::gtk {

namespace {

// The heights panels draw status icons at: GNOME and XFCE at 16 to 24, KDE at 22 and
// larger on dense screens.
constexpr int panel_sizes[] = {16, 22, 24, 32, 48, 64};

void append_argb(GVariantBuilder* pixmaps, const std::uint8_t* rgba, int width, int height, int stride) {
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::size_t out = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row + x * 4;
            argb[out++] = pixel[3];
            argb[out++] = pixel[0];
            argb[out++] = pixel[1];
            argb[out++] = pixel[2];
        }
    }
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(pixmaps, "(ii@ay)", width, height, bytes);
}

}  // namespace

TrayIconImage::TrayIconImage(const Icon& icon)
    : rgba_(icon.rgba.begin(), icon.rgba.end()), width_(icon.width), height_(icon.height) {
    if (rgba_.size() < std::size_t{width_} * height_ * 4) {
        rgba_.clear();
        width_ = height_ = 0;
    }
}

GObjectPtr<GdkPixbuf> TrayIconImage::pixbuf() const {
    if (empty()) return {};
    return pixbuf_from_rgba(rgba_, width_, height_);
}

GVariant* TrayIconImage::status_notifier_pixmaps() const {
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (empty()) return g_variant_builder_end(&pixmaps);

    const int width = static_cast<int>(width_);
    const int height = static_cast<int>(height_);
    append_argb(&pixmaps, rgba_.data(), width, height, width * 4);
    const auto source = pixbuf();
    for (const int size : panel_sizes) {
        // The image keeps its aspect ratio; its height is the panel's size.
        const int scaled_width = std::max(1, static_cast<int>(std::lround(double(size) * width / height)));
        if (size == height) continue;
        GObjectPtr<GdkPixbuf> scaled =
            GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(source.get(), scaled_width, size, GDK_INTERP_HYPER));
        if (!scaled) continue;
        append_argb(&pixmaps, gdk_pixbuf_read_pixels(scaled.get()), scaled_width, size,
                    gdk_pixbuf_get_rowstride(scaled.get()));
    }
    return g_variant_builder_end(&pixmaps);
}

}  // namespace dorvatak::gtk
