#pragma once

#include <libnotify/notify.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/application.hpp"
#include "downloads/download_gate.hpp"
#include "downloads/download_tracker.hpp"
#include "navigation/app_scope.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::gtk {

class MainWindow;

// Downloads as a browser does them by default: into the user's downloads folder without a
// dialog, under the safe name the core makes of the suggested one, written under a hidden
// temporary name and renamed once complete, never over an existing file. The page hears
// each step as an event, the window's title and the launcher show the progress, and the
// end gets a notification whose click opens the folder. Which downloads may start at all is
// the core's `DownloadGate`; this object tells it what the engine says of each one (the
// gesture of the navigation that asked for it, whether a response was the top document's
// own load) and carries its verdict out. It watches the main window's policy decisions
// before the navigation controller does, so it must be made first.
class Downloads {
public:
    Downloads(WebKitWebContext* context, MainWindow& window, const navigation::AppScope& scope,
              desktop::Application& app, std::string base_title, std::string desktop_entry);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

private:
    struct Active;
    static void on_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean on_decide_destination(WebKitDownload*, gchar* suggested, gpointer active);
    static void on_received(WebKitDownload*, guint64 length, gpointer active);
    static void on_failed(WebKitDownload*, GError* error, gpointer active);
    static void on_finished(WebKitDownload*, gpointer active);

    // Whether the latest navigation the page asked for `uri` came with the user's gesture.
    bool asked_with_gesture(const std::string& uri) const;
    void complete(Active& active);
    void fail(Active& active);
    void forget(Active& active);
    void notify(const downloads::DownloadNotice& notice);
    void show_progress();

    WebKitWebContext* context_;
    MainWindow& window_;
    desktop::Application& app_;
    std::string base_title_;
    std::string desktop_entry_;
    std::string folder_;
    downloads::DownloadTracker tracker_;
    downloads::DownloadGate gate_;
    // The main window's committed document: the view's own address is already the next
    // one's while a load is under way.
    std::string top_document_;
    // The navigations the main window was asked for lately, with their gestures, newest last.
    struct Asked {
        std::string uri;
        bool gesture;
        gint64 at;
    };
    std::deque<Asked> asked_;
    // Responses the gate let become downloads, until the engine starts them.
    std::multiset<std::string> admitted_;
    std::int64_t next_id_ = 1;
    std::map<std::int64_t, std::unique_ptr<Active>> active_;
    std::vector<GObjectPtr<NotifyNotification>> notices_;
    Liveness alive_;
    std::vector<SignalConnection> signals_;
};

}  // namespace dorvatak::gtk
