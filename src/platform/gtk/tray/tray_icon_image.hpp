#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "icon.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// A status icon's image, held by the tray itself: the Icon it was made from only views
// bytes that may belong to someone else.
class TrayIconImage {
public:
    TrayIconImage() = default;
    explicit TrayIconImage(const Icon& icon);

    bool empty() const { return width_ == 0 || height_ == 0; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

    // The application's badge, drawn onto every image this hands out (see with_badge);
    // nothing for the plain icon.
    void set_badge(std::optional<std::string> drawn) { badge_ = std::move(drawn); }
    const std::optional<std::string>& badge() const { return badge_; }

    // A pixbuf of its own over a copy of the pixels, with the badge.
    GObjectPtr<GdkPixbuf> pixbuf() const;
    // The image as a status notifier item carries it (a(iiay): width, height, ARGB32 in
    // network byte order, straight alpha): at its own size unscaled, and scaled to the sizes
    // that panels draw their icons at, so that each host picks the one nearest its own. The
    // badge is drawn onto each size, after the scaling, so that it stays legible.
    GVariant* status_notifier_pixmaps() const;

private:
    std::vector<std::uint8_t> rgba_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::optional<std::string> badge_;
};

}  // namespace dorvatak::gtk
