#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "build_config.hpp"
#include "policy/admission.hpp"
#include "policy/catalogue.hpp"
#include "policy/gate.hpp"
#include "policy/page_origin.hpp"

namespace dorvatak::policy {
namespace {

constexpr const char* app_origin = "https://app.dorvatak.com";
constexpr const char* test_origin = "https://127.0.0.1:47443";

// The operations the policy admits, and only these: the shell's seven commands and the
// platform operations granted to the main window.
const std::set<std::string>& admitted_operations() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out = {"set_tray_title", "show_window", "hide_window", "compact_window",
                                     "restore_window", "klasik_file", "clamp_window"};
        const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
            {"app",
             {"version", "name", "platform_version", "identifier", "bundle_type", "register_listener",
              "remove_listener", "supports_multiple_windows"}},
            {"autostart", {"enable", "disable", "is_enabled"}},
            {"event", {"listen", "unlisten", "emit", "emit_to"}},
            {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
            {"menu",
             {"new",
              "append",
              "prepend",
              "insert",
              "remove",
              "remove_at",
              "items",
              "get",
              "popup",
              "create_default",
              "set_as_app_menu",
              "set_as_window_menu",
              "text",
              "set_text",
              "is_enabled",
              "set_enabled",
              "set_accelerator",
              "set_as_windows_menu",
              "set_as_help_menu",
              "is_checked",
              "set_checked",
              "set_icon"}},
            {"notification",
             {"is_permission_granted", "request_permission", "notify", "register_action_types", "register_listener",
              "cancel", "pending", "remove_active", "active", "check_permissions", "show", "batch", "list_channels",
              "delete_channel", "create_channel", "permission_state"}},
            {"path",
             {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
            {"resources", {"close"}},
            {"tray",
             {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
              "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template", "set_show_menu_on_left_click"}},
            {"webview", {"all", "position", "size", "toggle_devtools"}},
            {"window_state", {"filename", "restore", "save"}},
            {"window",
             {"all",
              "scale_factor",
              "inner_position",
              "outer_position",
              "inner_size",
              "outer_size",
              "is_fullscreen",
              "is_minimized",
              "is_maximized",
              "is_focused",
              "is_decorated",
              "is_resizable",
              "is_maximizable",
              "is_minimizable",
              "is_closable",
              "is_visible",
              "is_enabled",
              "title",
              "current_monitor",
              "primary_monitor",
              "monitor_from_point",
              "available_monitors",
              "cursor_position",
              "theme",
              "is_always_on_top",
              "activity_name",
              "scene_identifier",
              "toggle_maximize",
              "show",
              "hide",
              "set_focus",
              "start_dragging"}},
        };
        for (const auto& [group, ops] : groups) {
            for (const auto& op : ops) out.insert(group + "." + op);
        }
        return out;
    }();
    return names;
}

const AdmissionTable& table_for(const char* origin) {
    static const AdmissionTable app = build_admission_table(app_origin).value();
    static const AdmissionTable test = build_admission_table(test_origin).value();
    return std::string(origin) == app_origin ? app : test;
}

bool admits(const AdmissionTable& table, std::string_view operation, std::string_view address,
            std::string_view window = "main", std::string_view webview = "main") {
    return table.check(operation, window, webview, classify_page(address)).has_value();
}

TEST(PolicyResolution, GrantsExactlyTheAdmittedOperations) {
    for (const char* origin : {app_origin, test_origin}) {
        const AdmissionTable& table = table_for(origin);
        std::set<std::string> names;
        for (const auto& [name, grants] : table.allowed()) names.insert(name);
        EXPECT_EQ(names.size(), 125u);
        EXPECT_EQ(names, admitted_operations());
        EXPECT_TRUE(table.denied().empty());
        EXPECT_TRUE(table.own_commands());
    }
}

TEST(PolicyResolution, EachNameHasOneLocalAndOneRemoteGrantForMain) {
    for (const char* origin : {app_origin, test_origin}) {
        for (const auto& [name, grants] : table_for(origin).allowed()) {
            ASSERT_EQ(grants.size(), 2u) << name;
            EXPECT_EQ(grants[0].context, OriginContext::local) << name;
            EXPECT_FALSE(grants[0].pattern.has_value()) << name;
            EXPECT_EQ(grants[1].context, OriginContext::remote) << name;
            ASSERT_TRUE(grants[1].pattern.has_value()) << name;
            EXPECT_EQ(grants[1].pattern_text, origin) << name;
            for (const Grant& grant : grants) {
                EXPECT_EQ(grant.windows, std::vector<std::string>{"main"}) << name;
                EXPECT_TRUE(grant.webviews.empty()) << name;
            }
        }
    }
}

TEST(PolicyResolution, RemotePatternIsTheOriginWithEverythingAfterTheHostOpen) {
    const auto& pattern = *table_for(app_origin).allowed().at("show_window")[1].pattern;
    EXPECT_EQ(pattern.protocol(), "https");
    EXPECT_EQ(pattern.hostname(), "app.dorvatak.com");
    EXPECT_EQ(pattern.port(), "");
    EXPECT_EQ(pattern.pathname(), "*");
    EXPECT_EQ(pattern.search(), "*");
    EXPECT_EQ(pattern.hash(), "*");
    const auto& test = *table_for(test_origin).allowed().at("show_window")[1].pattern;
    EXPECT_EQ(test.hostname(), "127.0.0.1");
    EXPECT_EQ(test.port(), "47443");
}

TEST(PolicyResolution, BuildsForTheConfiguredOrigin) {
    const auto table = build_admission_table(build::app_origin);
    ASSERT_TRUE(table.ok()) << table.error();
    EXPECT_EQ(table.value().allowed().size(), 125u);
}

struct OriginCase {
    const char* origin;
    const char* pattern;  // nullptr: the origin must be refused
};

class PolicyOriginPattern : public testing::TestWithParam<OriginCase> {};

TEST_P(PolicyOriginPattern, KeepsSchemeHostAndPortOnly) {
    const auto& c = GetParam();
    const auto text = origin_pattern_text(c.origin);
    if (!c.pattern) {
        EXPECT_FALSE(text.ok()) << c.origin;
        EXPECT_FALSE(build_admission_table(c.origin).ok()) << c.origin;
        return;
    }
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(text.value(), c.pattern);
}

INSTANTIATE_TEST_SUITE_P(
    PolicyOrigins, PolicyOriginPattern,
    testing::Values(OriginCase{"https://app.dorvatak.com", "https://app.dorvatak.com"},
                    OriginCase{"https://APP.dorvatak.com:443/some/path?q#f", "https://app.dorvatak.com"},
                    OriginCase{"https://127.0.0.1:47443", "https://127.0.0.1:47443"},
                    OriginCase{"https://[::1]:8443/", "https://[\\:\\:1]:8443"}, OriginCase{"not an origin", nullptr},
                    OriginCase{"dorvatak:placeholder", nullptr}));

TEST(PolicyOriginPattern, AnIpv6OriginAdmitsItsPages) {
    const auto table = build_admission_table("https://[::1]:8443");
    ASSERT_TRUE(table.ok()) << table.error();
    EXPECT_TRUE(admits(table.value(), "show_window", "https://[0:0::1]:8443/x"));
    EXPECT_FALSE(admits(table.value(), "show_window", "https://[::2]:8443/x"));
}

struct AddressCase {
    const char* origin;
    const char* address;
    bool admitted;
};

class PolicyAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(PolicyAddress, AdmitsOnlyTheOriginAndLocalPages) {
    const auto& c = GetParam();
    const AdmissionTable& table = table_for(c.origin);
    // Page commands and platform operations are granted alike.
    for (const char* operation : {"show_window", "klasik_file", "window.show", "event.listen"}) {
        EXPECT_EQ(admits(table, operation, c.address), c.admitted) << operation << " from " << c.address;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PolicyAppOrigin, PolicyAddress,
    testing::Values(AddressCase{app_origin, "https://app.dorvatak.com", true},
                    AddressCase{app_origin, "https://app.dorvatak.com/", true},
                    AddressCase{app_origin, "https://app.dorvatak.com/deep/path/index.html?x=1&y=2#frag", true},
                    AddressCase{app_origin, "https://app.dorvatak.com/?", true},
                    AddressCase{app_origin, "https://app.dorvatak.com/#", true},
                    AddressCase{app_origin, "https://APP.DorvaTak.COM/x", true},
                    AddressCase{app_origin, "https://%61pp.dorvatak.com/", true},
                    AddressCase{app_origin, "https://app.dorvatak.com:443/", true},
                    AddressCase{app_origin, "https://evil.example@app.dorvatak.com/", true},
                    AddressCase{app_origin, "https://user:secret@app.dorvatak.com/", true},
                    AddressCase{app_origin, "https://app.dorvatak.com:8443/", false},
                    AddressCase{app_origin, "http://app.dorvatak.com/", false},
                    AddressCase{app_origin, "wss://app.dorvatak.com/", false},
                    AddressCase{app_origin, "https://other.example/", false},
                    AddressCase{app_origin, "https://app.dorvatak.com.evil.example/", false},
                    AddressCase{app_origin, "https://evilapp.dorvatak.com/", false},
                    AddressCase{app_origin, "https://evil.app.dorvatak.com/", false},
                    AddressCase{app_origin, "https://app.dorvatak.co/", false},
                    AddressCase{app_origin, "https://app.dorvatak.com./", false},
                    AddressCase{app_origin, "https://\xD0\xB0pp.dorvatak.com/", false},
                    AddressCase{app_origin, "https://app.dorvatak.com@evil.example/", false},
                    AddressCase{app_origin, "https://app.dorvatak.com:443@evil.example/", false},
                    AddressCase{app_origin, "https://evil.example/https://app.dorvatak.com/", false},
                    AddressCase{app_origin, "https://evil.example/?https://app.dorvatak.com", false},
                    AddressCase{app_origin, "https://evil.example/#https://app.dorvatak.com", false},
                    AddressCase{app_origin, "data:text/html,<p>app.dorvatak.com</p>", false},
                    AddressCase{app_origin, "blob:https://app.dorvatak.com/5b7e0c1a", false},
                    AddressCase{app_origin, "about:blank", false},
                    AddressCase{app_origin, "javascript:alert(1)", false},
                    AddressCase{app_origin, "file:///index.html", false}, AddressCase{app_origin, "", false},
                    AddressCase{app_origin, "app.dorvatak.com", false},
                    AddressCase{app_origin, "dorvatak://localhost/", true},
                    AddressCase{app_origin, "dorvatak://localhost/index.html", true},
                    AddressCase{app_origin, "DORVATAK://localhost/anything", true}));

INSTANTIATE_TEST_SUITE_P(PolicyTestOrigin, PolicyAddress,
                         testing::Values(AddressCase{test_origin, "https://127.0.0.1:47443/", true},
                                         AddressCase{test_origin, "https://127.0.0.1:47443/a/b?c#d", true},
                                         AddressCase{test_origin, "https://0x7f.0.0.1:47443/", true},
                                         AddressCase{test_origin, "https://2130706433:47443/", true},
                                         AddressCase{test_origin, "https://127.1:47443/", true},
                                         AddressCase{test_origin, "https://evil.example@127.0.0.1:47443/", true},
                                         AddressCase{test_origin, "https://127.0.0.1/", false},
                                         AddressCase{test_origin, "https://127.0.0.1:47444/", false},
                                         AddressCase{test_origin, "http://127.0.0.1:47443/", false},
                                         AddressCase{test_origin, "https://127.0.0.2:47443/", false},
                                         AddressCase{test_origin, "https://localhost:47443/", false},
                                         AddressCase{test_origin, "https://[::1]:47443/", false},
                                         AddressCase{test_origin, "https://127.0.0.1.evil.example:47443/", false},
                                         AddressCase{test_origin, "https://app.dorvatak.com/", false},
                                         AddressCase{test_origin, "dorvatak://localhost/", true}));

struct OperationCase {
    const char* operation;
    const char* window;
    const char* webview;
    const char* address;
    bool admitted;
};

class PolicyOperation : public testing::TestWithParam<OperationCase> {};

TEST_P(PolicyOperation, ChecksNameAndLabels) {
    const auto& c = GetParam();
    EXPECT_EQ(admits(table_for(app_origin), c.operation, c.address, c.window, c.webview), c.admitted)
        << c.operation << " in " << c.window << "/" << c.webview << " from " << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    PolicyOperations, PolicyOperation,
    testing::Values(OperationCase{"show_window", "main", "main", "https://app.dorvatak.com/", true},
                    OperationCase{"klasik_file", "main", "main", "dorvatak://localhost/index.html", true},
                    OperationCase{"Show_Window", "main", "main", "https://app.dorvatak.com/", false},
                    OperationCase{"SHOW_WINDOW", "main", "main", "dorvatak://localhost/", false},
                    OperationCase{"show_window ", "main", "main", "https://app.dorvatak.com/", false},
                    OperationCase{"show_windows", "main", "main", "https://app.dorvatak.com/", false},
                    OperationCase{"", "main", "main", "https://app.dorvatak.com/", false},
                    OperationCase{"show_window", "settings", "settings", "https://app.dorvatak.com/", false},
                    OperationCase{"show_window", "Main", "Main", "https://app.dorvatak.com/", false},
                    OperationCase{"show_window", "main2", "main2", "dorvatak://localhost/", false},
                    OperationCase{"show_window", "", "", "dorvatak://localhost/", false},
                    OperationCase{"show_window", "main", "other", "https://app.dorvatak.com/", true},
                    OperationCase{"window.show", "main", "main", "https://app.dorvatak.com/", true},
                    OperationCase{"window.hide", "main", "main", "https://app.dorvatak.com/", true},
                    OperationCase{"window.set_focus", "main", "main", "https://app.dorvatak.com/", true},
                    OperationCase{"window.start_dragging", "main", "main", "https://app.dorvatak.com/", true},
                    OperationCase{"event.listen", "main", "main", "https://app.dorvatak.com/", true},
                    OperationCase{"window.set_size", "main", "main", "https://app.dorvatak.com/", false},
                    OperationCase{"window.create", "main", "main", "dorvatak://localhost/", false},
                    OperationCase{"global_shortcut.register", "main", "main", "https://app.dorvatak.com/", false},
                    OperationCase{"window.Show", "main", "main", "https://app.dorvatak.com/", false}));

TEST(PolicyCatalogues, ShellCatalogueListsTheSevenCommandsInOrder) {
    const auto list = catalogues();
    ASSERT_FALSE(list.empty());
    const Catalogue& shell = list.front();
    EXPECT_EQ(shell.name, "shell");
    EXPECT_EQ(shell.kind, CatalogueKind::shell);
    EXPECT_EQ(shell.permissions, 1u);
    const std::vector<std::string_view> expected = {"set_tray_title", "show_window", "hide_window", "compact_window",
                                                    "restore_window", "klasik_file", "clamp_window"};
    EXPECT_EQ(std::vector<std::string_view>(shell.operations.begin(), shell.operations.end()), expected);
}

TEST(PolicyCatalogues, ThirteenGroupsAndAnUmbrellaHold380Permissions) {
    std::size_t catalogue_count = 0;
    std::size_t permissions = 0;
    std::set<std::string_view> groups;
    for (const Catalogue& c : catalogues()) {
        if (c.kind == CatalogueKind::shell) continue;
        ++catalogue_count;
        permissions += c.permissions;
        if (c.kind == CatalogueKind::platform) {
            groups.insert(c.name);
            EXPECT_EQ(c.permissions, 2 * c.operations.size()) << c.name;
        } else {
            EXPECT_EQ(c.name, "core");
            EXPECT_EQ(c.permissions, 0u);
        }
    }
    EXPECT_EQ(catalogue_count, 14u);
    EXPECT_EQ(permissions, 380u);
    const std::set<std::string_view> expected = {
        "app",  "event",   "image",  "menu",         "notification",    "path",     "resources",
        "tray", "webview", "window", "window_state", "global_shortcut", "autostart"};
    EXPECT_EQ(groups, expected);
}

TEST(PolicyCatalogues, EveryKnownOperationIsAdmittedExactlyWhenGranted) {
    const AdmissionTable& table = table_for(app_origin);
    std::set<std::string> known;
    for (const Catalogue& c : catalogues()) {
        for (const auto op : c.operations) {
            known.insert(std::string(op));
            const bool granted = admitted_operations().count(std::string(op)) != 0;
            EXPECT_EQ(admits(table, op, "https://app.dorvatak.com/"), granted) << op;
            EXPECT_EQ(admits(table, op, "dorvatak://localhost/"), granted) << op;
        }
    }
    for (const auto& op : admitted_operations()) EXPECT_TRUE(known.count(op)) << op << " is in no catalogue";
}

TEST(PolicyCatalogues, KnowsTheOperationsThatMustBeRefused) {
    // Refused because they are catalogued and not granted, not because nobody spelled them.
    std::set<std::string_view> known;
    for (const Catalogue& c : catalogues()) known.insert(c.operations.begin(), c.operations.end());
    for (const char* op : {"window.set_size",
                           "window.set_position",
                           "window.set_title",
                           "window.set_decorations",
                           "window.set_fullscreen",
                           "window.set_always_on_top",
                           "window.close",
                           "window.destroy",
                           "window.create",
                           "window.set_min_size",
                           "window.set_max_size",
                           "window.minimize",
                           "window.maximize",
                           "window.unmaximize",
                           "app.hide",
                           "app.show",
                           "app.set_theme",
                           "app.set_dock_visibility",
                           "webview.create_webview",
                           "webview.create_webview_window",
                           "global_shortcut.register",
                           "global_shortcut.register_all",
                           "global_shortcut.unregister",
                           "global_shortcut.unregister_all",
                           "global_shortcut.is_registered"}) {
        EXPECT_TRUE(known.count(op)) << op;
        EXPECT_FALSE(admits(table_for(app_origin), op, "https://app.dorvatak.com/")) << op;
    }
}

TEST(PolicyGate, RefusesWithTheNameAsSent) {
    const InvocationGate gate(build_admission_table(app_origin).value());
    struct Refusal {
        const char* operation;
        CallKind kind;
        const char* address;
        const char* text;
    };
    for (const Refusal& r : {
             Refusal{"Show_Window", CallKind::other, "https://app.dorvatak.com/",
                     "Command Show_Window not allowed by ACL"},
             Refusal{"show_window", CallKind::shell_command, "https://other.example/",
                     "Command show_window not allowed by ACL"},
             Refusal{"window.set_size", CallKind::other, "dorvatak://localhost/",
                     "Command window.set_size not allowed by ACL"},
             Refusal{"a \"b\"\\c", CallKind::other, "https://app.dorvatak.com/",
                     "Command a \"b\"\\c not allowed by ACL"},
             Refusal{"", CallKind::other, "https://app.dorvatak.com/", "Command  not allowed by ACL"},
         }) {
        const auto admission = gate.admit(r.operation, r.kind, "main", "main", r.address);
        ASSERT_FALSE(admission.ok()) << r.operation;
        EXPECT_EQ(admission.error(), r.text);
    }
}

TEST(PolicyGate, WindowsThePageOpenedAreRefusedWithThePolicysText) {
    // The windows a page opens (pop-ups, the application's own new windows) carry labels of
    // their own; nothing they send is admitted, on the application's origin or the shell's.
    const InvocationGate gate(build_admission_table(app_origin).value());
    for (const char* label : {"window-1", "window-27", "popup-1"}) {
        for (const char* address : {"https://app.dorvatak.com/", "dorvatak://localhost/"}) {
            for (const auto& [operation, kind] :
                 {std::pair{"show_window", CallKind::shell_command}, std::pair{"app.version", CallKind::other},
                  std::pair{"event.listen", CallKind::other}}) {
                const auto admission = gate.admit(operation, kind, label, label, address);
                ASSERT_FALSE(admission.ok()) << label << " " << operation;
                EXPECT_EQ(admission.error(), std::string("Command ") + operation + " not allowed by ACL");
            }
        }
    }
}

TEST(PolicyGate, AdmitsWithTheGrantsThatMatched) {
    const InvocationGate gate(build_admission_table(app_origin).value());
    const auto remote =
        gate.admit("show_window", CallKind::shell_command, "main", "main", "https://app.dorvatak.com/x");
    ASSERT_TRUE(remote.ok()) << remote.error();
    ASSERT_EQ(remote.value().grants.size(), 1u);
    EXPECT_EQ(remote.value().grants[0]->context, OriginContext::remote);
    const auto local =
        gate.admit("show_window", CallKind::shell_command, "main", "main", "dorvatak://localhost/index.html");
    ASSERT_TRUE(local.ok()) << local.error();
    ASSERT_EQ(local.value().grants.size(), 1u);
    EXPECT_EQ(local.value().grants[0]->context, OriginContext::local);
}

Grant local_grant_for_main() {
    Grant grant;
    grant.context = OriginContext::local;
    grant.windows = {"main"};
    return grant;
}

TEST(PolicyGate, WithoutOwnCatalogueLocalPagesReachTheCommandsUnchecked) {
    GrantMap allowed;
    allowed["window.show"].push_back(local_grant_for_main());
    const InvocationGate gate(AdmissionTable(std::move(allowed), {}, OwnCommands::absent));
    // A page command on a local page passes on without grants; the dispatcher decides.
    const auto command = gate.admit("show_window", CallKind::shell_command, "main", "main", "dorvatak://localhost/");
    ASSERT_TRUE(command.ok());
    EXPECT_TRUE(command.value().grants.empty());
    // On a remote page it is checked, and so is every platform operation everywhere.
    EXPECT_FALSE(gate.admit("show_window", CallKind::shell_command, "main", "main", "https://app.dorvatak.com/").ok());
    EXPECT_FALSE(gate.admit("window.hide", CallKind::other, "main", "main", "dorvatak://localhost/").ok());
    EXPECT_TRUE(gate.admit("window.show", CallKind::other, "main", "main", "dorvatak://localhost/").ok());
}

TEST(PolicyTable, ALabelWithANulInsideIsNotItsPrefix) {
    EXPECT_FALSE(admits(table_for(app_origin), "show_window", "https://app.dorvatak.com/",
                        std::string_view("main\0x", 6), std::string_view("main\0x", 6)));
}

TEST(PolicyTable, AMatchingDenialRefuses) {
    GrantMap allowed;
    allowed["window.show"].push_back(local_grant_for_main());
    GrantMap denied;
    Grant denial = local_grant_for_main();
    denial.windows = {"ma*"};
    denied["window.show"].push_back(denial);
    const AdmissionTable table(std::move(allowed), std::move(denied), OwnCommands::present);
    EXPECT_FALSE(admits(table, "window.show", "dorvatak://localhost/"));
    EXPECT_FALSE(admits(table, "window.show", "https://app.dorvatak.com/"));
}

TEST(PolicyTable, WebviewGlobsAdmitWhereWindowGlobsDoNot) {
    GrantMap allowed;
    Grant grant;
    grant.context = OriginContext::local;
    grant.windows = {"main"};
    grant.webviews = {"panel-*"};
    allowed["window.show"].push_back(grant);
    const AdmissionTable table(std::move(allowed), {}, OwnCommands::present);
    EXPECT_TRUE(admits(table, "window.show", "dorvatak://localhost/", "other", "panel-1"));
    EXPECT_TRUE(admits(table, "window.show", "dorvatak://localhost/", "main", "x"));
    EXPECT_FALSE(admits(table, "window.show", "dorvatak://localhost/", "other", "x"));
}

TEST(PolicyPageOrigin, ClassifiesByScheme) {
    EXPECT_EQ(classify_page("dorvatak://localhost/index.html").kind, PageOrigin::Kind::local);
    EXPECT_EQ(classify_page("Dorvatak://localhost/").kind, PageOrigin::Kind::local);
    EXPECT_EQ(classify_page("https://app.dorvatak.com/").kind, PageOrigin::Kind::remote);
    EXPECT_EQ(classify_page("dorvatak-evil://localhost/").kind, PageOrigin::Kind::remote);
    const PageOrigin unparsable = classify_page("::not a url::");
    EXPECT_EQ(unparsable.kind, PageOrigin::Kind::remote);
    EXPECT_FALSE(unparsable.address.has_value());
}

// A call is judged by its sender's address only while the web view shows a document of the
// same origin; one still under way from a document that is gone counts as from nowhere.
TEST(PolicyPageOrigin, TheSenderCountsOnlyWhileItsOriginIsOnScreen) {
    const struct {
        std::string_view sender;
        std::string_view committed;
        bool kept;
    } cases[] = {
        {"https://app.dorvatak.com/inbox?x=1#top", "https://app.dorvatak.com/", true},
        {"https://APP.dorvatak.com:443/", "https://app.dorvatak.com/other", true},  // canonical host, default port
        {"https://127.0.0.1:47443/a", "https://127.0.0.1:47443/b", true},
        {"dorvatak://localhost/offline.html", "dorvatak://localhost/index.html", true},
        {"https://app.dorvatak.com/", "https://app.dorvatak.com:8443/", false},
        {"https://app.dorvatak.com/", "http://app.dorvatak.com/", false},
        {"https://app.dorvatak.com/", "https://evil.example/", false},
        {"https://app.dorvatak.com/", "dorvatak://localhost/index.html", false},
        {"dorvatak://localhost/", "https://localhost/", false},
        // Nothing committed yet, or an address without a host on either side.
        {"https://app.dorvatak.com/", "", false},
        {"about:blank", "about:blank", false},
        {"::not a url::", "::not a url::", false},
        {"", "https://app.dorvatak.com/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judged_sender_address(c.sender, c.committed), c.kept ? std::string(c.sender) : std::string())
            << c.sender << " on " << c.committed;
    }
}

}  // namespace
}  // namespace dorvatak::policy
