// The start-up marks the bench reads: one line a mark, in the file the environment names, and
// nothing at all without it.
#include "platform/posix/startup_marks.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dorvatak::posix {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StartupMarks, EachMarkIsOneLineOfTheMonotonicClockTheProcessAndTheMoment) {
    char pattern[] = "/tmp/dorvatak-marks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path directory = pattern;
    const fs::path file = directory / "marks";

    unsetenv("DORVATAK_STARTUP_MARKS");
    mark_startup("ui", "main");
    EXPECT_FALSE(fs::exists(file));

    setenv("DORVATAK_STARTUP_MARKS", file.c_str(), 1);
    mark_startup("ui", "main");
    mark_startup("web", "extension-loaded");
    unsetenv("DORVATAK_STARTUP_MARKS");

    std::istringstream lines(contents(file));
    long long first = 0;
    long long second = 0;
    int pid = 0;
    std::string role;
    std::string moment;
    ASSERT_TRUE(lines >> first >> pid >> role >> moment);
    EXPECT_EQ(pid, getpid());
    EXPECT_EQ(role + " " + moment, "ui main");
    ASSERT_TRUE(lines >> second >> pid >> role >> moment);
    EXPECT_EQ(role + " " + moment, "web extension-loaded");
    EXPECT_LE(first, second);
    EXPECT_FALSE(lines >> first);

    // A file that cannot be written is passed over.
    setenv("DORVATAK_STARTUP_MARKS", (directory / "missing" / "marks").c_str(), 1);
    mark_startup("ui", "main");
    unsetenv("DORVATAK_STARTUP_MARKS");
    fs::remove_all(directory);
}

}  // namespace
}  // namespace dorvatak::posix
