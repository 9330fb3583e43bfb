// The shell's own files replaced as a whole, on a real filesystem in a private temporary
// directory: what a write leaves, and what a write killed at a random moment leaves.
#include "platform/posix/whole_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace dorvatak::posix {
namespace {

namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dorvatak-whole-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { fs::remove_all(directory_); }

    std::set<std::string> entries(const std::string& where) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
        return names;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    std::string directory_;
};

TEST_F(WholeFile, ReplacesTheFileAndLeavesNothingBesideIt) {
    const std::string config = directory_ + "/config/com.dorvatak.app";
    const std::string path = config + "/.window-state.json";
    ASSERT_TRUE(write_whole_file(path, "{\"first\": 1}\n"));
    ASSERT_TRUE(write_whole_file(path, "{\"second\": 2}\n"));
    EXPECT_EQ(contents(path), "{\"second\": 2}\n");
    EXPECT_EQ(entries(config), std::set<std::string>{".window-state.json"});
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    ASSERT_EQ(stat(config.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    // An empty file is a file too.
    ASSERT_TRUE(write_whole_file(path, ""));
    EXPECT_EQ(contents(path), "");
}

TEST_F(WholeFile, FailsWhereNoDirectoryCanBeMade) {
    put(directory_ + "/plain", "not a directory");
    EXPECT_FALSE(write_whole_file(directory_ + "/plain/.window-state.json", "{}"));
    EXPECT_EQ(entries(directory_), std::set<std::string>{"plain"});
}

// A child writes one of two large versions over and over and is killed at a random moment,
// again and again. Each time the file is one whole version, and once the unfinished writes
// are removed (as the next start does) nothing else is left in the directory.
TEST_F(WholeFile, AKilledWriteLeavesOneWholeVersionAndNoTemporaryFile) {
    const std::string path = directory_ + "/preferences.json";
    const std::string first(4 * 1024 * 1024, 'a');
    const std::string second(3 * 1024 * 1024, 'b');
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay_us(0, 40000);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) write_whole_file(path, i % 2 ? second : first);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        if (fs::exists(path)) {
            const std::string now = contents(path);
            EXPECT_TRUE(now == first || now == second) << "a mix of " << now.size() << " bytes";
        }
        remove_unfinished_writes(path);
        const auto left = entries(directory_);
        EXPECT_TRUE(left.empty() || left == std::set<std::string>{"preferences.json"}) << left.size() << " entries";
    }
}

TEST_F(WholeFile, RemovesOnlyTheTemporaryNamesOfThatFile) {
    const std::string path = directory_ + "/.window-state.json";
    put(path, "{}");
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {".window-state.json.a1B2c3", true},                                         // the name a killed write leaves
        {".window-state.json.ZZZZZZ", true},   {".window-state.json.a1B2c", false},  // not six letters or digits
        {".window-state.json.a1B2c3d", false}, {".window-state.json.a1-2c3", false},
        {".window-state.json~", false},        {"preferences.json.a1B2c3", false},  // another file's
        {"x.window-state.json.a1B2c3", false},
    };
    for (const auto& c : cases) put(directory_ + "/" + c.name, "left");
    // A link or a directory under such a name is nothing a write of ours made.
    fs::create_symlink(path, directory_ + "/.window-state.json.Link01");
    fs::create_directory(directory_ + "/.window-state.json.Dir001");

    remove_unfinished_writes(path);

    const auto left = entries(directory_);
    for (const auto& c : cases) EXPECT_EQ(left.count(c.name), c.removed ? 0U : 1U) << c.name;
    EXPECT_EQ(left.count(".window-state.json"), 1U);
    EXPECT_EQ(left.count(".window-state.json.Link01"), 1U);
    EXPECT_EQ(left.count(".window-state.json.Dir001"), 1U);
    EXPECT_EQ(contents(path), "{}");
    // A directory that does not exist yet has nothing to remove.
    remove_unfinished_writes(directory_ + "/absent/.window-state.json");
}

}  // namespace
}  // namespace dorvatak::posix
