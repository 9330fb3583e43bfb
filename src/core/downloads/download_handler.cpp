#include "downloads/download_handler.hpp"

#include <cstdio>
#include <utility>

#include "downloads/download_name.hpp"
#include "text/texts.hpp"
#include "window/main_window.hpp"

namespace dorvatak::downloads {

namespace {

void report_refusal(const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(stderr);
}

std::string file_name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A move is tried this many times when other files keep taking the name it found free.
constexpr int move_attempts = 5;

}  // namespace

DownloadHandler::DownloadHandler(const navigation::AppScope& scope, std::string base_title,
                                 std::function<Clock::time_point()> now)
    : base_title_(std::move(base_title)), now_(std::move(now)), gate_(scope) {}

void DownloadHandler::desk_opened(desktop::Application& app, desktop::DownloadDesk& desk) {
    app_ = &app;
    desk_ = &desk;
}

void DownloadHandler::navigation_asked(std::string address, bool user_gesture) {
    asked_.push_back({std::move(address), user_gesture, now_()});
    if (asked_.size() > asked_kept) asked_.pop_front();
}

void DownloadHandler::document_committed(std::string address) {
    top_document_ = std::move(address);
    gate_.document_changed();
}

bool DownloadHandler::asked_with_gesture(std::string_view address) const {
    const auto now = now_();
    // Newest first: the latest request for an address is the one that became its download.
    for (std::size_t i = asked_.size(); i-- > 0;) {
        const Asked& asked = asked_[i];
        if (now - asked.at > asked_lifetime) break;
        if (asked.address == address) return asked.gesture;
    }
    return false;
}

ResponseVerdict DownloadHandler::response_arrived(std::string_view address, bool attachment, bool top_document_load) {
    if (!attachment) return ResponseVerdict::not_a_download;
    const auto verdict = gate_.decide({address, true, top_document_load, top_document_, asked_with_gesture(address)});
    if (!verdict.allowed) {
        report_refusal(verdict.reason);
        return ResponseVerdict::refuse;
    }
    // A response the engine never turned into a download stays here; a handful at most.
    if (admitted_.size() >= asked_kept) admitted_.clear();
    admitted_.emplace(address);
    return ResponseVerdict::download;
}

std::optional<std::int64_t> DownloadHandler::started(std::string_view address, bool main_window) {
    if (!desk_) return std::nullopt;
    if (const auto admitted = admitted_.find(address); admitted != admitted_.end()) {
        admitted_.erase(admitted);
    } else {
        // Made without a response to judge: a link's download attribute, a blob or data
        // address, or any download of a pop-up.
        const auto verdict = gate_.decide(
            {address, main_window, std::nullopt, top_document_, main_window && asked_with_gesture(address)});
        if (!verdict.allowed) {
            report_refusal(verdict.reason);
            return std::nullopt;
        }
    }
    const std::int64_t id = next_id_++;
    active_[id] = Active{};
    return id;
}

std::string DownloadHandler::downloads_folder() {
    if (auto folder = desk_->downloads_directory()) return *folder;
    // The folder the XDG user directories name by default when the user has none set.
    return desk_->home_directory() + "/Downloads";
}

Destination DownloadHandler::destination_asked(std::int64_t id, std::string_view suggested,
                                               std::optional<std::uint64_t> declared) {
    const auto it = active_.find(id);
    if (it == active_.end()) return {{}, true};
    Active& active = it->second;
    active.folder = downloads_folder();
    desk_->make_directory(active.folder);
    active.name = safe_download_name(suggested);
    const std::string unique = desk_->process_tag() + "-" + std::to_string(id);
    active.partial = active.folder + "/" + partial_name(active.name, unique);
    active.announced = true;
    app_->emit(window::main_label, download_event, tracker_.started(id, active.name, declared));
    show_progress();
    // A size that cannot fit ends the download now rather than with a full disk.
    if (!fits_free_space(declared, desk_->free_space(active.folder))) {
        active.no_room = true;
        return {active.partial, true};
    }
    return {active.partial, false};
}

void DownloadHandler::received(std::int64_t id, std::uint64_t received, std::optional<std::uint64_t> declared) {
    const auto it = active_.find(id);
    if (it == active_.end() || !it->second.announced) return;
    const auto payload = tracker_.progressed(id, received, declared);
    if (!payload) return;
    app_->emit(window::main_label, download_event, *payload);
    show_progress();
}

void DownloadHandler::failed(std::int64_t id) {
    const auto it = active_.find(id);
    if (it == active_.end() || it->second.failed) return;
    it->second.failed = true;
    fail(id, it->second);
}

void DownloadHandler::finished(std::int64_t id) {
    const auto it = active_.find(id);
    if (it == active_.end()) return;
    // The engine reports a failure and then the end of the download as well.
    if (it->second.failed) return forget(id);
    complete(id, it->second);
}

void DownloadHandler::desk_closing() {
    if (!desk_) return;
    for (const auto& [id, active] : active_) {
        if (!active.partial.empty()) desk_->remove_unfinished(active.partial);
    }
    active_.clear();
    app_ = nullptr;
    desk_ = nullptr;
}

std::optional<std::string> DownloadHandler::move_into_place(const Active& active) {
    for (int attempt = 0; attempt < move_attempts; ++attempt) {
        auto chosen =
            free_name(active.name, [&](const std::string& name) { return desk_->taken(active.folder + "/" + name); });
        if (!chosen) return std::nullopt;
        switch (desk_->move_without_replacing(active.partial, active.folder + "/" + *chosen)) {
        case desktop::MoveOutcome::moved: return chosen;
        case desktop::MoveOutcome::target_exists: continue;
        case desktop::MoveOutcome::failed: return std::nullopt;
        }
    }
    return std::nullopt;
}

void DownloadHandler::complete(std::int64_t id, Active& active) {
    const auto final_name = move_into_place(active);
    if (!final_name) {
        // What arrived is the user's: it stays under the name it was written to, and the
        // notice says which.
        const std::string kept = file_name_of(active.partial);
        report_refusal(text::filled(text::Key::download_not_moved, {active.name, kept}));
        app_->emit(window::main_label, download_event, tracker_.finished(id, kept));
        notify(tracker_.kept_notice(active.name, kept));
        return forget(id);
    }
    app_->emit(window::main_label, download_event, tracker_.finished(id, *final_name));
    notify(tracker_.finished_notice(*final_name));
    forget(id);
}

void DownloadHandler::fail(std::int64_t id, Active& active) {
    // Nothing half-written stays behind, neither under our temporary name nor the engine's.
    if (!active.partial.empty()) desk_->remove_unfinished(active.partial);
    if (!active.announced) return;
    app_->emit(window::main_label, download_event, tracker_.failed(id));
    notify(active.no_room ? tracker_.no_room_notice(active.name) : tracker_.failed_notice(active.name));
}

void DownloadHandler::forget(std::int64_t id) {
    active_.erase(id);
    show_progress();
}

void DownloadHandler::notify(const DownloadNotice& notice) {
    desk_->notify(
        {notice.title, notice.body, std::string(text::text(text::Key::download_open_folder)), downloads_folder()});
}

void DownloadHandler::show_progress() {
    desk_->show_progress(tracker_.window_title(base_title_), tracker_.overall_progress());
}

}  // namespace dorvatak::downloads
