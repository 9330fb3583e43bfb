#include "platform/gtk/badge_drawing.hpp"

#include <gdk/gdk.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace dorvatak::gtk {

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;
using FontDescription = std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)>;

// The badge's red, as mail and chat applications draw theirs, with a white ring that keeps it
// apart from an icon of any colour.
constexpr double fill_red = 0xd9 / 255.0;
constexpr double fill_green = 0x30 / 255.0;
constexpr double fill_blue = 0x25 / 255.0;

// A bar of `width` by `height` with round ends, its right edge at `right` and its top at `top`.
void rounded_bar(cairo_t* cr, double right, double top, double width, double height) {
    const double radius = height / 2;
    const double left = right - width;
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - radius, top + radius, radius, -std::numbers::pi / 2, std::numbers::pi / 2);
    cairo_arc(cr, left + radius, top + radius, radius, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

void fill_with_ring(cairo_t* cr, double ring) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, ring * 2);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgb(cr, fill_red, fill_green, fill_blue);
    cairo_fill(cr);
}

}  // namespace

GObjectPtr<GdkPixbuf> with_badge(GdkPixbuf* plain, const std::optional<std::string>& drawn) {
    if (!plain) return {};
    if (!drawn) return GObjectPtr<GdkPixbuf>::retain(plain);
    const int width = gdk_pixbuf_get_width(plain);
    const int height = gdk_pixbuf_get_height(plain);
    const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
    const Context cr(cairo_create(surface.get()), &cairo_destroy);
    gdk_cairo_set_source_pixbuf(cr.get(), plain, 0, 0);
    cairo_paint(cr.get());

    const double side = std::min(width, height);
    const double ring = std::max(1.0, side / 32);
    if (drawn->empty()) {
        // A dot says that something waits; it need not be read, only seen.
        const double radius = side * 0.22;
        cairo_arc(cr.get(), width - radius - ring, radius + ring, radius, 0, 2 * std::numbers::pi);
        fill_with_ring(cr.get(), ring);
    } else {
        // At a panel's 16 pixels the digits are about 8 pixels tall: the smallest that reads.
        const double bar_height = std::max(9.0, side * 0.6);
        const auto owned_layout = GObjectPtr<PangoLayout>::adopt(pango_cairo_create_layout(cr.get()));
        PangoLayout* layout = owned_layout.get();
        const FontDescription font(pango_font_description_from_string("Sans Bold"), &pango_font_description_free);
        double font_size = bar_height * 0.78;
        // Seven pixels is the smallest a digit still reads at; a wider text may then fill the
        // icon's whole width rather than shrink further.
        constexpr double smallest_font = 7;
        const double padding = std::max(2.0, bar_height * 0.2);
        int text_width = 0;
        int text_height = 0;
        pango_layout_set_text(layout, drawn->c_str(), -1);
        for (;;) {
            pango_font_description_set_absolute_size(font.get(), font_size * PANGO_SCALE);
            pango_layout_set_font_description(layout, font.get());
            pango_layout_get_pixel_size(layout, &text_width, &text_height);
            if (text_width + padding <= width - 2 * ring || font_size * 0.9 < smallest_font) break;
            font_size *= 0.9;
        }
        const double bar_width = std::min(width - 2 * ring, std::max(bar_height, text_width + padding));
        const double right = width - ring;
        const double top = ring;
        rounded_bar(cr.get(), right, top, bar_width, bar_height);
        fill_with_ring(cr.get(), ring);
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_move_to(cr.get(), right - bar_width / 2 - text_width / 2.0, top + bar_height / 2 - text_height / 2.0);
        pango_cairo_show_layout(cr.get(), layout);
    }
    cairo_surface_flush(surface.get());
    return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_surface(surface.get(), 0, 0, width, height));
}

}  // namespace dorvatak::gtk
