#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "navigation/app_scope.hpp"

namespace dorvatak::navigation {

// The slim bar above the web view while a window of the application shows another site:
// which site it is, whether the connection to it is secure, and a way back to the
// application. It also carries a short notice of the shell's (a site opened in the browser).
struct ForeignOriginBar {
    std::string host;     // as the user should read it: the host, and the port if any
    bool secure = false;  // HTTPS with a certificate the engine accepted
    bool failed = false;  // the site could not be reached
    bool notice = false;  // a line of the shell's own over the application: nothing to go back from
    std::string text;     // the bar's line
};

// The bar for a top document that has committed at `address`; nothing while the document
// is the application's or the shell's own. `certificate_trusted` is the engine's verdict on
// the connection (false for plain HTTP). A document without a site of its own (about:blank)
// is never taken for the application's: it belongs to `creator`, the address of the document
// it replaced or of the window that opened it, and the bar names that site.
std::optional<ForeignOriginBar> bar_for_document(const AppScope& scope, std::string_view address,
                                                 bool certificate_trusted, std::string_view creator = {});

// The bar's notice after the server sent a load of the window to `address`, a site the
// shell does not show, which went to the browser instead.
ForeignOriginBar opened_in_browser_notice(std::string_view address);

// The bar after a top-level load of `address` failed; nothing when the address is in
// scope, since then the shell's offline page takes over.
std::optional<ForeignOriginBar> bar_for_failed_load(const AppScope& scope, std::string_view address);

// A pop-up window's title: the site it shows and whether the connection is secure, so the
// user can tell a real sign-in page from a look-alike. A pop-up without a site of its own
// (about:blank) is its opener's, whose address is `opener`, and is named after that site.
std::string popup_title(std::string_view address, bool certificate_trusted, std::string_view opener = {});

// The title of an application window the page opened: the document's own title while it is
// the application's (the shell's name when it has none), else the site it shows, named as a
// pop-up's title is.
std::string application_window_title(const AppScope& scope, std::string_view address, std::string_view document_title,
                                     bool certificate_trusted, std::string_view opener = {});

}  // namespace dorvatak::navigation
