#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "reply.hpp"

namespace dorvatak::downloads {

// The event the page hears about each download, with {id, state, received, total, name}:
// the file's name only, never where it is.
inline constexpr std::string_view download_event = "dt-download";

enum class DownloadState { started, progress, finished, failed };

// What the desktop shows when a download ends; a click opens the downloads folder.
struct DownloadNotice {
    std::string title;
    std::string body;
};

// Follows the downloads under way and says what the page and the user are told about them.
class DownloadTracker {
public:
    // Each returns the payload of the page's event.
    Json started(std::int64_t id, std::string name, std::optional<std::uint64_t> total);
    // Nothing when the change is too small to tell the page about (under a percent, and no
    // more than every 64 KiB when the size is unknown), so that a fast download does not
    // flood the page.
    std::optional<Json> progressed(std::int64_t id, std::uint64_t received, std::optional<std::uint64_t> total);
    Json finished(std::int64_t id, std::string final_name);
    Json failed(std::int64_t id);

    DownloadNotice finished_notice(std::string_view name) const;
    DownloadNotice failed_notice(std::string_view name) const;
    // Every name the file could have had was taken: what arrived is kept under `kept_name`.
    DownloadNotice kept_notice(std::string_view name, std::string_view kept_name) const;
    // The download did not fit into the free space of the downloads folder.
    DownloadNotice no_room_notice(std::string_view name) const;

    // The share done of all downloads under way, for a progress indicator; nothing while
    // none is under way or while none of them knows its size.
    std::optional<double> overall_progress() const;
    // The main window's title while downloads are under way.
    std::string window_title(std::string_view base_title) const;

private:
    struct Entry {
        std::string name;
        std::uint64_t received = 0;
        std::optional<std::uint64_t> total;
        std::uint64_t reported = 0;
    };
    static Json payload(std::int64_t id, DownloadState state, const Entry& entry);
    std::map<std::int64_t, Entry> active_;
};

}  // namespace dorvatak::downloads
