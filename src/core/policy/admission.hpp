#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "policy/page_origin.hpp"
#include "policy/resolved_policy.hpp"
#include "result.hpp"
#include "url/url_pattern.hpp"

namespace dorvatak::policy {

// One entry of the admission table: where the page must come from, and which windows or web
// views (by label glob) it must be loaded in.
struct Grant {
    OriginContext context = OriginContext::local;
    std::optional<url::UrlPattern> pattern;  // set exactly for a remote grant
    std::string pattern_text;                // the pattern as written, for diagnostics
    std::vector<std::string> windows;
    std::vector<std::string> webviews;

    bool matches_page(const PageOrigin& page) const;
    bool matches_labels(std::string_view window_label, std::string_view webview_label) const;
};

// Operation name to grants, in byte order of the names.
using GrantMap = std::map<std::string, std::vector<Grant>, std::less<>>;

// Whether the shell has a permission catalogue of its own: then its page commands are checked
// on local pages too, not only on remote ones.
enum class OwnCommands { absent, present };

// The resolved access policy, built once at start-up and then only read.
class AdmissionTable {
public:
    AdmissionTable(GrantMap allowed, GrantMap denied, OwnCommands own_commands);

    const GrantMap& allowed() const { return allowed_; }
    const GrantMap& denied() const { return denied_; }
    bool own_commands() const { return own_commands_ == OwnCommands::present; }

    // The grants of `operation` that admit this page in this window or web view, in table
    // order; nothing when the operation is refused. The name is compared byte for byte.
    // A matching denial refuses whatever the grants say.
    std::optional<std::vector<const Grant*>> check(std::string_view operation, std::string_view window_label,
                                                   std::string_view webview_label, const PageOrigin& page) const;

private:
    GrantMap allowed_;
    GrantMap denied_;
    OwnCommands own_commands_;
};

// The pattern text that stands for `app_origin` in remote grants: its scheme and host, and
// its port when that is not the scheme's default, with nothing after the host.
Result<std::string> origin_pattern_text(std::string_view app_origin);

// The table of the policy resolved at build time, with the remote grants naming `app_origin`.
// Fails when the origin or a grant's pattern does not parse.
Result<AdmissionTable> build_admission_table(std::string_view app_origin);

}  // namespace dorvatak::policy
