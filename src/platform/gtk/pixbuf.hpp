#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// A pixbuf of its own copy of straight-alpha RGBA pixels (four bytes per pixel, rows top to
// bottom, no padding); empty when the bytes are fewer than the size says or the size is
// empty.
GObjectPtr<GdkPixbuf> pixbuf_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace dorvatak::gtk
