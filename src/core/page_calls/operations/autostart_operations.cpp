/*
 * Turns the start at login on and off and reports its state, all through one desktop file whose
 * path comes from the user's config directory and the bundle identifier. Enabling and disabling
 * take one of two roads. Without the portal they write or remove the file and answer before they
 * return; with it, the invocation moves into a callback that changes the file and answers once the
 * portal has agreed. On both roads a success is resolved first and `desktop_changed` is called
 * after it, while a failure ends with the rejection.
 */
#include <memory>

#include "autostart/autostart_entry.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;

// The entry's path in the user's configuration directory; a rejection when the desktop
// names none.
std::optional<std::string> entry_path(Invocation& invocation, Application& app, OperationContext& context) {
    const auto directory = app.user_directory(desktop::UserDirectory::config);
    if (!directory) {
        reject(invocation, FailureCode::not_found, "this desktop has no config directory");
        return std::nullopt;
    }
    return autostart::entry_path(*directory, context.config.package.bundle_identifier);
}

// The portal answers later; the call is kept until it does. The portal tells nobody what it
// agreed to, so the entry is also kept in the sandbox's own configuration directory, which
// only this application sees: `is_enabled` reads it there, after a restart too.
void ask_portal(Invocation& invocation, Application& app, OperationContext& context, std::string path, bool autostart,
                bool background) {
    // The caller's invocation is moved from here on, so callers return straight after this call
    // and must not answer through it. The shared pointer keeps the call alive as long as the
    // callback exists and lets the callback be copied. `app` and `context` are captured by
    // reference and must outlive the answer.
    auto later = std::make_shared<Invocation>(std::move(invocation));
    const auto& package = context.config.package;
    context.backend.request_background(
        autostart, autostart::login_command(package, background),
        [later, &app, &context, path = std::move(path), autostart, background](const Result<Unit>& answer) {
            // A refusal returns before the file is touched, so the kept entry goes on telling what
            // was in force before the request.
            if (!answer) {
                return reject(
                    *later, FailureCode::failed,
                    text::filled_text(text::failure_text(text::Failure::autostart_portal_refused), {answer.error()}));
            }
            if (autostart) {
                context.backend.write_desktop_file(path, autostart::entry_text(context.config.package, background));
            } else {
                context.backend.remove_desktop_file(path);
            }
            resolve(*later, nullptr);
            context.events.desktop_changed(app);
        });
}

void enable(Invocation& invocation, Application& app, OperationContext& context) {
    const auto background =
        take(invocation, dispatch::optional_boolean_argument(invocation.payload, invocation.command, "background"));
    // Two optionals are nested here: the outer one is empty when the argument was rejected, the
    // inner one when the page left it out or sent null. Only the second case reaches the default,
    // so no argument means true and an explicit false stays false.
    if (!background) return;
    const bool in_background = background->value_or(true);
    const auto path = entry_path(invocation, app, context);
    // The path is needed on both roads, so a desktop without a config directory is rejected before
    // the portal is asked.
    if (!path) return;
    if (autostart::road(context.backend.sandboxed()) == autostart::Road::portal) {
        return ask_portal(invocation, app, context, *path, true, in_background);
    }
    const auto outcome =
        context.backend.write_desktop_file(*path, autostart::entry_text(context.config.package, in_background));
    if (auto refused = autostart::refusal(outcome, *path, autostart::Change::write)) {
        return reject(invocation, FailureCode::failed, *refused);
    }
    resolve(invocation, nullptr);
    context.events.desktop_changed(app);
}

void disable(Invocation& invocation, Application& app, OperationContext& context) {
    const auto path = entry_path(invocation, app, context);
    if (!path) return;
    if (autostart::road(context.backend.sandboxed()) == autostart::Road::portal) {
        // The second false only shapes the login command sent with the request; with autostart
        // off, the callback removes the entry and writes none.
        return ask_portal(invocation, app, context, *path, false, false);
    }
    if (auto refused =
            autostart::refusal(context.backend.remove_desktop_file(*path), *path, autostart::Change::removal)) {
        return reject(invocation, FailureCode::failed, *refused);
    }
    resolve(invocation, nullptr);
    context.events.desktop_changed(app);
}

void is_enabled(Invocation& invocation, Application& app, OperationContext& context) {
    const auto path = entry_path(invocation, app, context);
    if (!path) return;
    const auto state = autostart::read_entry(context.backend.read_desktop_file(*path));
    resolve(invocation, Json{{"enabled", state.enabled}, {"background", state.background}});
}

// clang-format off
constexpr bridge::GroupCallWith<OperationContext> autostart_calls[] = {
    {"autostart.enable", enable},
    {"autostart.disable", disable},
    {"autostart.is_enabled", is_enabled},
};
// clang-format on

}  // namespace

void add_autostart_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(autostart_calls, context);
}

}  // namespace dorvatak::operations
