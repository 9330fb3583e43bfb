/*
 * Sends app calls through the fixture's operation table and compares the replies with fixed
 * answers.
 */
#include <gtest/gtest.h>

#include "operations_fixture.hpp"

namespace dorvatak {
namespace {

using fakes::OperationsTest;

class AppOperations : public OperationsTest {};

TEST_F(AppOperations, IdentityAndNeutralAnswers) {
    // An expected nullptr is a resolved JSON null; ok() would fail on a rejection.
    const std::pair<std::string, Json> cases[] = {
        {"app.version", std::string(build::version)},
        {"app.name", "DorvaTak"},
        {"app.identifier", "com.dorvatak.app"},
        {"app.platform_version", "GTK 3.24, WebKitGTK 2.50"},
        {"app.bundle_type", nullptr},
        {"app.supports_multiple_windows", false},
    };
    for (const auto& [command, expected] : cases) EXPECT_EQ(ok(call(command)), expected) << command;
    // Registering answers with the handler number it was given, here 4, and removing answers null.
    // Without a handler the call is rejected, and the text names the missing key.
    EXPECT_EQ(ok(call("app.register_listener", {{"event", "backButton"}, {"handler", 4}})), 4);
    EXPECT_EQ(ok(call("app.remove_listener", {{"event", "backButton"}, {"handler", 4}})), nullptr);
    EXPECT_EQ(rejected(call("app.register_listener", {{"event", "backButton"}})),
              "invalid args `handler` for command `app.register_listener`: command app.register_listener missing "
              "required key handler");
}

}  // namespace
}  // namespace dorvatak
