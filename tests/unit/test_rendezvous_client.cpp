// The second copy's side of the rendezvous against real sockets and files in a private
// temporary directory. Peers of another user are the end-to-end tests' (they need two users).
#include "platform/posix/rendezvous_client.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace dorvatak::posix {
namespace {

using desktop::HandOverOutcome;

class RendezvousClient : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dorvatak-rendezvous-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        for (int fd : sockets_) close(fd);
        std::filesystem::remove_all(directory_);
    }

    std::string path(const std::string& name) const { return directory_ + "/" + name; }

    // A socket bound at `where`; listening unless `listening` is false, which leaves the
    // file a copy that did not exit cleanly would leave.
    int bind_at(const std::string& where, bool listening) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockets_.push_back(fd);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, where.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (listening) EXPECT_EQ(listen(fd, 4), 0);
        return fd;
    }

    std::string directory_;
    std::vector<int> sockets_;
};

std::string read_one_connection(int listener) {
    const int connection = accept(listener, nullptr, nullptr);
    std::string received;
    char buffer[65536];
    for (ssize_t got; (got = read(connection, buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(got));
    }
    close(connection);
    return received;
}

TEST_F(RendezvousClient, ARunningCopyGetsTheWholeMessage) {
    const int listener = bind_at(path("si.sock"), true);
    // Larger than a socket buffer, with zero bytes in it, as a hand-over has.
    std::string message("/home/u\0\0dorvatak\0dorvatak://localhost/x", 41);
    message.append(900 * 1024, 'a');
    auto received = std::async(std::launch::async, read_one_connection, listener);
    EXPECT_EQ(hand_over(path("si.sock"), message), HandOverOutcome::delivered);
    EXPECT_EQ(received.get(), message);
}

TEST_F(RendezvousClient, WhatIsAtThePathDecidesWhetherToStartOrNotToListen) {
    const std::string elsewhere = path("elsewhere.sock");
    bind_at(elsewhere, true);
    bind_at(path("stale.sock"), false);
    std::ofstream(path("plain-file")) << "x";
    std::filesystem::create_directory(path("a-directory"));
    std::filesystem::create_symlink(elsewhere, path("link-to-a-listener"));
    const struct {
        std::string at;
        HandOverOutcome outcome;
    } cases[] = {
        // Nothing there, or a socket file nobody listens on: start and listen there.
        {path("missing.sock"), HandOverOutcome::nobody_listening},
        {path("stale.sock"), HandOverOutcome::nobody_listening},
        {path("plain-file"), HandOverOutcome::nobody_listening},
        // Never follow a link or talk into a directory: start without listening.
        {path("link-to-a-listener"), HandOverOutcome::unreachable},
        {path("a-directory"), HandOverOutcome::unreachable},
        {path("missing-directory/si.sock"), HandOverOutcome::nobody_listening},
        {path("plain-file/si.sock"), HandOverOutcome::unreachable},
    };
    for (const auto& c : cases) EXPECT_EQ(hand_over(c.at, "m"), c.outcome) << c.at;
}

TEST_F(RendezvousClient, AnOverlongPathToASocketIsNotReached) {
    // The file exists (made through a shorter relative path), but no socket address can name
    // its full path.
    std::string nested = directory_;
    while (nested.size() < sizeof(sockaddr_un::sun_path) + 8) {
        nested += "/nnnnnnnnnnnnnnnnnnnn";
        std::filesystem::create_directory(nested);
    }
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(nested);
    bind_at("si.sock", true);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(hand_over(nested + "/si.sock", "m"), HandOverOutcome::unreachable);
}

TEST_F(RendezvousClient, ThePrivateDirectoryIsOnlyEverTheUsersOwn) {
    EXPECT_TRUE(make_private_directory(path("new")));
    EXPECT_EQ(std::filesystem::status(path("new")).permissions(), std::filesystem::perms::owner_all);
    // An existing one that others may enter is closed again.
    std::filesystem::create_directory(path("open"));
    chmod(path("open").c_str(), 0755);
    EXPECT_TRUE(make_private_directory(path("open")));
    EXPECT_EQ(std::filesystem::status(path("open")).permissions(), std::filesystem::perms::owner_all);
    // A link to a directory, a file, or a place whose parent is missing: refused.
    std::filesystem::create_directory_symlink(path("open"), path("link"));
    std::ofstream(path("file")) << "x";
    EXPECT_FALSE(make_private_directory(path("link")));
    EXPECT_FALSE(make_private_directory(path("file")));
    EXPECT_FALSE(make_private_directory(path("missing/new")));
}

}  // namespace
}  // namespace dorvatak::posix
