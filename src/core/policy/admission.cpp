/*
 * Builds the access policy's table and answers which grants admit an operation on a given page.
 * build_admission_table turns the application origin into pattern text, puts it in place of the
 * placeholder in the remote grants, compiles their patterns and files grants and denials by
 * operation name. AdmissionTable::check then looks a name up, tries the denials first and collects
 * the grants that fit both page and label. It hands out pointers into the table, so the table must
 * outlive them and stay where it is. A build failure carries a message; a refused check is just an
 * empty optional.
 */
#include "policy/admission.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <utility>

namespace dorvatak::policy {

namespace {

// An empty list matches no label. With flags 0, `*` also matches slashes and a leading dot, so
// "main*" covers "main/a".
bool any_glob_matches(const std::vector<std::string>& globs, std::string_view label) {
    // fnmatch reads up to the first NUL; a label with one inside could pass for its prefix.
    if (label.find('\0') != std::string_view::npos) return false;
    const std::string text(label);
    return std::any_of(globs.begin(), globs.end(),
                       [&](const std::string& glob) { return fnmatch(glob.c_str(), text.c_str(), 0) == 0; });
}

// The search goes on behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty: it would be found at every step and the loop would not
// end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// A local grant looks at the page's kind alone, not at its address. A remote one is tested against
// the whole address.
bool Grant::matches_page(const PageOrigin& page) const {
    if (context == OriginContext::local) return page.kind == PageOrigin::Kind::local;
    return page.kind == PageOrigin::Kind::remote && page.address && pattern && pattern->matches(*page.address);
}

// One hit in either list is enough: a grant for the window "main" covers a web view in it whatever
// that web view's own label is.
bool Grant::matches_labels(std::string_view window_label, std::string_view webview_label) const {
    return any_glob_matches(webviews, webview_label) || any_glob_matches(windows, window_label);
}

AdmissionTable::AdmissionTable(GrantMap allowed, GrantMap denied, OwnCommands own_commands)
    : allowed_(std::move(allowed)), denied_(std::move(denied)), own_commands_(own_commands) {}

std::optional<std::vector<const Grant*>> AdmissionTable::check(std::string_view operation,
                                                               std::string_view window_label,
                                                               std::string_view webview_label,
                                                               const PageOrigin& page) const {
    const auto allowed = allowed_.find(operation);
    // A name without grants is refused here, whether or not it has denials.
    if (allowed == allowed_.end()) return std::nullopt;
    // Denials and grants share this test, so a denial counts only on the pages and labels it
    // names; elsewhere the grants still decide.
    const auto selects = [&](const Grant& grant) {
        return grant.matches_page(page) && grant.matches_labels(window_label, webview_label);
    };
    if (const auto denied = denied_.find(operation); denied != denied_.end()) {
        if (std::any_of(denied->second.begin(), denied->second.end(), selects)) return std::nullopt;
    }
    std::vector<const Grant*> selected;
    for (const Grant& grant : allowed->second) {
        if (selects(grant)) selected.push_back(&grant);
    }
    // A caller that gets a list can therefore rely on at least one grant in it.
    if (selected.empty()) return std::nullopt;
    return selected;
}

Result<std::string> origin_pattern_text(std::string_view app_origin) {
    const auto parsed = url::parse_url(app_origin);
    if (!parsed) {
        return Result<std::string>::failure("the application origin \"" + std::string(app_origin) +
                                            "\" is not a URL: " + parsed.error());
    }
    const url::Url& origin = parsed.value();
    // A URL can parse and still have no host, as a "data:" address does; the host is read below,
    // so it must be there.
    if (!origin.host || origin.host->kind == url::Host::Kind::empty) {
        return Result<std::string>::failure("the application origin \"" + std::string(app_origin) + "\" has no host");
    }
    // Escaped, the host is fixed text in the pattern even where it holds pattern syntax
    // (the colons of an IPv6 address, say).
    std::string text = url::escape_pattern_string(origin.scheme) + "://";
    text += url::escape_pattern_string(origin.hostname());
    if (origin.port) text += ":" + origin.port_text();
    return text;
}

Result<AdmissionTable> build_admission_table(std::string_view app_origin) {
    auto origin = origin_pattern_text(app_origin);
    if (!origin) return Result<AdmissionTable>::failure("access policy: " + origin.error());

    // Every remote grant names the same few patterns; each is compiled once.
    std::map<std::string, url::UrlPattern, std::less<>> patterns;
    std::string failure;
    const auto convert = [&](const ResolvedGrant& resolved, GrantMap& into) {
        Grant grant;
        grant.context = resolved.context;
        grant.windows.assign(resolved.windows.begin(), resolved.windows.end());
        grant.webviews.assign(resolved.webviews.begin(), resolved.webviews.end());
        if (resolved.context == OriginContext::remote) {
            grant.pattern_text = std::string(resolved.remote_pattern);
            // The placeholder is filled in before the lookup, so patterns are shared by their
            // final text, and a grant that spells the origin out the same way uses the same entry.
            replace_all(grant.pattern_text, app_origin_placeholder, origin.value());
            auto known = patterns.find(grant.pattern_text);
            if (known == patterns.end()) {
                auto compiled = url::parse_remote_grant_pattern(grant.pattern_text);
                if (!compiled) {
                    failure = "access policy: the grant of " + std::string(resolved.operation) + ": ";
                    failure += compiled.error();
                    return false;
                }
                known = patterns.emplace(grant.pattern_text, std::move(compiled.value())).first;
            }
            // This is a copy, because `patterns` is gone once the function returns.
            grant.pattern = known->second;
        }
        // Appending keeps the resolved order within a name, which is the order check reports.
        into[std::string(resolved.operation)].push_back(std::move(grant));
        return true;
    };

    const ResolvedPolicy& resolved = resolved_policy();
    GrantMap allowed;
    GrantMap denied;
    for (const auto& grant : resolved.allowed) {
        if (!convert(grant, allowed)) return Result<AdmissionTable>::failure(failure);
    }
    // A denial whose pattern does not compile fails the whole build; leaving it out would admit
    // pages that it refuses.
    for (const auto& grant : resolved.denied) {
        if (!convert(grant, denied)) return Result<AdmissionTable>::failure(failure);
    }
    return AdmissionTable(std::move(allowed), std::move(denied),
                          resolved.own_commands ? OwnCommands::present : OwnCommands::absent);
}

}  // namespace dorvatak::policy
