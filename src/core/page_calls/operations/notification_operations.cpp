/*
 * Answers the page's notification calls by decoding the payload, checking it, and only then
 * touching the desktop service or the shared notification center. The decoding helpers return a
 * Result whose failure carries the text for the page, and the handlers unwrap it with take,
 * returning at once without a further answer when it gives nothing. Showing goes through the
 * center in the context, while closing and listing talk to the desktop's service directly. Action
 * types live in the center between calls, so a page has to register one before a notification can
 * name it.
 */
#include <string>
#include <vector>

#include "notifications/action_types.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "page_calls/arguments/bounded_text.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "text/failure_texts.hpp"
#include "text/texts.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;
using desktop::NotificationContent;
using notifications::ActionType;

// The desktop lets the shell notify without asking the user, and the shell lets the page:
// the permission is granted whenever the desktop has a notification service at all.
std::string_view permission_of(Application& app) { return app.facts().notifications ? "granted" : "denied"; }

// A null return means the call has already been rejected, so the caller must return without
// answering again. The service still belongs to the application.
desktop::Notifications* service_or_reject(Invocation& invocation, Application& app) {
    if (app.facts().notifications) return &app.notifications();
    reject(invocation, FailureCode::failed, "`" + invocation.command + "` is not available on this desktop");
    return nullptr;
}

// Ids stay within what every notification server and the page's own 32-bit arithmetic can
// hold; the shell's own ids wrap round within the same range.
Result<std::int64_t> checked_id(std::int64_t id, std::string_view command, std::string_view key) {
    // Both ends are allowed: 1 passes, while 0 and negative ids fail.
    if (id >= 1 && id <= desktop::max_notification_id) return id;
    return Result<std::int64_t>::failure(dispatch::invalid_args_text(
        command, key,
        "the id " + std::to_string(id) + " is not between 1 and " + std::to_string(desktop::max_notification_id)));
}

// A notification as the page described it, decoded but not yet matched with a registration:
// action_type_id is still only a name, which action_type_of looks up. An empty id means the page
// chose none.
struct Request {
    NotificationContent content;
    std::optional<std::int64_t> id;
    std::optional<std::string> action_type_id;
};

// {title, body?, icon?, id?} of one notification, read from `payload` under `command`.
Result<Request> request_argument(const Payload& payload, std::string_view command) {
    Request request;
    // The title is the one field here that must be present. Fields are read in turn and the first
    // failure ends the reading, so a payload with several faults reports just the earliest.
    auto title = dispatch::bounded_string_argument(payload, command, "title", dispatch::max_shown_text_bytes);
    if (!title) return Result<Request>::failure(title.error());
    request.content.title = std::move(title).value();
    auto body =
        dispatch::optional_bounded_string_argument(payload, command, "body", dispatch::max_notification_body_bytes);
    // This tests whether decoding failed, not whether a body was given. A missing body is a
    // success holding an empty optional, which becomes an empty string below.
    if (!body) return Result<Request>::failure(body.error());
    request.content.body = body.value().value_or("");
    auto icon = dispatch::optional_bounded_string_argument(payload, command, "icon", dispatch::max_shown_text_bytes);
    if (!icon) return Result<Request>::failure(icon.error());
    request.content.icon = icon.value().value_or("");
    auto id = dispatch::optional_integer_argument(payload, command, "id");
    if (!id) return Result<Request>::failure(id.error());
    // There are two layers here: the Result has already been found good, and the optional inside
    // it tells whether the page gave an id. Only a given id has a range to check.
    if (id.value()) {
        auto in_range = checked_id(*id.value(), command, "id");
        if (!in_range) return Result<Request>::failure(in_range.error());
    }
    // Stays empty when the page left the id out, and that absence is passed on to the center's
    // show.
    request.id = id.value();
    auto action_type =
        dispatch::optional_bounded_string_argument(payload, command, "actionTypeId", dispatch::max_identifier_bytes);
    if (!action_type) return Result<Request>::failure(action_type.error());
    request.action_type_id = std::move(action_type).value();
    return request;
}

// The registered action type a request names, or nothing when it names none; a name that
// no registration gave is refused, as a page would otherwise never learn why its buttons
// do not show.
Result<const ActionType*> action_type_of(const Request& request, OperationContext& context, std::string_view command) {
    // Null is a success here and means "no buttons asked for", distinct from the failure below.
    // The cast gives the null the pointer type that the Result holds.
    if (!request.action_type_id) return static_cast<const ActionType*>(nullptr);
    // The pointer is borrowed from the center's registered types. Callers use it within the same
    // call and must not keep it, since a later registration replaces the set.
    if (const ActionType* type = context.notifications.action_types().find(*request.action_type_id)) return type;
    return Result<const ActionType*>::failure(dispatch::invalid_args_text(
        command, "actionTypeId",
        text::filled_text(text::failure_text(text::Failure::notification_action_type_unknown),
                          {"\"" + *request.action_type_id + "\""})));
}

// The array under `key`; any other value is a type mismatch in the usual words.
Result<const Json*> array_argument(const Payload& payload, std::string_view command, std::string_view key) {
    auto value = dispatch::json_argument(payload, command, key);
    // A failure to find the value is handed on unchanged; only a value of the wrong kind gets its
    // text here.
    if (!value) return value;
    if (!value.value()->is_array()) {
        return Result<const Json*>::failure(
            dispatch::invalid_args_text(command, key, dispatch::type_mismatch_reason(*value.value(), "a sequence")));
    }
    return value;
}

// The ids under "notifications": integers, or objects with an integer "id".
Result<std::vector<std::int64_t>> ids_argument(const Payload& payload, std::string_view command) {
    // Both forms may be mixed in one list: [3, {"id": 7}] gives 3 and 7. Order and duplicates are
    // kept, and an empty array gives no ids without being an error.
    auto list = array_argument(payload, command, "notifications");
    if (!list) return Result<std::vector<std::int64_t>>::failure(list.error());
    std::vector<std::int64_t> ids;
    for (const Json& entry : *list.value()) {
        if (entry.is_object()) {
            auto id = dispatch::integer_argument(Payload(entry), command, "id");
            // The range is checked only after decoding succeeded, and its outcome overwrites id,
            // so the single test below covers both kinds of failure.
            if (id) id = checked_id(id.value(), command, "id");
            if (!id) return Result<std::vector<std::int64_t>>::failure(id.error());
            ids.push_back(id.value());
            continue;
        }
        // Decoded as if it stood alone under the key, so that its rejection reads like the others.
        auto id = dispatch::integer_argument(Payload(Json{{"notifications", entry}}), command, "notifications");
        // The key differs from the object form above, so the rejection blames "notifications"
        // where there is no "id" field to point at.
        if (id) id = checked_id(id.value(), command, "notifications");
        if (!id) return Result<std::vector<std::int64_t>>::failure(id.error());
        ids.push_back(id.value());
    }
    return ids;
}

// Shows one notification and answers with its id.
void show(Invocation& invocation, Application& app, OperationContext& context) {
    auto request = take(invocation, request_argument(invocation.payload, invocation.command));
    if (!request) return;
    const auto type = take(invocation, action_type_of(*request, context, invocation.command));
    // Tests whether the lookup was refused, not whether a type was named: a request without an
    // action type passes with a null pointer inside, which show receives as *type.
    if (!type) return;
    // Comes after the argument checks, so a malformed request is reported as such even on a
    // desktop without notifications. The pointer is not needed, because the center is given the
    // application itself.
    if (!service_or_reject(invocation, app)) return;
    const auto id = context.notifications.show(app, request->content, request->id, *type);
    if (!id) return reject(invocation, FailureCode::failed, "the desktop's notification server cannot be reached");
    // The answer is the id the center returned, which is how a page that gave none learns it.
    resolve(invocation, *id);
}

// Answers with a plain boolean, where the calls below give the word "granted" or "denied" for the
// same fact.
void is_permission_granted(Invocation& invocation, Application& app, OperationContext&) {
    resolve(invocation, app.facts().notifications);
}

// Nothing is asked of the user, so this answers exactly as permission_state does and can be
// repeated freely.
void request_permission(Invocation& invocation, Application& app, OperationContext&) {
    resolve(invocation, permission_of(app));
}

void permission_state(Invocation& invocation, Application& app, OperationContext&) {
    resolve(invocation, permission_of(app));
}

// The same word under a key: {"display": "granted"} when the desktop has a service.
void check_permissions(Invocation& invocation, Application& app, OperationContext&) {
    resolve(invocation, Json{{"display", permission_of(app)}});
}

// All of the batch is checked before any of it is shown.
void batch(Invocation& invocation, Application& app, OperationContext& context) {
    const auto list = take(invocation, array_argument(invocation.payload, invocation.command, "notifications"));
    if (!list) return;
    // Each request is paired with its looked-up type, so the second loop has nothing left to
    // refuse. The borrowed pointers stay usable because nothing in between replaces the registered
    // types.
    std::vector<std::pair<Request, const ActionType*>> requests;
    for (const Json& entry : **list) {
        auto request = take(invocation, request_argument(Payload(entry), invocation.command));
        if (!request) return;
        const auto type = take(invocation, action_type_of(*request, context, invocation.command));
        if (!type) return;
        requests.emplace_back(std::move(*request), *type);
    }
    // Asked once for the whole batch, even an empty one: without a service that is rejected, with
    // one it resolves to an empty array.
    if (!service_or_reject(invocation, app)) return;
    Json ids = Json::array();
    // Ids are collected in the order of the page's list, so the page can match each id to its
    // entry by position.
    for (const auto& [request, type] : requests) {
        const auto id = context.notifications.show(app, request.content, request.id, type);
        // One failure rejects the whole call and ends the loop. Notifications shown earlier in the
        // batch are not taken back here, and their ids are not part of the answer.
        if (!id) return reject(invocation, FailureCode::failed, "the desktop's notification server cannot be reached");
        ids.push_back(*id);
    }
    resolve(invocation, std::move(ids));
}

// Closes the notifications of the ids it is given.
void close_all(Invocation& invocation, Application& app, OperationContext&) {
    // The full list is decoded before anything is closed, so one bad id leaves every notification
    // as it was.
    const auto ids = take(invocation, ids_argument(invocation.payload, invocation.command));
    if (!ids) return;
    auto* service = service_or_reject(invocation, app);
    if (!service) return;
    // Whatever close does with an id, the call resolves to null afterwards.
    for (const auto id : *ids) service->close(id);
    resolve(invocation, nullptr);
}

void active(Invocation& invocation, Application& app, OperationContext&) {
    Json list = Json::array();
    // Without a service the answer is an empty list rather than a rejection, unlike showing and
    // closing.
    if (app.facts().notifications) {
        for (const auto& shown : app.notifications().active()) {
            list.push_back(Json{{"id", shown.id},
                                {"title", shown.content.title},
                                {"body", shown.content.body},
                                {"icon", shown.content.icon}});
        }
    }
    resolve(invocation, std::move(list));
}

// {id, title, foreground?} of one button.
Result<notifications::Action> action_argument(const Payload& payload, std::string_view command) {
    notifications::Action action;
    auto id = dispatch::bounded_string_argument(payload, command, "id", dispatch::max_identifier_bytes);
    if (!id) return Result<notifications::Action>::failure(id.error());
    action.id = std::move(id).value();
    auto title = dispatch::bounded_string_argument(payload, command, "title", dispatch::max_shown_text_bytes);
    if (!title) return Result<notifications::Action>::failure(title.error());
    action.title = std::move(title).value();
    auto foreground = dispatch::optional_boolean_argument(payload, command, "foreground");
    if (!foreground) return Result<notifications::Action>::failure(foreground.error());
    // A button that leaves foreground out gets false; a value that could not be decoded has
    // already failed above.
    action.foreground = foreground.value().value_or(false);
    return action;
}

// {id, actions: [...]} of one action type.
Result<ActionType> action_type_argument(const Payload& payload, std::string_view command) {
    ActionType type;
    auto id = dispatch::bounded_string_argument(payload, command, "id", dispatch::max_identifier_bytes);
    if (!id) return Result<ActionType>::failure(id.error());
    type.id = std::move(id).value();
    auto actions = array_argument(payload, command, "actions");
    if (!actions) return Result<ActionType>::failure(actions.error());
    // The first button that fails to decode fails the whole type, with the button's own error
    // text. An empty array passes this loop and leaves the type without actions.
    for (const Json& entry : *actions.value()) {
        auto action = action_argument(Payload(entry), command);
        if (!action) return Result<ActionType>::failure(action.error());
        type.actions.push_back(std::move(action).value());
    }
    return type;
}

// The page's kinds of notification and their buttons, all of them at once: the set given
// replaces the one before, and nothing of a set that breaks a bound is kept.
void register_action_types(Invocation& invocation, Application&, OperationContext& context) {
    const auto list = take(invocation, array_argument(invocation.payload, invocation.command, "types"));
    if (!list) return;
    // Gathered in a local vector so that the center's current set stays untouched until every type
    // has been decoded and checked.
    std::vector<ActionType> types;
    for (const Json& entry : **list) {
        auto type = take(invocation, action_type_argument(Payload(entry), invocation.command));
        if (!type) return;
        types.push_back(std::move(*type));
    }
    // Looks at the set as a whole, after each type has been decoded alone. A result means a broken
    // bound, with the key and reason to report.
    if (const auto fault = notifications::ActionTypes::check(types)) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(invocation.command, fault->key, fault->reason));
    }
    // An empty list is a replacement too and leaves no types. Ids of the former set are unknown to
    // later notifications unless they are given again.
    context.notifications.action_types().replace(std::move(types));
    resolve(invocation, nullptr);
}

// This desktop schedules nothing and has no channels: these check their arguments and
// answer with what is true here.
void pending(Invocation& invocation, Application&, OperationContext&) { resolve(invocation, Json::array()); }

// Stays empty even after create_channel, which stores nothing.
void list_channels(Invocation& invocation, Application&, OperationContext&) { resolve(invocation, Json::array()); }

void register_listener(Invocation& invocation, Application&, OperationContext&) {
    if (!take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "event"))) return;
    resolve(invocation, nullptr);
}

void create_channel(Invocation& invocation, Application&, OperationContext&) {
    if (!take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "id"))) return;
    // The name may be missing, since that decodes successfully to an empty optional; only a failed
    // decoding ends the call here.
    if (!take(invocation, dispatch::optional_string_argument(invocation.payload, invocation.command, "name"))) {
        return;
    }
    resolve(invocation, nullptr);
}

// Succeeds for any string id, whether or not a channel of that id was ever asked for.
void delete_channel(Invocation& invocation, Application&, OperationContext&) {
    if (!take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "id"))) return;
    resolve(invocation, nullptr);
}

// clang-format off
constexpr bridge::GroupCallWith<OperationContext> notification_calls[] = {
    {"notification.is_permission_granted", is_permission_granted},
    {"notification.request_permission", request_permission},
    {"notification.permission_state", permission_state},
    {"notification.check_permissions", check_permissions},
    {"notification.notify", show},
    {"notification.show", show},
    {"notification.batch", batch},
    {"notification.cancel", close_all},
    {"notification.remove_active", close_all},
    {"notification.active", active},
    {"notification.pending", pending},
    {"notification.list_channels", list_channels},
    {"notification.register_action_types", register_action_types},
    {"notification.register_listener", register_listener},
    {"notification.create_channel", create_channel},
    {"notification.delete_channel", delete_channel},
};
// clang-format on

}  // namespace

// Some names in the table share one handler, such as notify with show and cancel with
// remove_active. Handlers therefore take the name for their error texts from invocation.command,
// not from a fixed string.
void add_notification_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(notification_calls, context);
}

}  // namespace dorvatak::operations
