// `--version`: answered by the copy it was given to, from the versions the backend reads off
// the loaded libraries, before the rendezvous and with no display or window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/app_config.hpp"
#include "operations_fixture.hpp"
#include "startup/command_line.hpp"
#include "startup/shell.hpp"
#include "startup/version_report.hpp"

namespace dorvatak {
namespace {

// Records every step of a start-up that a version request must not reach.
class VersionBackend final : public fakes::FakeBackend {
public:
    std::vector<std::string> arguments;
    std::vector<std::string> steps;

    std::vector<std::string> command_line() override { return arguments; }
    desktop::HandOverOutcome hand_over(const std::string&, std::string_view) override {
        steps.emplace_back("hand over");
        return desktop::HandOverOutcome::nobody_listening;
    }
    bool listen(const std::string&, desktop::HandOverListener) override {
        steps.emplace_back("listen");
        return true;
    }
    Result<Unit> open_display() override {
        steps.emplace_back("display");
        return Unit{};
    }
    desktop::EngineVersions engine_versions() override { return {.engine = "2.48.7", .toolkit = "3.24.49"}; }
};

TEST(Version, IsTheArgumentRightAfterTheProgramPath) {
    const struct {
        std::vector<std::string> args;
        LaunchRequest request;
    } cases[] = {
        {{"/usr/bin/dorvatak", "--version"}, LaunchRequest::version},
        {{"/usr/bin/dorvatak", "--version", "dorvatak://open/inbox"}, LaunchRequest::version},
        {{"--version"}, LaunchRequest::show},
        {{"/usr/bin/dorvatak", "dorvatak://open/inbox", "--version"}, LaunchRequest::show},
        {{"/usr/bin/dorvatak", "--Version"}, LaunchRequest::show},
        {{"/usr/bin/dorvatak", "--version=1"}, LaunchRequest::show},
        {{"/usr/bin/dorvatak", "-v"}, LaunchRequest::show},
    };
    for (const auto& c : cases) EXPECT_EQ(launch_request(c.args), c.request) << ::testing::PrintToString(c.args);
}

TEST(Version, ReportNamesTheShellTheEngineAndTheToolkit) {
    EXPECT_EQ(version_report("0.3.7", {.engine = "2.50.6", .toolkit = "3.24.38"}),
              "DorvaTak masaüstü 0.3.7\nWeb motoru: WebKitGTK 2.50.6\nArayüz: GTK 3.24.38\n");
}

TEST(Version, IsAnsweredBeforeTheRendezvousWithoutADisplayOrAWindow) {
    VersionBackend backend;
    backend.arguments = {"/usr/bin/dorvatak", "--version"};
    testing::internal::CaptureStdout();
    const int status = run_shell(backend);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, version_report(config::PackageInfo{}.version, backend.engine_versions()));
    EXPECT_EQ(backend.steps, std::vector<std::string>{});
    EXPECT_EQ(backend.life, std::vector<std::string>{});
}

}  // namespace
}  // namespace dorvatak
