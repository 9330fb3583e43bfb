#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "navigation/app_scope.hpp"

namespace dorvatak::downloads {

// What the engine tells of a download before it starts.
struct DownloadFacts {
    // The download's address.
    std::string_view address;
    // Whether it was asked for in the main window (a pop-up's downloads are not).
    bool main_window = true;
    // For a download that a response turned into one (an attachment): whether that response
    // was the load of the top document itself. Nothing when the engine made the download
    // without a response to judge (a link with a download attribute, a blob or data address).
    std::optional<bool> top_document_load;
    // The address of the document the main window shows.
    std::string_view top_document;
    // Whether the user's gesture (a click, a key) started it.
    bool user_gesture = false;
};

struct DownloadDecision {
    bool allowed = true;
    std::string reason;  // when refused: the line for standard error, without the newline
};

// Who may download. The user may always, by a gesture. Without one, only the application's
// own top document may, and only a few times in a row: a page that starts download after
// download on its own is refused from then on, as browsers do, until the user acts again
// or another document comes. Anything else without a gesture (a frame or a top document of
// another site, a pop-up, a data address whose maker the engine does not name) gets none.
class DownloadGate {
public:
    // Downloads without a gesture that one document may start before the user acts again.
    static constexpr unsigned automatic_in_a_row = 3;

    explicit DownloadGate(const navigation::AppScope& scope) : scope_(scope) {}

    DownloadDecision decide(const DownloadFacts& facts);
    // The main window has a new document: its count starts again.
    void document_changed() { automatic_ = 0; }

    // Whether the download comes from the application's own document, as far as the facts
    // tell; exposed for the tests' tables.
    bool from_application(const DownloadFacts& facts) const;

private:
    const navigation::AppScope& scope_;
    unsigned automatic_ = 0;
};

// Whether a download of `declared` bytes fits into `free` bytes: an unknown size or an
// unknown free space is no reason to refuse; the write itself fails if the disk fills.
bool fits_free_space(std::optional<std::uint64_t> declared, std::optional<std::uint64_t> free);

}  // namespace dorvatak::downloads
