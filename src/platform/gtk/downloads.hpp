#pragma once

#include <libnotify/notify.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/downloads/download_tracker.hpp"
#include "platform/application.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

class MainWindow;

// Downloads as a browser does them by default: into the user's downloads folder without a
// dialog, under the safe name the core makes of the suggested one, written under a hidden
// temporary name and renamed once complete, never over an existing file. The page hears
// each step as an event, the window's title and the launcher show the progress, and the
// end gets a notification whose click opens the folder.
class Downloads {
public:
    Downloads(WebKitWebContext* context, MainWindow& window, platform::Application& app, std::string base_title,
              std::string desktop_entry);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

private:
    struct Active;
    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer active);
    static void on_received(WebKitDownload*, guint64 length, gpointer active);
    static void on_failed(WebKitDownload*, GError* error, gpointer active);
    static void on_finished(WebKitDownload*, gpointer active);

    void complete(Active& active);
    void fail(Active& active);
    void forget(Active& active);
    void notify(const downloads::DownloadNotice& notice);
    void show_progress();

    WebKitWebContext* context_;
    MainWindow& window_;
    platform::Application& app_;
    std::string base_title_;
    std::string desktop_entry_;
    std::string folder_;
    downloads::DownloadTracker tracker_;
    std::int64_t next_id_ = 1;
    std::map<std::int64_t, std::unique_ptr<Active>> active_;
    std::vector<GObjectPtr<NotifyNotification>> notices_;
    Liveness alive_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
