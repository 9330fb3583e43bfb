/*
 * Lets the page create, find, change and remove status icons. A new icon is built from arguments
 * that are all checked first, then added to the resource table, and its identifier is remembered
 * beside the handle. Later calls reach the icon either by handle, through the table, or by
 * identifier, through the remembered handles. The handlers share one context, so an identifier
 * stored by one call is seen by the next. Values that have no effect here, such as the template
 * flag, are still decoded, so a malformed one is refused.
 */
#include <map>
#include <memory>
#include <string>

#include "menus/page_menu.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "page_calls/arguments/bounded_text.hpp"
#include "page_calls/operations/image_codec_of.hpp"
#include "page_calls/operations/menu_activation.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "resources/resource_arguments.hpp"
#include "tray/tray_menu.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;
using resources::Handle;
using resources::ResourceKind;
using TrayPtr = std::shared_ptr<desktop::Tray>;

// The page's status icons by identifier. The resource table owns them; this only remembers
// which handle an identifier was given to, and forgets it once the handle is released.
class PageTrays {
public:
    explicit PageTrays(resources::ResourceTable& resources) : resources_(resources) {}

    // A lookup also tidies up: closing an icon by its handle does not touch this map, so the entry
    // stays until someone asks for it. If "a" was given to handle 7 and 7 has been closed, the
    // next search for "a" finds no tray under 7, erases the entry and reports nothing.
    std::optional<Handle> find(const std::string& id) {
        const auto it = handles_.find(id);
        if (it == handles_.end()) return std::nullopt;
        if (!resources_.get<desktop::Tray>(it->second, ResourceKind::tray)) {
            handles_.erase(it);
            return std::nullopt;
        }
        return it->second;
    }
    // An earlier handle under the same identifier is overwritten, so the caller has to make sure
    // first that the identifier is free.
    void remember(const std::string& id, Handle handle) { handles_[id] = handle; }
    // An identifier of the form "tray-<n>" that no icon has.
    std::string fresh_id(Application& app) {
        for (;;) {
            std::string id = "tray-" + std::to_string(next_++);
            // Both places are asked because the application can have icons that the page did not
            // create. The counter moves on even when a candidate is taken: with "tray-1" in use
            // the answer is "tray-2", and 1 is not tried again.
            if (!find(id) && !app.tray(id)) return id;
        }
    }

private:
    // Held by reference, so the table has to outlive this object.
    resources::ResourceTable& resources_;
    std::map<std::string, Handle> handles_;
    std::uint64_t next_ = 1;
};

// The reply shape shared by creation and lookup, so the page gets the same two members from both.
Json described(Handle handle, std::string_view id) { return Json{{"handle", handle}, {"id", std::string(id)}}; }

// Looks the handle up as a tray in particular, so that the handle of another kind of resource does
// not pass for an icon.
Result<TrayPtr> tray_argument(OperationContext& context, const Invocation& invocation) {
    return resources::resource_argument<desktop::Tray>(invocation.payload, invocation.command, "handle",
                                                       context.resources, ResourceKind::tray);
}

// Whether the member is there with a value (not absent, not null) in an object payload.
bool given(const Payload& payload, std::string_view key) {
    // A payload of raw bytes holds no Json, which makes the pointer null and the answer false.
    const auto* object = std::get_if<Json>(&payload);
    if (!object || !object->is_object()) return false;
    const auto it = object->find(key);
    return it != object->end() && !it->is_null();
}

// The page's menu for an icon, or nullptr when the member is absent or null.
Result<std::shared_ptr<resources::Menu>> optional_menu_argument(OperationContext& context, const Invocation& invocation,
                                                                std::string_view key) {
    // Bytes are refused before given is asked, because given answers false for them and the call
    // would pass as one without a menu.
    if (std::holds_alternative<Bytes>(invocation.payload)) {
        return Result<std::shared_ptr<resources::Menu>>::failure(dispatch::invalid_args_text(
            invocation.command, key, dispatch::bytes_payload_reason(invocation.command, key)));
    }
    if (!given(invocation.payload, key)) return std::shared_ptr<resources::Menu>();
    return resources::resource_argument<resources::Menu>(invocation.payload, invocation.command, key, context.resources,
                                                         ResourceKind::menu);
}

// The icon's image: the one named, or else the application's own window icon, so that an
// icon never stands empty in the panel. A copy of the pixels goes to the icon.
Result<std::shared_ptr<const resources::RgbaImage>> icon_argument(OperationContext& context, Application& app,
                                                                  const Invocation& invocation) {
    return resources::optional_image_argument(invocation.payload, invocation.command, "icon", context.resources,
                                              image_codec_of(app));
}

void apply_icon(desktop::Tray& tray, Application& app, const std::shared_ptr<const resources::RgbaImage>& image) {
    // Returning here keeps the fallback from replacing the image that was asked for. With neither
    // an image nor a default window icon, the tray keeps the icon it has.
    if (image) return tray.set_icon(image->icon());
    if (const Icon* fallback = app.default_window_icon()) tray.set_icon(*fallback);
}

void apply_menu(OperationContext& context, Application& app, const TrayPtr& tray,
                std::shared_ptr<resources::Menu> menu) {
    // The menu may be a null pointer, which is how set_menu passes on an absent or null member.
    menus::show_on_tray(app, tray, std::move(menu), menu_activation(context, app));
}

// Operations that only take the icon's handle and one value.
template <typename Decode, typename Apply>
void set_one(OperationContext& context, Invocation& invocation, Decode decode, Apply apply) {
    // The handle is checked before the value, so a call with both wrong reports the handle. The
    // shared pointer taken here also keeps the tray alive while apply runs.
    auto tray = take(invocation, tray_argument(context, invocation));
    if (!tray) return;
    auto value = take(invocation, decode(invocation));
    if (!value) return;
    apply(**tray, *value);
    resolve(invocation, nullptr);
}

// What the group's handlers share: the operations' context and the page's icons by id.
struct TrayContext {
    // A reference, so the operations' context must live as long as the handlers registered with
    // it.
    OperationContext& context;
    PageTrays trays;
};

// The decoders of the one value that the setters below take.
auto optional_text_of(std::string_view key) {
    return [key](const Invocation& invocation) -> Result<std::string> {
        auto text = dispatch::optional_bounded_string_argument(invocation.payload, invocation.command, key,
                                                               dispatch::max_shown_text_bytes);
        if (!text) return Result<std::string>::failure(text.error());
        // An absent text becomes an empty one, so leaving the member out sets an empty tooltip or
        // title instead of leaving the old one in place.
        return text.value().value_or("");
    };
}
// Unlike the text decoder, this one has no default: the setters that use it need the flag to be
// present.
auto flag_of(std::string_view key) {
    return [key](const Invocation& invocation) {
        return dispatch::boolean_argument(invocation.payload, invocation.command, key);
    };
}

void create(Invocation& invocation, Application& app, TrayContext& shared) {
    const auto& payload = invocation.payload;
    const auto& command = invocation.command;
    // Everything is decoded before anything is created, so a bad argument leaves no half-made icon
    // behind. The optional ones come back as two layers: the outer is empty when decoding failed,
    // the inner when the page left the member out.
    auto id = take(invocation,
                   dispatch::optional_bounded_string_argument(payload, command, "id", dispatch::max_identifier_bytes));
    if (!id) return;
    auto image = take(invocation, icon_argument(shared.context, app, invocation));
    if (!image) return;
    auto menu = take(invocation, optional_menu_argument(shared.context, invocation, "menu"));
    if (!menu) return;
    auto tooltip = take(invocation, dispatch::optional_bounded_string_argument(payload, command, "tooltip",
                                                                               dispatch::max_shown_text_bytes));
    if (!tooltip) return;
    auto title = take(invocation, dispatch::optional_bounded_string_argument(payload, command, "title",
                                                                             dispatch::max_shown_text_bytes));
    if (!title) return;
    auto left_click = take(invocation, dispatch::optional_boolean_argument(payload, command, "showMenuOnLeftClick"));
    if (!left_click) return;
    // Template images and a directory for icon files mean something only where icons
    // are recoloured or read from files; here they are checked and left aside.
    if (!take(invocation, dispatch::optional_boolean_argument(payload, command, "iconAsTemplate"))) return;
    if (!take(invocation, dispatch::optional_string_argument(payload, command, "tempDirPath"))) return;
    // Checked before the icon goes up, so that a refused icon never shows for a moment.
    if (!take(invocation, shared.context.resources.room(), FailureCode::failed)) return;

    // An identifier is generated only when none was given. This comes after the argument checks,
    // so a call refused by them does not use up a number.
    const std::string chosen = id->has_value() ? **id : shared.trays.fresh_id(app);
    // The first test covers the page's icons, the second those the application knows by that
    // identifier from elsewhere. A generated identifier has already passed both.
    if (shared.trays.find(chosen) || app.tray(chosen)) {
        return reject(
            invocation, FailureCode::invalid_args,
            dispatch::invalid_args_text(command, "id", "a tray icon with the id " + chosen + " exists already"));
    }
    desktop::TrayDescription description;
    description.id = chosen;
    description.tooltip = tooltip->value_or("");
    // The same order of choice as in apply_icon, written out here because the description is
    // filled before there is a tray to set an icon on. With neither source the description's icon
    // stays as it was constructed.
    if (*image) {
        description.icon = (*image)->icon();
    } else if (const Icon* fallback = app.default_window_icon()) {
        description.icon = *fallback;
    }
    if (!app.facts().status_icons) return reject(invocation, FailureCode::failed, "this desktop shows no status icons");
    // The description is moved away, which is why the later steps use chosen and not
    // description.id.
    auto created = app.new_tray(std::move(description));
    if (!created) return reject(invocation, FailureCode::failed, created.error());
    TrayPtr tray = std::move(created).value();
    // Title and click behaviour are set only when given, so an absent member leaves the new tray's
    // own setting. An explicit false for the click counts as given and is applied.
    if (title->has_value()) tray->set_title(**title);
    if (left_click->has_value()) tray->set_menu_on_left_click(**left_click);
    if (*menu) apply_menu(shared.context, app, tray, *menu);
    // The identifier is remembered only once the table has issued a handle; if adding fails, the
    // map gets no entry for an icon the table does not hold.
    const auto handle = take(invocation, shared.context.resources.add(ResourceKind::tray, tray), FailureCode::failed);
    if (!handle) return;
    shared.trays.remember(chosen, *handle);
    resolve(invocation, described(*handle, chosen));
}

// Only the page's own icons are found and removed: the shell's icon, with the one way
// to quit, is the shell's (its title is the page's through set_tray_title).
void get_by_id(Invocation& invocation, Application&, TrayContext& shared) {
    const auto id = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "id"));
    if (!id) return;
    const auto handle = shared.trays.find(*id);
    // An unknown identifier is an ordinary answer of null and not a failure, and so is that of an
    // icon closed since.
    resolve(invocation, handle ? described(*handle, *id) : Json(nullptr));
}

void remove_by_id(Invocation& invocation, Application&, TrayContext& shared) {
    const auto id = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "id"));
    if (!id) return;
    // Refused openly, because an identifier that is not the page's would otherwise be answered
    // with null, as if the removal had been done.
    if (*id == tray::tray_id) {
        return reject(
            invocation, FailureCode::invalid_args,
            dispatch::invalid_args_text(invocation.command, "id", "the tray icon " + *id + " is the shell's own"));
    }
    // Only the table is told; the map entry goes with the next lookup. Removing an identifier
    // twice therefore answers null both times.
    if (const auto handle = shared.trays.find(*id)) shared.context.resources.close(*handle);
    resolve(invocation, nullptr);
}

void set_icon(Invocation& invocation, Application& app, TrayContext& shared) {
    auto tray = take(invocation, tray_argument(shared.context, invocation));
    if (!tray) return;
    auto image = take(invocation, icon_argument(shared.context, app, invocation));
    if (!image) return;
    apply_icon(**tray, app, *image);
    resolve(invocation, nullptr);
}

void set_icon_with_as_template(Invocation& invocation, Application& app, TrayContext& shared) {
    auto tray = take(invocation, tray_argument(shared.context, invocation));
    if (!tray) return;
    auto image = take(invocation, icon_argument(shared.context, app, invocation));
    if (!image) return;
    // The flag is required and checked before the icon is touched, so a call with a bad flag
    // changes nothing.
    if (!take(invocation, dispatch::boolean_argument(invocation.payload, invocation.command, "asTemplate"))) return;
    apply_icon(**tray, app, *image);
    resolve(invocation, nullptr);
}

void set_menu(Invocation& invocation, Application& app, TrayContext& shared) {
    auto tray = take(invocation, tray_argument(shared.context, invocation));
    if (!tray) return;
    auto menu = take(invocation, optional_menu_argument(shared.context, invocation, "menu"));
    if (!menu) return;
    // Called even for a null menu, whereas creation skips this step when no menu was given.
    apply_menu(shared.context, app, *tray, std::move(*menu));
    resolve(invocation, nullptr);
}

void set_tooltip(Invocation& invocation, Application&, TrayContext& shared) {
    set_one(shared.context, invocation, optional_text_of("tooltip"),
            [](desktop::Tray& tray, const std::string& text) { tray.set_tooltip(text); });
}

void set_title(Invocation& invocation, Application&, TrayContext& shared) {
    set_one(shared.context, invocation, optional_text_of("title"),
            [](desktop::Tray& tray, const std::string& text) { tray.set_title(text); });
}

void set_visible(Invocation& invocation, Application&, TrayContext& shared) {
    set_one(shared.context, invocation, flag_of("visible"), [](desktop::Tray& tray, bool on) { tray.set_visible(on); });
}

void set_show_menu_on_left_click(Invocation& invocation, Application&, TrayContext& shared) {
    set_one(shared.context, invocation, flag_of("enable"),
            [](desktop::Tray& tray, bool on) { tray.set_menu_on_left_click(on); });
}

void set_icon_as_template(Invocation& invocation, Application&, TrayContext& shared) {
    // The handle and the flag are still checked, so a wrong call fails, but a right one changes
    // nothing on the tray.
    set_one(shared.context, invocation, flag_of("asTemplate"), [](desktop::Tray&, bool) {});
}

void set_temp_dir_path(Invocation& invocation, Application&, TrayContext& shared) {
    // Accepted in the same way: the path is decoded and then dropped.
    set_one(shared.context, invocation, optional_text_of("path"), [](desktop::Tray&, const std::string&) {});
}

// clang-format off
constexpr bridge::GroupCallWith<TrayContext> tray_calls[] = {
    {"tray.new", create},
    {"tray.get_by_id", get_by_id},
    {"tray.remove_by_id", remove_by_id},
    {"tray.set_icon", set_icon},
    {"tray.set_icon_with_as_template", set_icon_with_as_template},
    {"tray.set_menu", set_menu},
    {"tray.set_tooltip", set_tooltip},
    {"tray.set_title", set_title},
    {"tray.set_visible", set_visible},
    {"tray.set_show_menu_on_left_click", set_show_menu_on_left_click},
    {"tray.set_icon_as_template", set_icon_as_template},
    {"tray.set_temp_dir_path", set_temp_dir_path},
};
// clang-format on

}  // namespace

void add_tray_operations(bridge::CallRegistry& registry, OperationContext& context) {
    // One shared instance serves the whole group. A separate one per handler would leave get_by_id
    // and remove_by_id without the identifiers that create remembers.
    registry.add_operations(tray_calls,
                            std::make_shared<TrayContext>(TrayContext{context, PageTrays(context.resources)}));
}

}  // namespace dorvatak::operations
