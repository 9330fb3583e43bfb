// Page calls, from the gate to the handler: any operation name, any payload, from any page,
// against the shell's real admission table, its page commands and its platform operations,
// on a desktop that answers queries with arbitrary geometry. Every call must get exactly one
// reply, and a call the policy refuses must get the refusal and nothing else.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "operations_fixture.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "page_calls/invocation_router.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "policy/admission.hpp"
#include "policy/catalogue.hpp"
#include "policy/gate.hpp"
#include "resources/menu.hpp"

using namespace dorvatak;

namespace {

constexpr const char* app_origin = "https://127.0.0.1:47443";

// The shell's real router, with the operations' context on fakes. It is built once: the
// state that calls leave behind (page resources, the window state, files) is reset for each
// input instead.
struct Fixture {
    config::AppConfig config;
    fakes::FakeBackend backend;
    fakes::RecordingEvents events;
    window_state::WindowStateService window_state;
    resources::ResourceTable resources;
    window_state::SaveThrottle state_saves;
    operations::PageListeners listeners;
    window::CloseHandling close_handling{window_state};
    notifications::NotificationCenter notifications;
    operations::OperationContext context{
        config,    backend,     events,    window_state,   "/config/com.dorvatak.app/.window-state.json",
        resources, state_saves, listeners, close_handling, notifications};
    bridge::InvocationRouter router{admission_table(), operations::page_calls(context)};
    std::vector<std::string> names;

    static policy::AdmissionTable admission_table() {
        auto table = policy::build_admission_table(app_origin);
        if (!table) fuzz::fail("the admission table does not build", table.error());
        return std::move(table).value();
    }

    Fixture() {
        std::set<std::string> known;
        for (const auto& catalogue : policy::catalogues()) {
            for (const auto operation : catalogue.operations) known.emplace(operation);
        }
        for (const auto& [name, grants] : router.gate().table().allowed()) known.insert(name);
        names.assign(known.begin(), known.end());
    }

    void reset() {
        resources.clear_for_page();
        listeners.clear();
        window_state = window_state::WindowStateService();
        backend.files.clear();
        events.menu_items.clear();
        events.close_requests.clear();
    }
};

std::string page_address(FuzzedDataProvider& input) {
    static const char* const addresses[] = {
        "https://127.0.0.1:47443/",
        "https://127.0.0.1:47443/a/b?c=d#e",
        "dorvatak://localhost/",
        "https://127.0.0.1:47444/",
        "http://127.0.0.1:47443/",
        "https://127.0.0.1.evil/",
        "blob:https://127.0.0.1:47443/0",
        "data:text/html,x",
        "",
    };
    const auto pick = input.ConsumeIntegralInRange<std::size_t>(0, std::size(addresses));
    if (pick == std::size(addresses)) return input.ConsumeRandomLengthString(96);
    return addresses[pick];
}

// The argument keys that the page commands and the platform operations read, and now and
// then any other text.
std::string key(FuzzedDataProvider& input) {
    static const char* const keys[] = {"label",          "name",        "text",
                                       "width",          "height",      "event",
                                       "handler",        "eventId",     "target",
                                       "payload",        "title",       "id",
                                       "path",           "paths",       "icon",
                                       "menu",           "item",        "items",
                                       "kind",           "x",           "y",
                                       "position",       "enabled",     "checked",
                                       "accelerator",    "handle",      "rgba",
                                       "bytes",          "body",        "types",
                                       "tooltip",        "tempDirPath", "showMenuOnLeftClick",
                                       "iconAsTemplate", "asTemplate",  "predefined",
                                       "directory",      "ext",         "notifications",
                                       "windowLabel",    "submenu",     "visible"};
    if (input.ConsumeIntegralInRange<int>(0, 15) == 0) return input.ConsumeRandomLengthString(12);
    return keys[input.ConsumeIntegralInRange<std::size_t>(0, std::size(keys) - 1)];
}

// Words that operations give a meaning to: item kinds, predefined items, directories, themes.
constexpr const char* words[] = {"main",
                                 "check",
                                 "submenu",
                                 "separator",
                                 "icon",
                                 "copy",
                                 "paste",
                                 "quit",
                                 "about",
                                 "hide",
                                 "minimize",
                                 "select_all",
                                 "dark",
                                 "light",
                                 "granted",
                                 "denied",
                                 "dt-toggle-focus",
                                 "/images/red.png",
                                 "/tmp/../etc/passwd",
                                 "klasik-1.mp3",
                                 "",
                                 "Kes\u0130"};

Json json_value(FuzzedDataProvider& input, int depth) {
    switch (input.ConsumeIntegralInRange<int>(0, depth > 3 ? 7 : 9)) {
    case 0: return nullptr;
    case 1: return input.ConsumeBool();
    // Handles of page resources are small integers, counted from one.
    case 2: return input.ConsumeIntegralInRange<int>(-1, 8);
    case 3: return input.ConsumeIntegral<std::int64_t>();
    case 4: return input.ConsumeIntegral<std::uint64_t>();
    case 5: return input.ConsumeFloatingPoint<double>();
    case 6: return words[input.ConsumeIntegralInRange<std::size_t>(0, std::size(words) - 1)];
    case 7: return input.ConsumeRandomLengthString(32);
    case 8: {
        Json array = Json::array();
        for (int n = input.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) array.push_back(json_value(input, depth + 1));
        return array;
    }
    default: {
        Json object = Json::object();
        for (int n = input.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) {
            object[key(input)] = json_value(input, depth + 1);
        }
        return object;
    }
    }
}

// An argument object with the keys operations actually read, so that decoding gets past the
// missing-key branch; the values are of any type.
Json argument_object(FuzzedDataProvider& input) {
    Json object = Json::object();
    for (int n = input.ConsumeIntegralInRange<int>(0, 6); n > 0; --n) object[key(input)] = json_value(input, 1);
    return object;
}

Payload payload(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
        const auto bytes = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
        return Bytes(bytes.begin(), bytes.end());
    }
    case 1: {
        // What the transport does with the page's JSON text: what does not parse stays
        // the parser's "discarded" value, for the router to refuse.
        const std::string text = input.ConsumeRandomLengthString(256);
        return Json::parse(text, nullptr, /*allow_exceptions=*/false);
    }
    default: return argument_object(input);
    }
}

void set_desktop(FuzzedDataProvider& input, fakes::DesktopFake& desktop, fakes::FakeWindow& window) {
    fakes::FakeApplication& app = desktop.base;
    // Monitors as a window system reports them: 16-bit coordinates and a whole scale factor.
    // What it says about the window itself may be anything.
    const auto rect = [&] {
        return PhysicalRect{input.ConsumeIntegralInRange<std::int32_t>(-32768, 32767),
                            input.ConsumeIntegralInRange<std::int32_t>(-32768, 32767),
                            input.ConsumeIntegralInRange<std::uint32_t>(0, 65535),
                            input.ConsumeIntegralInRange<std::uint32_t>(0, 65535)};
    };
    for (int n = input.ConsumeIntegralInRange<int>(0, 2); n > 0; --n) {
        app.monitor_list.push_back(Monitor{"m", rect(), rect(), double(input.ConsumeIntegralInRange<int>(1, 3))});
    }
    if (input.ConsumeBool())
        window.position.reset();
    else
        window.position =
            PhysicalPosition{input.ConsumeIntegral<std::int32_t>(), input.ConsumeIntegral<std::int32_t>()};
    if (input.ConsumeBool())
        window.size.reset();
    else
        window.size = PhysicalSize{input.ConsumeIntegral<std::uint32_t>(), input.ConsumeIntegral<std::uint32_t>()};
    if (!app.monitor_list.empty() && input.ConsumeBool()) window.monitor = app.monitor_list.front();
    window.visible = input.ConsumeBool();
    window.maximized = input.ConsumeBool();
    window.minimized = input.ConsumeBool();
    window.fullscreen = input.ConsumeBool();
    window.decorated = input.ConsumeBool();
    desktop.has_details = input.ConsumeBool();
    desktop.has_codec = input.ConsumeBool();
    desktop.has_presenter = input.ConsumeBool();
    desktop.details.scale = double(input.ConsumeIntegralInRange<int>(1, 3));
    if (input.ConsumeBool()) desktop.cursor.reset();
    if (!app.monitor_list.empty() && input.ConsumeBool()) desktop.primary = app.monitor_list.back();
}

// Menu graphs: the page builds menus and submenus out of each other's handles, lists nodes in
// several places, removes and looks up, with every shape the input describes (chains, diamonds,
// layers, attempts at cycles). After each call the model must still be what a plain walk of
// it says: each node's entries and levels within the bounds and equal to a recount, and a
// look-up giving the first match in the order a desktop shows the entries.
struct Counted {
    std::size_t entries = 0;
    std::size_t depth = 0;
};

Counted recount(const resources::MenuNode& node, std::map<const resources::MenuNode*, Counted>& known) {
    if (const auto found = known.find(&node); found != known.end()) return found->second;
    Counted counted;
    for (const auto& item : node.items()) {
        const Counted below = recount(*item, known);  // at most max_menu_depth frames deep
        counted.entries += 1 + below.entries;
        counted.depth = std::max(counted.depth, 1 + below.depth);
    }
    known.emplace(&node, counted);
    return counted;
}

std::shared_ptr<resources::MenuItem> first_in_order(const resources::MenuNode& node, std::string_view id) {
    for (const auto& item : node.items()) {
        if (item->id() == id) return item;
        if (auto found = first_in_order(*item, id)) return found;
    }
    return nullptr;
}

std::shared_ptr<resources::MenuNode> node_at(resources::ResourceTable& table, resources::Handle handle) {
    if (auto menu = table.get<resources::Menu>(handle, resources::ResourceKind::menu)) return menu.value();
    if (auto item = table.get<resources::MenuItem>(handle, resources::ResourceKind::menu_item)) return item.value();
    return nullptr;
}

void check_menus(Fixture& fixture, const std::vector<resources::Handle>& handles) {
    std::map<const resources::MenuNode*, Counted> known;
    for (const auto handle : handles) {
        const auto node = node_at(fixture.resources, handle);
        if (!node) continue;
        const Counted counted = recount(*node, known);
        fuzz::expect(counted.entries == node->entries() && counted.depth == node->depth(),
                     "a node's size is not what its items add up to", node->id());
        fuzz::expect(node->entries() <= resources::max_menu_entries && node->depth() <= resources::max_menu_depth,
                     "a node is over the bounds", node->id());
    }
}

void menu_graph(FuzzedDataProvider& input, Fixture& fixture, fakes::DesktopFake& desktop, fakes::ReplyLog& log,
                const desktop::PageSender& sender) {
    std::vector<resources::Handle> handles;
    const auto some_handle = [&]() -> Json {
        if (handles.empty() || input.ConsumeIntegralInRange<int>(0, 15) == 0)
            return input.ConsumeIntegralInRange<int>(0, 3);
        // Mostly the newest ones, so that chains and layers grow.
        const std::size_t back =
            std::min<std::size_t>(handles.size() - 1, input.ConsumeIntegralInRange<std::size_t>(0, 3));
        return input.ConsumeBool() ? handles[handles.size() - 1 - back]
                                   : handles[input.ConsumeIntegralInRange<std::size_t>(0, handles.size() - 1)];
    };
    const auto some_items = [&] {
        Json items = Json::array();
        for (int n = input.ConsumeIntegralInRange<int>(0, 4); n > 0; --n) items.push_back(some_handle());
        return items;
    };
    const auto some_id = [&] { return "n" + std::to_string(input.ConsumeIntegralInRange<int>(0, 9)); };

    for (int steps = input.ConsumeIntegralInRange<int>(1, 200); steps > 0 && input.remaining_bytes() > 0; --steps) {
        std::string command;
        Json args = Json::object();
        switch (input.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
            command = "menu.new";
            args = {{"kind", "item"}, {"text", "x"}, {"id", some_id()}};
            break;
        case 1:
        case 2:
            command = "menu.new";
            args = {{"kind", input.ConsumeBool() ? "submenu" : "menu"},
                    {"text", "s"},
                    {"id", some_id()},
                    {"items", some_items()}};
            break;
        case 3:
        case 4:
            command = input.ConsumeBool() ? "menu.append" : "menu.prepend";
            args = {{"handle", some_handle()}, {"items", some_items()}};
            break;
        case 5:
            command = "menu.remove_at";
            args = {{"handle", some_handle()}, {"position", input.ConsumeIntegralInRange<int>(0, 3)}};
            break;
        case 6:
            command = "menu.get";
            args = {{"handle", some_handle()}, {"id", some_id()}};
            break;
        default:
            command = "menu.set_text";
            args = {{"handle", some_handle()}, {"text", "t"}};
            break;
        }
        const std::size_t before = log.replies.size();
        fixture.router.route(desktop, Invocation{command, Payload(args), log.responder()}, sender);
        fuzz::expect(log.replies.size() == before + 1, "not exactly one reply", command);
        const Reply& reply = log.replies.back();
        if (reply.kind != Reply::Kind::resolved) continue;
        const Json& value = std::get<Json>(reply.value.value);
        if (command == "menu.new" && value.contains("handle"))
            handles.push_back(value["handle"].get<resources::Handle>());
        if (command == "menu.get" && args["handle"].is_number_integer() && args["handle"].get<std::int64_t>() > 0) {
            const auto node = node_at(fixture.resources, args["handle"].get<resources::Handle>());
            const auto expected = node ? first_in_order(*node, args["id"].get<std::string>()) : nullptr;
            const auto got =
                value.is_null() ? nullptr : node_at(fixture.resources, value["handle"].get<resources::Handle>());
            fuzz::expect(got.get() == static_cast<resources::MenuNode*>(expected.get()),
                         "menu.get did not find the first match in order", args.dump());
        }
    }
    check_menus(fixture, handles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    fixture.reset();
    FuzzedDataProvider input(data, size);

    desktop::PageSender sender{page_address(input), "main", "main"};
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) sender.window_label = input.ConsumeRandomLengthString(8);
    sender.webview_label = sender.window_label;

    fakes::DesktopFake desktop;
    auto& window = desktop.base.add_window("main");
    set_desktop(input, desktop, window);

    fakes::ReplyLog log;
    // Now and then an input is a menu graph instead, only the page's menu calls.
    if (input.ConsumeIntegralInRange<int>(0, 3) == 0) {
        menu_graph(input, fixture, desktop, log, desktop::PageSender{app_origin + std::string("/"), "main", "main"});
        return 0;
    }

    // A few calls in a row, so that one can use what an earlier one created (a menu, an
    // image, a tray icon) by its handle.
    for (int calls = input.ConsumeIntegralInRange<int>(1, 4); calls > 0 && input.remaining_bytes() > 0; --calls) {
        const std::string command =
            input.ConsumeBool() ? input.ConsumeRandomLengthString(48)
                                : fixture.names[input.ConsumeIntegralInRange<std::size_t>(0, fixture.names.size() - 1)];
        const bool admitted = fixture.router.gate()
                                  .admit(command, fixture.router.kind_of(command), sender.window_label,
                                         sender.webview_label, sender.page_url)
                                  .ok();
        const std::size_t before = log.replies.size();
        fixture.router.route(desktop, Invocation{command, payload(input), log.responder()}, sender);
        // Menu activations and second launches are posted; they run before the next call.
        desktop.base.run_posted();
        fuzz::expect(log.replies.size() == before + 1, "not exactly one reply", command);

        const Reply& reply = log.replies.back();
        (void)reply.value.dump();
        if (reply.kind == Reply::Kind::rejected) {
            const auto* text = std::get_if<Json>(&reply.value.value);
            fuzz::expect(text && text->is_string(), "a rejection that is not a JSON string", command);
        }
        // A name with a NUL is refused as such, before the policy sees it.
        if (command.find('\0') != std::string::npos) {
            fuzz::expect(reply.kind == Reply::Kind::rejected &&
                             std::get<Json>(reply.value.value) == Json(dispatch::nul_in_name_text("command", command)),
                         "a name with a NUL got something but its refusal", command);
        } else if (!admitted) {
            fuzz::expect(reply.kind == Reply::Kind::rejected &&
                             std::get<Json>(reply.value.value) == Json(policy::refusal_text(command)),
                         "a refused call got something but the refusal", command);
        }
    }
    return 0;
}
