#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dorvatak::desktop {

// What became of a move that must never replace a file.
enum class MoveOutcome { moved, target_exists, failed };

class Application;

// What the engine does with a response the page's navigation got.
enum class ResponseVerdict {
    // Not a download: the navigation goes on as the navigation rules say.
    not_a_download,
    // Neither shown nor saved.
    refuse,
    // Saved as a download.
    download,
};

// Where the engine writes a download; `cancel` when it is to stop at once (it would not fit).
struct Destination {
    std::string path;
    bool cancel = false;
};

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
    // Tells this process's unfinished files from those of another copy running beside it
    // (its process id).
    virtual std::string process_tag() = 0;
};

// What the engine says of the main window's downloads, and what the core decides the
// desktop does about each. The desktop opens its desk when it makes the main window and
// closes it when the window goes; facts arrive only while it is open, in the order below.
// Every call arrives on the event loop's thread.
class DownloadEvents {
public:
    virtual ~DownloadEvents() = default;

    // The desk the downloads act through from now on, and the application they tell.
    virtual void desk_opened(Application& app, DownloadDesk& desk) = 0;
    // The window goes, with downloads under way or not: nothing half-written stays behind,
    // and the desk is not used again.
    virtual void desk_closing() = 0;

    // The main window was asked to go to `address`, with or without the user's gesture.
    virtual void navigation_asked(std::string address, bool user_gesture) = 0;
    // The main window committed a new document.
    virtual void document_committed(std::string address) = 0;
    // A response arrived in the main window: an attachment is the engine's to download.
    virtual ResponseVerdict response_arrived(std::string_view address, bool attachment, bool top_document_load) = 0;
    // The engine started a download, in the main window or elsewhere. Its id from now on,
    // or nothing when the engine is to cancel it.
    virtual std::optional<std::int64_t> started(std::string_view address, bool main_window) = 0;
    // The engine asks where to write; `declared` is the size the server announced.
    virtual Destination destination_asked(std::int64_t id, std::string_view suggested,
                                          std::optional<std::uint64_t> declared) = 0;
    virtual void received(std::int64_t id, std::uint64_t received, std::optional<std::uint64_t> declared) = 0;
    virtual void failed(std::int64_t id) = 0;
    // The engine is done with the download, after a failure too; its id means nothing after.
    virtual void finished(std::int64_t id) = 0;
};

}  // namespace dorvatak::desktop
