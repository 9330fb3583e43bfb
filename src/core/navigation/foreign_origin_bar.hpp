#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/navigation/app_scope.hpp"

namespace dorvatak::navigation {

// The slim bar above the web view while the main window shows another site: which site it
// is, whether the connection to it is secure, and a way back to the application.
struct ForeignOriginBar {
    std::string host;     // as the user should read it: the host, and the port if any
    bool secure = false;  // HTTPS with a certificate the engine accepted
    bool failed = false;  // the site could not be reached
    std::string text;     // the bar's line
};

// The bar for a top document that has committed at `address`; nothing while the document
// is the application's or the shell's own. `certificate_trusted` is the engine's verdict on
// the connection (false for plain HTTP).
std::optional<ForeignOriginBar> bar_for_document(const AppScope& scope, std::string_view address,
                                                 bool certificate_trusted);

// The bar after a top-level load of `address` failed; nothing when the address is in
// scope, since then the shell's offline page takes over.
std::optional<ForeignOriginBar> bar_for_failed_load(const AppScope& scope, std::string_view address);

// A pop-up window's title: the site it shows and whether the connection is secure, so the
// user can tell a real sign-in page from a look-alike.
std::string popup_title(std::string_view address, bool certificate_trusted);

}  // namespace dorvatak::navigation
