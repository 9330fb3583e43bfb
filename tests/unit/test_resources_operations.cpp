/*
 * Checks who keeps an object alive and which number names it, first on ResourceTable alone with
 * objects whose destructors leave a trace, then through operations called with JSON. Handles are
 * written as literal numbers in the expectations, so they depend on the order of the add calls in
 * each test. The last test compares the names the policy admits with the handlers in the fixture's
 * table.
 */
#include <gtest/gtest.h>

#include "operations_fixture.hpp"
#include "policy/admission.hpp"
#include "resources/resource_table.hpp"

namespace dorvatak {
namespace {

using fakes::OperationsTest;
using resources::ResourceKind;
using resources::ResourceTable;

// Logs its name when destroyed, so a test can see the moment of release. make_shared builds it in
// place; a temporary copied in would log a second time.
struct Tracked {
    explicit Tracked(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    ~Tracked() { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

TEST(ResourceTable, HandlesCountUpAndAreNeverReused) {
    std::vector<std::string> destroyed;  // outlives the table, whose objects write to it
    ResourceTable table;
    const auto a = table.add(ResourceKind::image, std::make_shared<Tracked>(destroyed, "a")).value();
    const auto b = table.add(ResourceKind::menu, std::make_shared<Tracked>(destroyed, "b")).value();
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    // The table holds the last reference to the object, so close destroys it before returning.
    ASSERT_TRUE(table.close(a));
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
    EXPECT_EQ(table.add(ResourceKind::image, std::make_shared<Tracked>(destroyed, "c")).value(), 3u);
    // Handle 1 was given out and 7 never was, and the errors tell the two apart. The new object
    // got 3 rather than the freed 1, so an old handle cannot reach it.
    EXPECT_EQ(table.get<Tracked>(a, ResourceKind::image).error(), "the resource with the handle 1 has been released");
    EXPECT_EQ(table.get<Tracked>(7, ResourceKind::image).error(), "there is no resource with the handle 7");
    EXPECT_EQ(table.get<Tracked>(b, ResourceKind::image).error(),
              "the resource with the handle 2 is a menu, not an image");
    EXPECT_EQ(table.get<Tracked>(3, ResourceKind::image).value()->name, "c");
    // The right kind but another C++ type than was stored: refused, not misread.
    EXPECT_EQ(table.get<std::string>(3, ResourceKind::image).error(),
              "the resource with the handle 3 cannot be used as an image");
    EXPECT_FALSE(table.close(0));
}

TEST(ResourceTable, AnObjectKeepsItsHandle) {
    ResourceTable table;
    // The test keeps its own reference, so the object lives through close and the same pointer can
    // be added again.
    auto item = std::make_shared<int>(5);
    EXPECT_EQ(table.add(ResourceKind::menu_item, item).value(), 1u);
    EXPECT_EQ(table.add(ResourceKind::menu_item, item).value(), 1u);
    EXPECT_EQ(table.size(), 1u);
    ASSERT_TRUE(table.close(1));
    // Once released, the same object is a new resource.
    EXPECT_EQ(table.add(ResourceKind::menu_item, item).value(), 2u);
}

TEST(ResourceTable, ClearingForAPageReleasesEverythingAndLeavesTheTableConsistent) {
    std::vector<std::string> destroyed;  // outlives the table, whose objects write to it
    ResourceTable table;
    struct LooksAtTable {
        ResourceTable& table;
        std::size_t& seen;
        // Reads the table while it is being cleared. Adding 100 keeps a value written here apart
        // from a plain size.
        ~LooksAtTable() { seen = table.size() + 100; }
    };
    std::size_t seen = 0;
    table.add(ResourceKind::image, std::make_shared<Tracked>(destroyed, "a"));
    // The temporary passed to make_shared is destroyed as this statement ends, when two objects
    // are in the table, leaving 102 in seen. The 100 checked below therefore comes from the stored
    // copy, destroyed with the table already empty.
    table.add(ResourceKind::menu, std::make_shared<LooksAtTable>(LooksAtTable{table, seen}));
    // Something else holds an object on: it survives the table's release.
    auto kept = std::make_shared<Tracked>(destroyed, "kept");
    table.add(ResourceKind::menu_item, kept);
    table.clear_for_page();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(seen, 100u);
    EXPECT_EQ(destroyed, std::vector<std::string>{"a"});
    EXPECT_EQ(table.get<Tracked>(3, ResourceKind::menu_item).error(),
              "the resource with the handle 3 has been released");
    // Clearing does not restart the count: kept had 3 and now gets 4.
    EXPECT_EQ(table.add(ResourceKind::image, kept).value(), 4u);
}

class ResourcesOperations : public OperationsTest {};

TEST_F(ResourcesOperations, CloseReleasesAndMisuseIsRejected) {
    const auto menu = ok(call("menu.new", {{"kind", "menu"}}))["handle"];
    EXPECT_EQ(ok(call("resources.close", {{"handle", menu}})), nullptr);
    const std::pair<Json, std::string> cases[] = {
        {{{"handle", menu}}, "the resource with the handle 1 has been released"},
        {{{"handle", 5}}, "there is no resource with the handle 5"},
        {{{"handle", nullptr}}, "invalid type: null, expected an integer"},
        {Json::array(), "command resources.close missing required key handle"},
    };
    for (const auto& [args, reason] : cases) {
        EXPECT_EQ(rejected(call("resources.close", args)),
                  "invalid args `handle` for command `resources.close`: " + reason);
    }
}

// Every operation the policy admits has a handler here, whichever group it belongs to; the
// shell's own commands are the dispatcher's.
TEST_F(ResourcesOperations, EveryAdmittedPlatformOperationHasAHandler) {
    auto admission = policy::build_admission_table("https://app.example");
    ASSERT_TRUE(admission) << admission.error();
    std::vector<std::string> missing;
    std::size_t platform = 0;
    for (const auto& [name, grants] : admission.value().allowed()) {
        // A dot in the name marks a platform operation, such as menu.new; names without one are
        // skipped.
        if (name.find('.') == std::string::npos) continue;
        ++platform;
        if (!table.find(name)) missing.push_back(name);
    }
    // Guards against a loop that found nothing to check, and has to be changed when the policy
    // admits another dotted name.
    EXPECT_EQ(platform, 118u);
    EXPECT_EQ(missing, std::vector<std::string>{}) << testing::PrintToString(missing);
}

}  // namespace
}  // namespace dorvatak
