#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "build_config.hpp"
#include "config/bundle_identifier.hpp"
#include "geometry.hpp"
#include "icon.hpp"
#include "result.hpp"
#include "text/texts.hpp"
#include "window/main_window.hpp"

namespace dorvatak::config {

struct PackageInfo {
    std::string_view product_name = "DorvaTak";
    // The project's version as CMake's project() has it; its parts are read from it.
    std::string_view version = build::version;
    int version_major = 0;
    int version_minor = 0;
    int version_patch = 0;
    std::string_view bundle_identifier = config::bundle_identifier;
    std::string_view short_name = "dorvatak";
    std::string_view authors = "";
    std::string_view description = text::text(text::Key::shell_description);
};

// How the one configured window opens. Only what the shell sets or what shapes what the
// user sees is written down; every other window and web-engine setting stays at the
// toolkit's defaults.
struct WindowConfig {
    std::string label{window::main_label};
    std::string url;  // the remote application origin with the path "/"
    std::string title{text::text(text::Key::shell_name)};
    LogicalSize size = window::normal_content_size;
    LogicalSize min_size = window::normal_min_content_size;
    bool resizable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;     // the window takes the focus when it first shows
    bool devtools = true;  // the web inspector (the context menu, Ctrl+Shift+I, webview.toggle_devtools)
};

struct AppConfig {
    PackageInfo package;
    WindowConfig main_window;
    std::string app_origin;  // e.g. "https://app.dorvatak.com"
    // Other sites the shell's windows may show (the application's sign-in, payment or help
    // sites), each "https://host[:port]"; every other site opens in the default browser.
    std::vector<std::string> trusted_origins;
    std::string_view test_cert_pem;  // empty in release builds
    Icon default_window_icon;
};

// The shell's own scheme: pages served from the executable's embedded set.
inline constexpr std::string_view local_scheme = "dorvatak";
inline constexpr std::string_view local_origin = "dorvatak://localhost";

// Builds the constant configuration of this build. Fails only if the origin or the version
// compiled into the program does not parse, which a correct build never does.
Result<AppConfig> build_app_config();

}  // namespace dorvatak::config
