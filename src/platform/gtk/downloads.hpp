#pragma once

#include <libnotify/notify.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/application.hpp"
#include "desktop/downloads.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

class MainWindow;

// The engine's downloads, reported to the core fact by fact: the navigations the main window
// is asked for, its commits and responses, and each download's start, destination, data,
// failure and end. This object carries the core's answers out on the engine and is the desk
// the core acts through (the file system, the window's title, the launcher's progress, the
// notifications), open from its making to its end. It watches the main window's policy
// decisions before the navigation controller does, so it must be made first.
class Downloads final : public desktop::DownloadDesk {
public:
    Downloads(WebKitWebContext* context, MainWindow& window, desktop::Application& app, desktop::DownloadEvents& events,
              std::string desktop_entry);
    ~Downloads() override;
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    std::optional<std::string> downloads_directory() override;
    std::string home_directory() override;
    void make_directory(const std::string& path) override;
    bool taken(const std::string& path) override;
    desktop::MoveOutcome move_without_replacing(const std::string& from, const std::string& to) override;
    void remove_unfinished(const std::string& path) override;
    std::optional<std::uint64_t> free_space(const std::string& folder) override;
    void show_progress(const std::string& title, std::optional<double> share) override;
    void notify(const desktop::DownloadNotification& notification) override;
    std::string process_tag() override;

private:
    struct Active;
    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer active);
    static void on_received(WebKitDownload*, guint64 length, gpointer active);
    static void on_failed(WebKitDownload*, GError* error, gpointer active);
    static void on_finished(WebKitDownload*, gpointer active);

    // Lets the download's record go once none of its signal handlers is on the stack.
    void release(std::int64_t id);

    MainWindow& window_;
    std::string desktop_entry_;
    desktop::DownloadEvents& handler_;
    std::map<std::int64_t, std::unique_ptr<Active>> active_;
    std::vector<GObjectPtr<NotifyNotification>> notices_;
    Liveness alive_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
