#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "desktop/application.hpp"
#include "desktop/downloads.hpp"
#include "downloads/download_gate.hpp"
#include "downloads/download_tracker.hpp"
#include "navigation/app_scope.hpp"

namespace dorvatak::downloads {

using desktop::Destination;
using desktop::ResponseVerdict;

// Downloads as a browser does them by default: into the user's downloads folder without a
// dialog, under the safe name made of the suggested one, written under a hidden temporary
// name and renamed once complete, never over an existing file. The page hears each step as
// an event, the window's title and the launcher show the progress, and the end gets a
// notification whose click opens the folder. Which downloads may start at all is the
// `DownloadGate`'s. The desktop reports what its engine says of each download, in the order
// below, and carries out what each call answers; everything else happens through the desk.
class DownloadHandler final : public desktop::DownloadEvents {
public:
    using Clock = std::chrono::steady_clock;

    // How long a navigation's gesture is remembered for the download it may turn into, and
    // how many navigations are remembered at most.
    static constexpr std::chrono::seconds asked_lifetime{10};
    static constexpr std::size_t asked_kept = 64;

    // `base_title` is the main window's title without progress.
    DownloadHandler(const navigation::AppScope& scope, std::string base_title,
                    std::function<Clock::time_point()> now = &Clock::now);
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    void desk_opened(desktop::Application& app, desktop::DownloadDesk& desk) override;
    void desk_closing() override;
    void navigation_asked(std::string address, bool user_gesture) override;
    void document_committed(std::string address) override;
    // Whether a response may be downloaded is the gate's.
    ResponseVerdict response_arrived(std::string_view address, bool attachment, bool top_document_load) override;
    std::optional<std::int64_t> started(std::string_view address, bool main_window) override;
    Destination destination_asked(std::int64_t id, std::string_view suggested,
                                  std::optional<std::uint64_t> declared) override;
    void received(std::int64_t id, std::uint64_t received, std::optional<std::uint64_t> declared) override;
    void failed(std::int64_t id) override;
    void finished(std::int64_t id) override;

private:
    struct Active {
        std::string folder;
        std::string name;
        std::string partial;  // the path written to
        bool failed = false;
        bool announced = false;
        bool no_room = false;  // refused before any data came: it would not fit
    };
    struct Asked {
        std::string address;
        bool gesture;
        Clock::time_point at;
    };

    // Whether the latest navigation asked for `address` came with the user's gesture.
    bool asked_with_gesture(std::string_view address) const;
    std::string downloads_folder();
    // Moves the finished file to its name without ever replacing a file that took that name
    // in the meantime; the name it got.
    std::optional<std::string> move_into_place(const Active& active);
    void complete(std::int64_t id, Active& active);
    void fail(std::int64_t id, Active& active);
    void forget(std::int64_t id);
    void notify(const DownloadNotice& notice);
    void show_progress();

    // Both set while the desk is open; a download exists only then.
    desktop::Application* app_ = nullptr;
    desktop::DownloadDesk* desk_ = nullptr;
    std::string base_title_;
    std::function<Clock::time_point()> now_;
    DownloadTracker tracker_;
    DownloadGate gate_;
    // The main window's committed document: the view's own address is already the next
    // one's while a load is under way.
    std::string top_document_;
    // The navigations the main window was asked for lately, newest last.
    std::deque<Asked> asked_;
    // Responses the gate let become downloads, until the engine starts them.
    std::multiset<std::string, std::less<>> admitted_;
    std::int64_t next_id_ = 1;
    std::map<std::int64_t, Active> active_;
};

}  // namespace dorvatak::downloads
