#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <string>

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

// `plain` with the application's badge drawn onto its top right corner: `drawn` in white on
// a filled red circle (a rounded bar for a text wider than a digit), or a red dot for an empty
// text. Drawn at the image's own size, so that an icon scaled to a panel's size first keeps a
// legible number. Nothing drawn gives the plain image back.
GObjectPtr<GdkPixbuf> with_badge(GdkPixbuf* plain, const std::optional<std::string>& drawn);

}  // namespace dorvatak::gtk
