#pragma once

#include <gtk/gtk.h>

#include <string>

namespace dorvatak::gtk {

// Hands `uri` to the desktop: the user's default browser for a web address, the mail
// program for mailto:, the file manager for a folder. GIO picks the handler, or asks the
// OpenURI portal when the shell runs sandboxed. A URI that nothing handles gets one line on
// standard error; nothing waits for the handler.
void open_with_desktop(const std::string& uri, GtkWindow* parent);

}  // namespace dorvatak::gtk
