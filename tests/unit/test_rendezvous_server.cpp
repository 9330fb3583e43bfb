// Both sides of the rendezvous against each other on real sockets in a private temporary
// directory: what a second copy hears, and slow or silent clients beside a real one.
#include "platform/posix/rendezvous_server.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/rendezvous_client.hpp"
#include "single_instance/hand_over_message.hpp"

namespace dorvatak::posix {
namespace {

using namespace std::chrono_literals;
using desktop::HandOverOutcome;

// What the listener heard, and the answers it was given, for the test's thread to use.
class Heard {
public:
    void add(std::string message, std::function<void()> acted_on) {
        const std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        answers_.push_back(std::move(acted_on));
        changed_.notify_all();
    }
    // Waits for the `n`th message (from 1) and gives its answer.
    std::function<void()> answer(std::size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return answers_.size() >= n; });
        return answers_.size() >= n ? answers_[n - 1] : std::function<void()>{};
    }
    std::vector<std::string> messages() {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> messages_;
    std::vector<std::function<void()>> answers_;
};

class Rendezvous : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dorvatak-rendezvous-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        socket_ = directory_ + "/si.sock";
    }
    void TearDown() override {
        server_.stop();
        for (int fd : raw_) close(fd);
        std::filesystem::remove_all(directory_);
    }

    // A running copy that acts on every launch at once, on a thread of its own as the
    // event loop would.
    void listen_acting_at_once() {
        ASSERT_TRUE(server_.listen(socket_, [this](std::string message, std::function<void()> acted_on) {
            heard_.add(std::move(message), {});
            acted_on();
        }));
    }
    // A running copy that keeps each answer for the test to give, or drop.
    void listen_keeping_answers() {
        ASSERT_TRUE(server_.listen(socket_, [this](std::string message, std::function<void()> acted_on) {
            heard_.add(std::move(message), std::move(acted_on));
        }));
    }

    // A client of its own making, connected and left to the test.
    int connect_raw() {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        raw_.push_back(fd);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        return fd;
    }

    // What the server says to a raw client within `wait`: its bytes up to the end, or
    // "(open)" while it still holds the connection open without a word.
    static std::string reply_within(int fd, std::chrono::milliseconds wait) {
        std::string reply;
        pollfd polled{fd, POLLIN, 0};
        while (poll(&polled, 1, static_cast<int>(wait.count())) == 1) {
            char byte = 0;
            const ssize_t got = recv(fd, &byte, 1, 0);
            if (got <= 0) return reply;
            reply.push_back(byte);
        }
        return reply + "(open)";
    }

    std::string directory_;
    std::string socket_;
    Heard heard_;
    RendezvousServer server_;
    std::vector<int> raw_;
};

std::string message_of(const std::string& argument) {
    return single_instance::encode_hand_over("/home/u", {"dorvatak", argument});
}

TEST_F(Rendezvous, ALaunchIsDeliveredOnceTheRunningCopyHasActedOnIt) {
    listen_keeping_answers();
    // Larger than a socket buffer, as a long command line is.
    const std::string message = message_of(std::string(900 * 1024, 'a'));
    std::thread running_copy([&] {
        auto acted_on = heard_.answer(1);
        std::this_thread::sleep_for(100ms);
        acted_on();
    });
    EXPECT_EQ(hand_over(socket_, message), HandOverOutcome::delivered);
    running_copy.join();
    EXPECT_EQ(heard_.messages(), std::vector<std::string>{message});
}

// The running copy took the message but its loop did not get to it: the second copy does
// not pass it off as delivered. It does not start a copy of its own either (that is the
// caller's "unanswered"), and the late answer harms nobody.
TEST_F(Rendezvous, ALaunchNotActedOnWithinASecondIsNotDelivered) {
    listen_keeping_answers();
    EXPECT_EQ(hand_over(socket_, message_of("late")), HandOverOutcome::unanswered);
    heard_.answer(1)();
    EXPECT_EQ(heard_.messages().size(), 1u);
}

TEST_F(Rendezvous, ALaunchTheRunningCopyWillNotActOnIsRefusedAtOnce) {
    // Dropped by the listener (a message that does not read): the client hears so.
    ASSERT_TRUE(server_.listen(socket_, [](std::string, std::function<void()>) {}));
    EXPECT_EQ(hand_over(socket_, message_of("dropped")), HandOverOutcome::unreachable);
}

TEST_F(Rendezvous, StoppingAnswersEveryLaunchStillWaitingForTheLoop) {
    listen_keeping_answers();
    std::thread exit([&] {
        heard_.answer(1);
        server_.stop();
    });
    EXPECT_EQ(hand_over(socket_, message_of("at exit")), HandOverOutcome::unreachable);
    exit.join();
    EXPECT_FALSE(std::filesystem::exists(socket_));
}

// The second copies of earlier versions send their message and close without reading; the
// running copy still acts on it.
TEST_F(Rendezvous, AClientThatClosesAtOnceIsStillHeard) {
    listen_acting_at_once();
    const int fd = connect_raw();
    const std::string message = message_of("old client");
    ASSERT_EQ(send(fd, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
    close(fd);
    raw_.pop_back();
    heard_.answer(1);
    EXPECT_EQ(heard_.messages(), std::vector<std::string>{message});
}

// Sixteen clients that each send a byte every 1.5 s, and some that send nothing at all:
// a real second launch beside them is acted on and hears so within its second, and each
// slow client is let go when its time for a whole message is over.
TEST_F(Rendezvous, SlowClientsHoldUpNobody) {
    listen_acting_at_once();
    std::vector<int> slow;
    for (int i = 0; i < 16; ++i) slow.push_back(connect_raw());
    for (int i = 0; i < 4; ++i) connect_raw();
    std::atomic<bool> sending{true};
    std::thread trickle([&] {
        while (sending) {
            for (int fd : slow) send(fd, "x", 1, MSG_NOSIGNAL);
            for (int i = 0; i < 15 && sending; ++i) std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(hand_over(socket_, message_of("real")), HandOverOutcome::delivered);
    EXPECT_EQ(heard_.messages(), std::vector<std::string>{message_of("real")});
    // Let go in time, with the answer that nothing was done.
    const std::string refused(1, desktop::hand_over_not_acted_on);
    EXPECT_EQ(reply_within(slow.front(), RendezvousServer::message_deadline + 2s), refused);
    sending = false;
    trickle.join();
    EXPECT_EQ(heard_.messages().size(), 1u);
}

TEST_F(Rendezvous, ClientsBeyondTheLimitPushOutTheOldest) {
    listen_acting_at_once();
    std::vector<int> waiting;
    for (std::size_t i = 0; i < RendezvousServer::max_clients; ++i) waiting.push_back(connect_raw());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(hand_over(socket_, message_of("one more")), HandOverOutcome::delivered);
    const std::string refused(1, desktop::hand_over_not_acted_on);
    EXPECT_EQ(reply_within(waiting.front(), 500ms), refused);
    EXPECT_EQ(reply_within(waiting.back(), 100ms), "(open)");
}

TEST_F(Rendezvous, AMessageLargerThanAnyHandOverIsRefused) {
    listen_acting_at_once();
    const std::string huge(single_instance::max_message_bytes + 4096, 'a');
    EXPECT_EQ(hand_over(socket_, huge), HandOverOutcome::unreachable);
    EXPECT_TRUE(heard_.messages().empty());
}

TEST_F(Rendezvous, NeverListensThroughALink) {
    listen_acting_at_once();
    // A link at the path is never followed or replaced.
    const std::string link = directory_ + "/link.sock";
    std::filesystem::create_symlink(socket_, link);
    RendezvousServer other;
    EXPECT_FALSE(other.listen(link, [](std::string, std::function<void()>) {}));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
}  // namespace dorvatak::posix
