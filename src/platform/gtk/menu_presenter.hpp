#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/menus.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/tray/menu_model.hpp"

namespace dorvatak::gtk {

// Fills `shell` with GTK widgets for the items of `node`; a submenu's widgets are made when
// the menu that lists it is shown, one level ahead of the screen. Choosing an item calls
// `activated` from the loop's next turn, while `alive` still stands and the item still
// exists. Accelerators are shown; with an `accelerators` group they also work while the
// group's window has the focus, for every enabled item reachable through enabled submenus.
// Also for other menus of the backend built from the model.
void fill_menu_shell(GtkMenuShell* shell, const resources::MenuNode& node,
                     std::shared_ptr<const desktop::MenuPresenter::Activated> activated,
                     std::weak_ptr<const bool> alive, GtkAccelGroup* accelerators = nullptr);

// Pop-ups and menu bars of the page's menus on GTK. A menu bar puts the window's web view
// into a vertical box below it; the box stays once made.
class GtkMenuPresenter final : public desktop::MenuPresenter {
public:
    // The application's window by its label, or nullptr.
    using WindowLookup = std::function<MainWindow*(std::string_view label)>;

    explicit GtkMenuPresenter(WindowLookup windows) : windows_(std::move(windows)) {}
    GtkMenuPresenter(const GtkMenuPresenter&) = delete;
    GtkMenuPresenter& operator=(const GtkMenuPresenter&) = delete;
    ~GtkMenuPresenter() override;

    Result<Unit> popup(std::vector<desktop::MenuItemDescription> menu, std::string_view window_label,
                       std::optional<desktop::MenuPosition> position, desktop::MenuChoice chosen) override;
    void set_window_menu(std::string_view window_label, std::optional<std::vector<desktop::MenuItemDescription>> menu,
                         desktop::MenuChoice chosen) override;
    void show_about(std::string_view product_name, std::string_view version, std::string_view description) override;

private:
    // A widget that GTK owns, seen without a reference: it reads nullptr once GTK has
    // destroyed the widget.
    using WidgetWatch = GObjectWatch<GtkWidget>;

    // The bar's menu is the presenter's own copy of the description it was last given.
    struct MenuBar {
        std::shared_ptr<resources::Menu> model;
        std::shared_ptr<const Activated> activated;
        WidgetWatch window;
        WidgetWatch box;  // holds the bar above the web view; owned by the window
        WidgetWatch bar;  // owned by the box
        GObjectPtr<GtkAccelGroup> accelerators;
    };

    void rebuild(MenuBar& bar);
    void remove_bar(MenuBar& bar);
    void close_popup();

    WindowLookup windows_;
    std::unique_ptr<MenuBar> bar_;
    GObjectPtr<GtkWidget> popup_;
    std::shared_ptr<resources::Menu> popup_model_;  // what the open pop-up's items stand for
    std::vector<SignalConnection> popup_signals_;
    SourceId popup_cleanup_;
    Liveness alive_;
};

}  // namespace dorvatak::gtk
