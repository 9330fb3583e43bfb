#include "startup/shell.hpp"

#include <cstdio>

#include "autostart/autostart_entry.hpp"
#include "navigation/deep_link.hpp"
#include "navigation/deep_link_delivery.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "permissions/permission_question.hpp"
#include "permissions/permission_state.hpp"
#include "policy/page_origin.hpp"
#include "policy/web_notifications.hpp"
#include "shortcut/shortcut.hpp"
#include "startup/command_line.hpp"
#include "tray/tray_menu.hpp"
#include "window/lifecycle.hpp"
#include "window/main_window.hpp"

namespace dorvatak {

Shell::Shell(const AppContext& context, desktop::Backend& backend, std::string state_file_path,
             window_state::WindowStateService& window_state)
    : context_(context),
      backend_(backend),
      state_file_path_(std::move(state_file_path)),
      window_state_(window_state),
      scope_(context.config.app_origin, config::local_origin, context.config.trusted_origins),
      navigator_(scope_, context.config.main_window.label),
      downloads_(scope_, context.config.main_window.title),
      close_handling_(window_state),
      operation_context_{context.config, backend,      *this,      window_state,    state_file_path_,
                         resources_,     state_saves_, listeners_, close_handling_, notifications_},
      router_(context.admission, operations::page_calls(operation_context_)),
      permissions_(scope_.application_origin(), preferences_.permissions, [this] { save_preferences(); }),
      desktop_profile_({scope_.application_origin(), std::string(config::local_origin)}) {}

void Shell::window_created(desktop::Application& app, desktop::Window& window) {
    app_ = &app;
    if (desktop::ViewControls* controls = app.view_controls(window.label())) controls->set_zoom(preferences_.zoom);
    using Showing = window_state::WindowStateService::Showing;
    window_state_.window_created(window, app.monitors(), background_ ? Showing::later : Showing::now);
}

void Shell::load_preferences(std::string path, const std::string* text) {
    preferences_path_ = std::move(path);
    auto loaded = preferences::parse_preferences(text);
    preferences_ = loaded.preferences;
    if (loaded.needs_rewrite) save_preferences();
}

void Shell::save_preferences() {
    backend_.write_file_atomically(preferences_path_, preferences::serialize_preferences(preferences_));
}

void Shell::shell_command(desktop::Application& app, desktop::Window& window, keys::Command command) {
    using keys::Command;
    if (command == Command::quit) return tray::handle_menu_item(app, tray::quit_item_id);
    if (command == Command::toggle_fullscreen) return window.set_fullscreen(!window.is_fullscreen());
    desktop::ViewControls* controls = app.view_controls(window.label());
    if (!controls) return;
    switch (command) {
    case Command::reload: return controls->reload(desktop::ReloadCache::use);
    case Command::reload_ignoring_cache: return controls->reload(desktop::ReloadCache::bypass);
    case Command::inspector: return controls->show_inspector();
    case Command::find: return controls->open_find();
    case Command::zoom_in:
    case Command::zoom_out:
    case Command::zoom_reset: {
        const double level = command == Command::zoom_in    ? preferences::zoom_in(preferences_.zoom)
                             : command == Command::zoom_out ? preferences::zoom_out(preferences_.zoom)
                                                            : 1.0;
        controls->set_zoom(level);
        if (level == preferences_.zoom) return;
        preferences_.zoom = level;
        save_preferences();
        return;
    }
    case Command::quit:
    case Command::toggle_fullscreen: return;
    }
}

void Shell::notification_shown(desktop::Application& app) {
    desktop::ViewControls* controls = app.view_controls(window::main_label);
    if (controls && !controls->has_focus()) controls->request_attention();
}

void Shell::notification_clicked(desktop::Application& app) { window::show_and_focus(app, window::main_label); }

void Shell::notification_action(desktop::Application& app, std::int64_t id, std::string_view action_id) {
    const auto verdict = notifications_.action_pressed(id, action_id);
    if (!verdict) return;
    app.emit(window::main_label, notifications::action_event, verdict->payload);
    if (verdict->foreground) window::show_and_focus(app, window::main_label);
}

std::int64_t Shell::notification_id(desktop::Application& app) { return notifications_.fresh_id(app); }

keys::KeyVerdict Shell::key_pressed(desktop::Application& app, desktop::Window& window, const keys::Chord& chord,
                                    keys::KeyPass pass) {
    const auto decision = keys::decide_key(chord, pass);
    if (decision.command) shell_command(app, window, *decision.command);
    return decision.verdict;
}

bool Shell::wheel_turned(desktop::Application& app, desktop::Window& window, const keys::Wheel& wheel) {
    const auto steps = wheel_zoom_.turned(wheel);
    if (!steps) return false;
    for (const keys::Command step : *steps) shell_command(app, window, step);
    return true;
}

void Shell::permission_requested(desktop::Application& app, desktop::PermissionRequest request) {
    permissions_.request(std::move(request),
                         [&app](const std::string& origin, const std::vector<permissions::Kind>& kinds,
                                std::function<void(desktop::PermissionChoice)> answered) {
                             desktop::PermissionPrompt* prompt = app.permission_prompt(window::main_label);
                             if (!prompt) return false;
                             prompt->ask(permissions::question_for(origin, kinds), std::move(answered));
                             return true;
                         });
}

permissions::State Shell::permission_state(const permissions::StateQuery& query) {
    return permissions::state_for(query, scope_, preferences_.permissions,
                                  policy::web_notification_origins(scope_.application_origin()));
}

void Shell::window_moved(desktop::Window& window, PhysicalPosition position) {
    window_state_.window_moved(window, position);
}

void Shell::window_visibility_changed(desktop::Application& app, desktop::Window& window, bool visible) {
    if (window.label() != window::main_label) return;
    if (visible) background_start_.window_shown();
    if (desktop::ViewControls* controls = app.view_controls(window.label())) {
        hidden_page_timers_.visibility_changed(app, *controls, visible);
    }
}

void Shell::window_resized(desktop::Window& window, PhysicalSize inner_size) {
    window_state_.window_resized(window, inner_size);
}

void Shell::close_requested(desktop::Application& app, desktop::Window& window) {
    close_handling_.close_requested(app, window);
}

Result<Unit> Shell::setup(desktop::Application& app) {
    close_handling_.install(window::prepare_main_window(app));
    if (const auto tray = tray::setup_tray(app); !tray.ok()) {
        // The one failure that has a text of its own; every other one names its cause.
        const bool no_icon = tray.outcome == tray::TraySetup::Outcome::no_icon;
        const std::string text = no_icon ? std::string("icon") : "Failed to setup app: " + tray.detail;
        std::fprintf(stderr, "%s\n", text.c_str());
        setup_failed_ = true;
        return Result<Unit>::failure(text);
    }
    held_shortcut_.application_ready(app);
    if (background_) {
        // No window maps to end the launcher's feedback for this start, so it is ended here.
        if (background_launch_token_) app.complete_launch(*background_launch_token_);
        background_start_.begin(app);
        // The page is out of sight from its start, as a hidden window's is.
        if (desktop::Window* main = app.window(window::main_label)) window_visibility_changed(app, *main, false);
    }
    return Unit{};
}

namespace {

// The arguments after the program's path, with a line on standard error for each one that
// names nothing the shell opens.
navigation::LaunchRequest read_command_line(const navigation::AppScope& scope,
                                            const std::vector<std::string>& arguments) {
    const std::vector<std::string> candidates(arguments.empty() ? arguments.begin() : arguments.begin() + 1,
                                              arguments.end());
    auto request = navigation::read_launch_arguments(scope, candidates);
    for (const auto& line : request.ignored) std::fprintf(stderr, "%s\n", line.c_str());
    if (!request.ignored.empty()) std::fflush(stderr);
    return request;
}

}  // namespace

void Shell::first_launch(const std::vector<std::string>& arguments) {
    background_ = asks_for_background(arguments);
    // Read now: the toolkit takes the startup id out of the environment when it opens the
    // display.
    if (background_) background_launch_token_ = backend_.launch_token();
    launch_address_ = read_command_line(scope_, without_background(arguments)).address;
}

void Shell::second_launch(const std::vector<std::string>& arguments, std::string_view, std::string_view launch_token) {
    if (!app_) return;
    if (launch_request(arguments) == LaunchRequest::quit) {
        // The same exit as the tray's quit item: the state is written on the way out.
        if (!launch_token.empty()) app_->complete_launch(launch_token);
        app_->request_exit(0);
        return;
    }
    // A start at login that finds the shell running leaves the window as it is.
    if (asks_for_background(arguments)) {
        if (!launch_token.empty()) app_->complete_launch(launch_token);
        return;
    }
    const auto request = read_command_line(scope_, arguments);
    // The window comes forward whatever the arguments were.
    window::show_and_focus(*app_, window::main_label, launch_token);
    if (request.address) {
        navigation::deliver_deep_link(*app_, *request.address, listeners_.listens(navigation::open_url_event));
    }
}

void Shell::reopen_requested(desktop::Application& app) { window::on_reopen(app); }

void Shell::menu_item_activated(desktop::Application& app, std::string_view item_id) {
    tray::handle_menu_item(app, item_id);
}

void Shell::shortcut(desktop::Application& app, desktop::KeyState state) { shortcut::on_shortcut(app, state); }

void Shell::shortcut_refused(desktop::Application& app, std::string_view detail) {
    held_shortcut_.application_ready(app);
    held_shortcut_.refused(detail);
    shell_side_.shortcut = desktop_profile::FocusShortcut::held;
    desktop_profile_.refresh(app, shell_side_);
}

void Shell::shortcut_registered(desktop::ShortcutRegistration::State state) {
    using State = desktop::ShortcutRegistration::State;
    switch (state) {
    case State::registered: shell_side_.shortcut = desktop_profile::FocusShortcut::bound; return;
    case State::through_portal: shell_side_.shortcut = desktop_profile::FocusShortcut::portal; return;
    case State::held_elsewhere: shell_side_.shortcut = desktop_profile::FocusShortcut::held; return;
    case State::unavailable: shell_side_.shortcut = desktop_profile::FocusShortcut::none; return;
    }
}

void Shell::shortcut_held_elsewhere(std::string_view detail) {
    held_shortcut_.refused(detail);
    shell_side_.shortcut = desktop_profile::FocusShortcut::held;
    if (app_) desktop_profile_.refresh(*app_, shell_side_);
}

void Shell::publish_desktop(desktop::Application& app) {
    shell_side_.autostart = starts_at_login(app);
    desktop_profile_.refresh(app, shell_side_);
}

bool Shell::starts_at_login(desktop::Application& app) {
    // The entry says it, as the desktop's own start-up settings read it (they may have
    // turned it off); read again at each change, since those settings tell nobody.
    const auto directory = app.user_directory(desktop::UserDirectory::config);
    if (!directory) return false;
    const auto path = autostart::entry_path(*directory, context_.config.package.bundle_identifier);
    return autostart::read_entry(backend_.read_desktop_file(path)).enabled;
}

void Shell::invoke(desktop::Application& app, Invocation invocation, const desktop::PageSender& sender) {
    desktop::PageSender judged = sender;
    judged.page_url = policy::judged_sender_address(sender.page_url, sender.committed_url);
    router_.route(app, std::move(invocation), judged);
}

void Shell::badge_requested(desktop::Application& app, const desktop::PageSender& sender, desktop::AppBadge badge) {
    // Frames and pop-ups never get here: their calls end in the page.
    if (badge::may_set_badge(sender, scope_)) badge_.set(app, badge);
}

void Shell::page_changed(desktop::Application& app, std::string_view) {
    // The shell has one web view, so whatever is in the table belongs to the document that
    // has just gone.
    resources_.clear_for_page();
    listeners_.clear();
    badge_.page_replaced(app);
}

void Shell::before_first_load(desktop::Application& app) { color_scheme_.follow(app); }

void Shell::desktop_changed(desktop::Application& app) {
    // Every reaction to a change of the desktop's facts starts here.
    color_scheme_.follow(app);
    shell_side_.autostart = starts_at_login(app);
    desktop_profile_.refresh(app, shell_side_);
    background_start_.desktop_changed(app);
}

void Shell::presence_changed(desktop::Application& app, desktop::PresenceFact fact) {
    // Only the main window's document may call the bridge, so only it hears of the user.
    if (auto event = presence_.report(fact)) app.emit(window::main_label, event->name, event->payload);
}

void Shell::exiting(desktop::Application& app) {
    // The services see the exit in the order they were registered: the single-instance
    // guard gives up its socket first, then the window state is written.
    backend_.stop_listening();
    // No launcher keeps the count of a shell that has gone.
    badge_.exiting(app);
    if (setup_failed_) return;
    if (desktop::Window* main = app.window(window::main_label)) window_state_.refresh(*main);
    // A failed write keeps the old file whole; the exit goes on regardless. It is also the
    // write that the page's last saves were waiting for.
    const bool written = backend_.write_file_atomically(state_file_path_, window_state_.file_text());
    state_saves_.settle(written);
    // Menus and tray icons the page made go while the desktop can still take them down.
    resources_.clear_for_page();
}

}  // namespace dorvatak
