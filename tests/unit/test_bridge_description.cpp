#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/policy/admission.hpp"
#include "core/policy/catalogue.hpp"
#include "operations_fixture.hpp"

// The description of the bridge (policy/bridge.json), from which the page's package and the
// documents are generated, against what the shell really admits and implements: every admitted
// name is described, every described name is admitted and handled, and the names of the
// catalogues that have no handler are listed as such and are not admitted.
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

}  // namespace
}  // namespace dorvatak
