/*
 * Looks for a DRM render node and, when there is none, turns off WebKit's DMA-BUF renderer through
 * an environment variable.
 */
#include "platform/gtk/render_path.hpp"

#include <glib.h>

namespace dorvatak::gtk {

bool has_render_node() {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return false;
    bool found = false;
    while (const char* name = g_dir_read_name(dir)) {
        if (g_str_has_prefix(name, "renderD")) found = true;
    }
    g_dir_close(dir);
    return found;
}

void choose_render_path() {
    if (has_render_node()) return;
    // FALSE leaves a value that is already set, even an empty one.
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

}  // namespace dorvatak::gtk
