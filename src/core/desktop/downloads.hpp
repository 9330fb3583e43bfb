#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dorvatak::desktop {

// What became of a move that must never replace a file.
enum class MoveOutcome { moved, target_exists, failed };

// A notification at the end of a download; a click opens `folder`.
struct DownloadNotification {
    std::string title;
    std::string body;
    std::string action_label;
    std::string folder;
};

// The file system and the desktop surfaces the core's downloads act through. Every call
// arrives on the event loop's thread.
class DownloadDesk {
public:
    virtual ~DownloadDesk() = default;

    // The user's downloads folder as the desktop names it, or nothing when it names none.
    virtual std::optional<std::string> downloads_directory() = 0;
    virtual std::string home_directory() = 0;
    // Makes the folder and its parents where they are missing.
    virtual void make_directory(const std::string& path) = 0;
    // Whether anything at all holds `path`: a symbolic link counts as itself, dangling or
    // not; a name that cannot be looked at counts as taken.
    virtual bool taken(const std::string& path) = 0;
    virtual MoveOutcome move_without_replacing(const std::string& from, const std::string& to) = 0;
    // Removes a download's unfinished file, and whatever the engine wrote beside it for it.
    virtual void remove_unfinished(const std::string& path) = 0;
    // The free bytes of the file system that holds `folder`, if it says.
    virtual std::optional<std::uint64_t> free_space(const std::string& folder) = 0;
    // The main window's title and the share done of all downloads (nothing: no indicator).
    virtual void show_progress(const std::string& title, std::optional<double> share) = 0;
    virtual void notify(const DownloadNotification& notification) = 0;
};

}  // namespace dorvatak::desktop
