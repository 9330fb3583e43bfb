/*
 * Computes normalized, joined, resolved and split forms of slash-separated paths. normalize and
 * resolve share normalize_segments, which returns segments without a leading or trailing slash;
 * each caller then puts back the slashes its result needs. join glues its parts together and
 * leaves the cleanup to normalize, while extname works on what basename returns.
 */
#include "paths/path_computations.hpp"

#include <vector>

namespace dorvatak::paths {

namespace {

// What a ".." does when no segment is left for it to remove: allowed keeps it, clipped drops it.
enum class AboveRoot { allowed, clipped };

// The segments of `path` with "." dropped and ".." applied. A relative path keeps the ".."
// that climb above its start; an absolute one cannot climb above the root.
std::string normalize_segments(std::string_view path, AboveRoot above_root) {
    // These are views into the path, so its text must stay alive until they are joined below.
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            // A kept ".." must not be cancelled by the next one: "a/../../.." drops "a", then
            // keeps two climbs and gives "../..".
            if (!segments.empty() && segments.back() != "..") {
                segments.pop_back();
            } else if (above_root == AboveRoot::allowed) {
                segments.push_back(segment);
            }
            continue;
        }
        segments.push_back(segment);
    }
    std::string joined;
    for (const auto segment : segments) {
        if (!joined.empty()) joined += '/';
        joined.append(segment);
    }
    return joined;
}

// Stops at one character, so a path made only of slashes comes out as "/" and not as an empty
// text.
std::string_view without_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = is_absolute(path);
    const bool trailing = path.back() == '/';
    std::string normalized = normalize_segments(path, absolute ? AboveRoot::clipped : AboveRoot::allowed);
    // Everything cancelled out, as in "/..", "a/.." or "a/../"; these give "/", "." and "./".
    if (normalized.empty()) {
        if (absolute) return "/";
        return trailing ? "./" : ".";
    }
    if (trailing) normalized += '/';
    return absolute ? "/" + normalized : normalized;
}

std::string join(std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined.empty() ? "." : normalize(joined);
}

std::string resolve(std::span<const std::string> parts, std::string_view working_directory) {
    std::string resolved;
    bool absolute = false;
    // Walking from the right lets the last absolute part win: for "/x", "/a", "b", "../c" the text
    // grows to "/a/b/../c", "/x" is never reached, and the result is "/a/c".
    for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
        if (it->empty()) continue;
        resolved = resolved.empty() ? *it : (*it + "/").append(resolved);
        absolute = is_absolute(*it);
    }
    // Reached with relative parts only, or with none, where the working directory alone is the
    // result.
    if (!absolute) {
        resolved = resolved.empty() ? std::string(working_directory) : std::string(working_directory) + "/" + resolved;
    }
    return "/" + normalize_segments(resolved, AboveRoot::clipped);
}

std::string dirname(std::string_view path) {
    if (path.empty()) return ".";
    const bool rooted = is_absolute(path);
    const std::string_view trimmed = without_trailing_slashes(path);
    const std::size_t slash = trimmed.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    std::string_view parent = trimmed.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
    // For "/a" the cut before the slash leaves an empty parent, which stands for the root.
    if (parent.empty() || parent == "/") return rooted ? "/" : ".";
    return std::string(parent);
}

std::string basename(std::string_view path, std::string_view suffix) {
    const std::string_view trimmed = without_trailing_slashes(path);
    if (trimmed == "/") return "";
    const std::size_t slash = trimmed.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    // The part must be longer than the suffix, so ".txt" with the suffix ".txt" is returned whole
    // and never becomes empty.
    if (!suffix.empty() && base.size() > suffix.size() && base.substr(base.size() - suffix.size()) == suffix) {
        base.remove_suffix(suffix.size());
    }
    return std::string(base);
}

std::string extname(std::string_view path) {
    const std::string base = basename(path);
    // Without this case the second dot would count as an extension and ".." would give ".".
    if (base == "..") return "";
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return "";
    return base.substr(dot);
}

}  // namespace dorvatak::paths
