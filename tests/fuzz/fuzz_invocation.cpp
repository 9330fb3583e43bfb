// Page calls, from the gate to the handler: any operation name, any payload, from any page,
// against the shell's real admission table, its page commands and its platform operations,
// on a desktop that answers queries with arbitrary geometry. Every call must get exactly one
// reply, and a call the policy refuses must get the refusal and nothing else.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/bridge/invocation_router.hpp"
#include "core/operations/operation_table.hpp"
#include "core/policy/admission.hpp"
#include "core/policy/catalogue.hpp"
#include "core/policy/gate.hpp"
#include "fuzz_check.hpp"
#include "operations_fixture.hpp"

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
    operations::PageListeners listeners;
    operations::OperationContext context{config, backend, events, window_state,
                                         "/config/com.dorvatak.app/.window-state.json", resources, listeners};
    bridge::InvocationRouter router{admission_table(), operations::platform_operations(context)};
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
        "https://127.0.0.1:47443/",     "https://127.0.0.1:47443/a/b?c=d#e", "dorvatak://localhost/",
        "https://127.0.0.1:47444/",     "http://127.0.0.1:47443/",          "https://127.0.0.1.evil/",
        "blob:https://127.0.0.1:47443/0", "data:text/html,x",               "",
    };
    const auto pick = input.ConsumeIntegralInRange<std::size_t>(0, std::size(addresses));
    if (pick == std::size(addresses)) return input.ConsumeRandomLengthString(96);
    return addresses[pick];
}

// The argument keys that the page commands and the platform operations read, and now and
// then any other text.
std::string key(FuzzedDataProvider& input) {
    static const char* const keys[] = {
        "label", "name", "text", "width", "height", "event", "handler", "eventId", "target", "payload",
        "title", "id", "path", "paths", "icon", "menu", "item", "items", "kind", "x", "y", "position",
        "enabled", "checked", "accelerator", "handle", "rgba", "bytes", "body", "types", "tooltip",
        "tempDirPath", "showMenuOnLeftClick", "iconAsTemplate", "asTemplate", "predefined", "directory",
        "ext", "notifications", "windowLabel", "submenu", "visible"};
    if (input.ConsumeIntegralInRange<int>(0, 15) == 0) return input.ConsumeRandomLengthString(12);
    return keys[input.ConsumeIntegralInRange<std::size_t>(0, std::size(keys) - 1)];
}

// Words that operations give a meaning to: item kinds, predefined items, directories, themes.
constexpr const char* words[] = {"main",   "check",     "submenu", "separator", "icon",      "copy",
                                 "paste",  "quit",      "about",   "hide",      "minimize",  "select_all",
                                 "dark",   "light",     "granted", "denied",    "dt-toggle-focus",
                                 "/images/red.png", "/tmp/../etc/passwd", "klasik-1.mp3", "", "Kes\u0130"};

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
            // What the transport does with the page's JSON text.
            const std::string text = input.ConsumeRandomLengthString(256);
            Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
            return parsed.is_discarded() ? Json() : parsed;
        }
        default:
            return argument_object(input);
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
    if (input.ConsumeBool()) window.position.reset();
    else window.position = PhysicalPosition{input.ConsumeIntegral<std::int32_t>(), input.ConsumeIntegral<std::int32_t>()};
    if (input.ConsumeBool()) window.size.reset();
    else window.size = PhysicalSize{input.ConsumeIntegral<std::uint32_t>(), input.ConsumeIntegral<std::uint32_t>()};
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    fixture.reset();
    FuzzedDataProvider input(data, size);

    platform::PageSender sender{page_address(input), "main", "main"};
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0) sender.window_label = input.ConsumeRandomLengthString(8);
    sender.webview_label = sender.window_label;

    fakes::DesktopFake desktop;
    auto& window = desktop.base.add_window("main");
    set_desktop(input, desktop, window);

    // A few calls in a row, so that one can use what an earlier one created (a menu, an
    // image, a tray icon) by its handle.
    fakes::ReplyLog log;
    for (int calls = input.ConsumeIntegralInRange<int>(1, 4); calls > 0 && input.remaining_bytes() > 0; --calls) {
        const std::string command =
            input.ConsumeBool() ? input.ConsumeRandomLengthString(48)
                                : fixture.names[input.ConsumeIntegralInRange<std::size_t>(0, fixture.names.size() - 1)];
        const bool admitted = fixture.router.gate()
                                  .admit(command, sender.window_label, sender.webview_label, sender.page_url)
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
        if (!admitted) {
            fuzz::expect(reply.kind == Reply::Kind::rejected &&
                             std::get<Json>(reply.value.value) == Json(policy::refusal_text(command)),
                         "a refused call got something but the refusal", command);
        }
    }
    return 0;
}
