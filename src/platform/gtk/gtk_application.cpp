#include "platform/gtk/gtk_application.hpp"

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

namespace {

// Until the panel integration lands, a tray icon remembers its texts and shows nothing.
class DetachedTray final : public platform::Tray {
public:
    explicit DetachedTray(platform::TrayDescription description) : description_(std::move(description)) {}
    std::string_view id() const override { return description_.id; }
    void set_title(std::string_view title) override { title_ = title; }
    void set_tooltip(std::string_view tooltip) override { description_.tooltip = tooltip; }

private:
    platform::TrayDescription description_;
    std::string title_;
};

}  // namespace

platform::Window* GtkApplication::window(std::string_view label) {
    if (main_window_ && main_window_->label() == label) return main_window_;
    return nullptr;
}

Result<Unit> GtkApplication::create_tray(platform::TrayDescription description) {
    const std::string id = description.id;
    trays_[id] = std::make_unique<DetachedTray>(std::move(description));
    return Unit{};
}

platform::Tray* GtkApplication::tray(std::string_view id) {
    const auto it = trays_.find(id);
    return it == trays_.end() ? nullptr : it->second.get();
}

const Icon* GtkApplication::default_window_icon() const {
    const Icon& icon = context_.config.default_window_icon;
    return icon.rgba.empty() ? nullptr : &icon;
}

bool GtkApplication::emit(std::string_view target, std::string_view event, const Json& payload) {
    // The one window and its web view share the label.
    if (!main_window_ || !main_bridge_ || target != main_window_->label()) return false;
    return main_bridge_->send_event(event, payload);
}

void GtkApplication::request_exit(int status) {
    if (exit_requested_) return;
    exit_requested_ = true;
    exit_status_ = status;
    g_main_loop_quit(loop_);
}

void GtkApplication::post(std::function<void()> task) { invoke_on_main_loop(std::move(task)); }

}  // namespace dorvatak::gtk
