#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "failure_code.hpp"
#include "operations_fixture.hpp"
#include "page_calls/invocation_router.hpp"
#include "policy/admission.hpp"
#include "policy/catalogue.hpp"
#include "text/failure_texts.hpp"

// The description of the bridge (policy/bridge.json), from which the page's package and the
// documents are generated, against what the shell really admits and implements: every admitted
// name is described, every described name is admitted and handled, and the names of the
// catalogues that have no handler are listed as such and are not admitted. The registry of page
// calls and the description name the same calls in the same groups, and the shell's failure
// codes are the kit's.
namespace dorvatak {
namespace {

using Names = std::set<std::string>;

const nlohmann::json& description() {
    static const nlohmann::json parsed = [] {
        std::ifstream in(std::string(DORVATAK_SOURCE_DIR) + "/policy/bridge.json");
        return nlohmann::json::parse(in);
    }();
    return parsed;
}

Names described(const char* part) {
    Names names;
    for (const auto& entry : description().at(part)) names.insert(entry.at("name").get<std::string>());
    return names;
}

Names unimplemented() {
    Names names;
    for (const auto& [group, operations] : description().at("unimplemented").items()) {
        for (const auto& op : operations) names.insert(group + "." + op.get<std::string>());
    }
    return names;
}

Names admitted() {
    const auto table = policy::build_admission_table("https://app.dorvatak.com").value();
    Names names;
    for (const auto& [name, grants] : table.allowed()) names.insert(name);
    return names;
}

Names united(Names a, const Names& b) {
    a.insert(b.begin(), b.end());
    return a;
}

TEST(BridgeDescription, DescribesExactlyTheAdmittedNames) {
    EXPECT_EQ(united(described("commands"), described("operations")), admitted());
}

TEST(BridgeDescription, TheShellsCommandsAreTheCommandsOfItsCatalogue) {
    Names own;
    for (const policy::Catalogue& c : policy::catalogues()) {
        if (c.kind == policy::CatalogueKind::shell) own.insert(c.operations.begin(), c.operations.end());
    }
    EXPECT_EQ(described("commands"), own);
}

TEST(BridgeDescription, ListsEveryCataloguedNameWithoutAHandlerAndAdmitsNone) {
    Names catalogued;
    for (const policy::Catalogue& c : policy::catalogues()) catalogued.insert(c.operations.begin(), c.operations.end());
    const Names listed = unimplemented();
    EXPECT_EQ(united(united(described("commands"), described("operations")), listed), catalogued);
    for (const std::string& name : listed) EXPECT_FALSE(admitted().count(name)) << name << " is admitted";
}

class BridgeDescriptionHandlers : public fakes::OperationsTest {};

TEST_F(BridgeDescriptionHandlers, EveryDescribedOperationHasAHandlerAndNoUnimplementedOneHas) {
    for (const std::string& name : described("operations")) EXPECT_NE(table.find(name), nullptr) << name;
    for (const std::string& name : unimplemented()) EXPECT_EQ(table.find(name), nullptr) << name;
}

// Name to group: the description's commands are the shell's group, each operation is in the
// group its name starts with.
std::map<std::string, std::string> described_groups() {
    std::map<std::string, std::string> groups;
    for (const std::string& name : described("commands")) groups[name] = std::string(bridge::shell_group);
    for (const std::string& name : described("operations")) groups[name] = name.substr(0, name.find('.'));
    return groups;
}

TEST_F(BridgeDescriptionHandlers, TheRegistryHoldsExactlyTheDescribedCallsInTheirGroups) {
    std::map<std::string, std::string> registered;
    for (const auto& [name, entry] : table) registered[name] = entry.group;
    EXPECT_EQ(registered, described_groups());
    // A second handler for a name would be silently unreachable.
    EXPECT_EQ(table.repeated_names(), std::vector<std::string>{});
}

TEST(CallRegistry, ARepeatedNameKeepsItsFirstHandlerAndIsNoted) {
    bridge::CallRegistry registry;
    int first = 0;
    int second = 0;
    registry.add("window", "window.show", [&](Invocation&, desktop::Application&) { ++first; });
    registry.add("app", "window.show", [&](Invocation&, desktop::Application&) { ++second; });
    ASSERT_NE(registry.find("window.show"), nullptr);
    EXPECT_EQ(registry.find("window.show")->group, "window");
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry.repeated_names(), std::vector<std::string>{"window.show"});
}

std::string source_file(const std::string& path) {
    std::ifstream in(std::string(DORVATAK_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BridgeDescription, TheFailureCodesAreTheKitsErrorCodesInItsOrder) {
    // The generator writes the kit's `DesktopErrorCode` from this tuple.
    const std::string generator = source_file("tools/bridge_kit/generate.py");
    std::smatch tuple;
    ASSERT_TRUE(std::regex_search(generator, tuple, std::regex(R"(\nERROR_CODES = \(([^)]*)\))")));
    std::vector<std::string> kit;
    const std::string list = tuple[1];
    const std::regex quoted(R"re("([a-z_]+)")re");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted); it != std::sregex_iterator(); ++it) {
        kit.push_back((*it)[1]);
    }
    std::vector<std::string> shell;
    for (const FailureCode code : failure_codes) shell.emplace_back(failure_code_name(code));
    EXPECT_EQ(shell, kit);
}

// The code the kit reads from a rejection text: that of the first pattern of the description
// that matches, `failed` when none does. (The kit narrows a refusal of a name it does not
// know to `unknown_command`; the shell cannot tell what the page's copy of the kit knows.)
std::string kit_code(const std::string& text) {
    for (const auto& rejection : description().at("rejections")) {
        if (std::regex_search(text, std::regex(rejection.at("pattern").get<std::string>()))) {
            return rejection.at("code").get<std::string>();
        }
    }
    return "failed";
}

class BridgeDescriptionRejections : public fakes::OperationsTest {
protected:
    static constexpr const char* origin = "https://127.0.0.1:47443";
    bridge::InvocationRouter router{policy::build_admission_table(origin).value(), operations::page_calls(context)};
    desktop::PageSender sender{std::string(origin) + "/", "main", "main"};
};

TEST_F(BridgeDescriptionRejections, EachRejectionsCodeIsTheOneTheKitReadsFromItsText) {
    const Json unparsed = Json::parse(R"({"label": "\ud800"})", nullptr, /*allow_exceptions=*/false);
    struct Case {
        std::string command;
        Payload payload;
        FailureCode code;
    };
    const std::vector<Case> cases{
        {"nothing_of_the_kind", Json::object(), FailureCode::not_allowed},
        {"window.set_size", Json::object(), FailureCode::not_allowed},
        {"show_window", Json::object(), FailureCode::invalid_args},
        {"window.is_visible", Json{{"label", "elsewhere"}}, FailureCode::invalid_args},
        {"event.listen", Json{{"event", "a b"}, {"handler", 1}}, FailureCode::invalid_args},
        {"klasik_file", Json{{"name", "klasik-9.mp3"}}, FailureCode::not_found},
        {"show_window", unparsed, FailureCode::failed},
        {std::string("show_window\0x", 13), Json::object(), FailureCode::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        fakes::ReplyLog log;
        router.route(app, Invocation{c.command, c.payload, log.responder()}, sender);
        ASSERT_EQ(log.replies.size(), 1u);
        const Reply& reply = log.replies.front();
        ASSERT_EQ(reply.kind, Reply::Kind::rejected);
        EXPECT_EQ(reply.code, c.code);
        EXPECT_EQ(failure_code_name(reply.code), kit_code(std::get<Json>(reply.value.value).get<std::string>()));
    }
}

// The rejections that the desktop's side gives (the web-process extension and the GTK
// backend), read by the kit as the description says: the texts it lists keep their codes,
// and the others match no pattern of a narrower code.
TEST(BridgeDescription, TheDesktopsRejectionTextsReadAsTheirCodes) {
    using text::Failure;
    const struct {
        Failure failure;
        const char* code;
    } cases[] = {
        {Failure::page_changed, "page_changed"},       {Failure::menu_window_hidden, "failed"},
        {Failure::menu_over_other_window, "failed"},   {Failure::menu_pointer_held, "failed"},
        {Failure::shell_did_not_answer, "failed"},     {Failure::reply_unreadable, "failed"},
        {Failure::malformed_bridge_message, "failed"}, {Failure::dropped_without_reply, "failed"},
    };
    std::set<std::string> listed;
    for (const auto& rejection : description().at("rejections")) listed.insert(rejection.at("text").get<std::string>());
    for (const auto& c : cases) {
        const std::string text(text::failure_text(c.failure));
        SCOPED_TRACE(text);
        EXPECT_EQ(kit_code(text), c.code);
    }
    // The two whose texts the reference lists word for word.
    EXPECT_TRUE(listed.contains(std::string(text::failure_text(Failure::page_changed))));
    EXPECT_TRUE(listed.contains(std::string(text::failure_text(Failure::menu_window_hidden))));
}

}  // namespace
}  // namespace dorvatak
