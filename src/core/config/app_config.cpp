/*
 * Assembles the application's configuration from values compiled into the program, checking each
 * as it goes: the version, the application origin, the trusted origins and the window icon. The
 * first one that does not hold ends the build with a failure naming it, so a caller never gets a
 * half-filled configuration.
 */
#include "config/app_config.hpp"

#include <charconv>

#include "build_config.hpp"
#include "config/embedded_assets.hpp"

namespace dorvatak::config {

namespace {

// Takes exactly three numbers: "1.2.3" gives 1, 2 and 3, while "1.2" fails at the missing second
// dot and "1.2.3-rc" at the final end check. A number too large for an int fails as well. Parts
// parsed before a failure stay written in `package`.
bool parse_version(std::string_view text, PackageInfo& package) {
    int* parts[] = {&package.version_major, &package.version_minor, &package.version_patch};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < 3; ++i) {
        auto [next, error] = std::from_chars(p, end, *parts[i]);
        if (error != std::errc{} || next == p) return false;
        p = next;
        if (i < 2) {
            if (p == end || *p != '.') return false;
            ++p;
        }
    }
    return p == end;
}

// The origin is written by whoever configures the build; accept exactly "https://host[:port]".
bool plausible_https_origin(std::string_view origin) {
    constexpr std::string_view scheme = "https://";
    if (!origin.starts_with(scheme)) return false;
    const auto authority = origin.substr(scheme.size());
    // Refusing even a trailing slash matters, since the window's address is made by appending "/"
    // to the origin.
    return !authority.empty() && authority.find_first_of("/?#@ ") == std::string_view::npos;
}

}  // namespace

Result<AppConfig> build_app_config() {
    AppConfig config;
    if (!parse_version(config.package.version, config.package)) {
        return Result<AppConfig>::failure("the version \"" + std::string(config.package.version) + "\" does not parse");
    }
    if (!plausible_https_origin(build::app_origin)) {
        return Result<AppConfig>::failure("the application origin \"" + std::string(build::app_origin) +
                                          "\" is not an HTTPS origin");
    }
    config.app_origin = std::string(build::app_origin);
    config.main_window.url = config.app_origin + "/";
    // CMake checked each entry when the build was configured; they arrive separated by spaces.
    for (std::string_view rest = build::trusted_origins; !rest.empty();) {
        // Without a further space `end` is npos and the rest is the last entry. Two spaces in a
        // row would give an empty entry, which fails the check.
        const auto end = rest.find(' ');
        const auto origin = rest.substr(0, end);
        if (!plausible_https_origin(origin)) {
            return Result<AppConfig>::failure("the trusted origin \"" + std::string(origin) +
                                              "\" is not an HTTPS origin");
        }
        config.trusted_origins.emplace_back(origin);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }

    const auto cert = DORVATAK_BLOB(dorvatak_test_cert_pem);
    // A view of the blob's own bytes, not a copy.
    config.test_cert_pem = {reinterpret_cast<const char*>(cert.data()), cert.size()};

    const auto icon = DORVATAK_BLOB(dorvatak_icon_32_rgba);
    // Four bytes a pixel, so 4096 in all; the width and height given below rely on this.
    if (icon.size() != 32 * 32 * 4) return Result<AppConfig>::failure("the default window icon is not 32x32 RGBA");
    config.default_window_icon = Icon{icon, 32, 32};
    return config;
}

}  // namespace dorvatak::config
