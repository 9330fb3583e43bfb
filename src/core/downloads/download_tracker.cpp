/*
 * Keeps one entry for each download under way, keyed by id, and turns its steps into the JSON the
 * page hears. An entry is made at the start, updated as bytes arrive and taken out at the end,
 * whether finished or failed. The window title and the overall share are worked out from the
 * entries still held, so a caller must refresh them after an end as well as after progress. The
 * notices depend only on the names passed in.
 */
#include "downloads/download_tracker.hpp"

#include <cmath>

#include "text/texts.hpp"

namespace dorvatak::downloads {

namespace {

const char* state_name(DownloadState state) {
    switch (state) {
    case DownloadState::started: return "started";
    case DownloadState::progress: return "progress";
    case DownloadState::finished: return "finished";
    case DownloadState::failed: return "failed";
    }
    return "failed";
}

}  // namespace

Json DownloadTracker::payload(std::int64_t id, DownloadState state, const Entry& entry) {
    return Json{{"id", id},
                {"state", state_name(state)},
                {"received", entry.received},
                {"total", entry.total ? Json(*entry.total) : Json(nullptr)},
                {"name", entry.name}};
}

Json DownloadTracker::started(std::int64_t id, std::string name, std::optional<std::uint64_t> total) {
    Entry& entry = active_[id];
    entry.name = std::move(name);
    entry.total = total;
    return payload(id, DownloadState::started, entry);
}

std::optional<Json> DownloadTracker::progressed(std::int64_t id, std::uint64_t received,
                                                std::optional<std::uint64_t> total) {
    const auto it = active_.find(id);
    if (it == active_.end()) return std::nullopt;
    Entry& entry = it->second;
    // Stored even when no event follows, since the last count becomes the total when the download
    // finishes.
    entry.received = received;
    if (total) entry.total = total;
    // A total of 1,000,000 gives a step of 10,000: after a report at 10,500 the next comes at
    // 20,500 or later. Below 100 bytes the division would give 0 and let every call through, so
    // the fixed step applies.
    const std::uint64_t step = entry.total && *entry.total >= 100 ? *entry.total / 100 : 64 * 1024;
    if (received < entry.reported + step) return std::nullopt;
    entry.reported = received;
    return payload(id, DownloadState::progress, entry);
}

Json DownloadTracker::finished(std::int64_t id, std::string final_name) {
    // Looked up first because indexing would insert an unknown id; such an id is answered with
    // zero bytes.
    Entry entry = active_.contains(id) ? active_[id] : Entry{};
    active_.erase(id);
    entry.name = std::move(final_name);
    // The size the server announced can be wrong; what arrived is what the file holds.
    entry.total = entry.received;
    return payload(id, DownloadState::finished, entry);
}

Json DownloadTracker::failed(std::int64_t id) {
    Entry entry = active_.contains(id) ? active_[id] : Entry{};
    active_.erase(id);
    return payload(id, DownloadState::failed, entry);
}

DownloadNotice DownloadTracker::finished_notice(std::string_view name) const {
    return {std::string(text::text(text::Key::download_finished_title)),
            text::filled(text::Key::download_finished_body, {name})};
}

DownloadNotice DownloadTracker::failed_notice(std::string_view name) const {
    return {std::string(text::text(text::Key::download_failed_title)),
            text::filled(text::Key::download_failed_body, {name})};
}

DownloadNotice DownloadTracker::kept_notice(std::string_view name, std::string_view kept_name) const {
    return {std::string(text::text(text::Key::download_finished_title)),
            text::filled(text::Key::download_kept_body, {name, kept_name})};
}

DownloadNotice DownloadTracker::no_room_notice(std::string_view name) const {
    return {std::string(text::text(text::Key::download_failed_title)),
            text::filled(text::Key::download_no_room_body, {name})};
}

std::optional<double> DownloadTracker::overall_progress() const {
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    for (const auto& [id, entry] : active_) {
        if (!entry.total || *entry.total == 0) continue;
        // Capped so that a size announced too small cannot push the share above 1: 150 of 100 and
        // 50 of 100 give 150/200, or 0.75.
        received += std::min(entry.received, *entry.total);
        total += *entry.total;
    }
    if (total == 0) return std::nullopt;
    return double(received) / double(total);
}

std::string DownloadTracker::window_title(std::string_view base_title) const {
    if (active_.empty()) return std::string(base_title);
    const auto share = overall_progress();
    if (!share) return text::filled(text::Key::downloading_title, {base_title});
    // Rounded to nearest, so 997 of 1000 bytes already reads 100.
    const std::string percent = std::to_string(std::lround(*share * 100));
    return text::filled(text::Key::downloading_title_with_share, {base_title, percent});
}

}  // namespace dorvatak::downloads
