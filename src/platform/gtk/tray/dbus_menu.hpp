#pragma once

#include <libdbusmenu-glib/server.h>

#include <memory>
#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/tray/menu_model.hpp"

namespace dorvatak::gtk {

// A menu served over com.canonical.dbusmenu at an object path of the session bus, which is
// how a status notifier host shows an item's menu; libdbusmenu-glib speaks the protocol.
// It shows the model as it stands, following its changes, and reports a choice from the
// loop's next turn, once libdbusmenu is done with the click.
class DbusMenu {
public:
    explicit DbusMenu(std::string object_path);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    const std::string& object_path() const { return object_path_; }
    void set_menu(TrayMenu menu);

private:
    void schedule_rebuild();
    void rebuild();
    void append_items(DbusmenuMenuitem* parent, const resources::MenuNode& node);

    std::string object_path_;
    GObjectPtr<DbusmenuServer> server_;
    TrayMenu menu_;
    resources::MenuSubscription subscription_;
    SourceId rebuild_source_;
    Liveness alive_;
};

}  // namespace dorvatak::gtk
