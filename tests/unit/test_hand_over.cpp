/*
 * Checks how a second launch reaches the copy already running: where the socket lies, how the
 * working directory, arguments and launch token are packed into one message, and how that message
 * is read back and judged as a show or quit request. Encoding and decoding are tested together and
 * also against literal bytes, because the two ends may be different copies of the program. UTF-8
 * validation and the retry delays for failed page loads are covered here as well.
 */
#include "single_instance/hand_over_message.hpp"

#include <gtest/gtest.h>

#include "offline/offline_retry.hpp"
#include "single_instance/rendezvous_location.hpp"
#include "startup/command_line.hpp"
#include "text/utf8.hpp"

namespace dorvatak::single_instance {
namespace {

using namespace std::string_literals;

// Dots and hyphens both become underscores, so a-b.c gives a_b_c. Distinct identifiers can
// therefore share a path: a-b.c and a.b.c would meet at the same socket.
TEST(HandOver, SocketPathFromTheBundleIdentifier) {
    EXPECT_EQ(shared_rendezvous_path("com.dorvatak.app"), "/tmp/com_dorvatak_app_si.sock");
    EXPECT_EQ(shared_rendezvous_path("a-b.c"), "/tmp/a_b_c_si.sock");
}

TEST(HandOver, TheSharedPathOnlyWhenThePrivateDirectoryCannotBeMade) {
    std::vector<std::string> asked;
    // Both callbacks record the path they are asked to make, so the test can check which
    // directories were requested as well as which path came back.
    const auto refuse = [&asked](const std::string& path) {
        asked.push_back(path);
        return false;
    };
    const auto accept = [&asked](const std::string& path) {
        asked.push_back(path);
        return true;
    };
    EXPECT_EQ(rendezvous_socket_path("/run/user/7", "com.dorvatak.app", accept),
              "/run/user/7/com.dorvatak.app/si.sock");
    EXPECT_EQ(rendezvous_socket_path("/run/user/7", "com.dorvatak.app", refuse), "/tmp/com_dorvatak_app_si.sock");
    // Without a runtime directory nothing is made anywhere.
    EXPECT_EQ(rendezvous_socket_path(std::nullopt, "com.dorvatak.app", accept), "/tmp/com_dorvatak_app_si.sock");
    // Two entries for three calls: the call without a runtime directory asked for none. The
    // callback receives the directory, without the socket's file name.
    EXPECT_EQ(asked, (std::vector<std::string>{"/run/user/7/com.dorvatak.app", "/run/user/7/com.dorvatak.app"}));
}

TEST(HandOver, PrivateRendezvousInTheRuntimeDirectory) {
    const struct {
        std::optional<std::string> runtime;
        std::optional<std::string> directory;
    } cases[] = {
        {"/run/user/1000", "/run/user/1000/com.dorvatak.app"},
        {"/run/user/1000/", "/run/user/1000/com.dorvatak.app"},
        {"/run/user/1000//", "/run/user/1000/com.dorvatak.app"},
        {"/", "/com.dorvatak.app"},
        // No runtime directory, or one that the XDG rules say to ignore: the /tmp path.
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"run/user/1000", std::nullopt},
        {"~/runtime", std::nullopt},
    };
    // Trailing slashes collapse to one separator, and the root directory still gives
    // /com.dorvatak.app without a doubled slash. A relative path is refused, as it would depend on
    // where each copy was started.
    for (const auto& c : cases) {
        const auto place = private_rendezvous(c.runtime, "com.dorvatak.app");
        ASSERT_EQ(place.has_value(), c.directory.has_value()) << c.runtime.value_or("(none)");
        if (!place) continue;
        EXPECT_EQ(place->directory, *c.directory);
        EXPECT_EQ(place->socket_path, *c.directory + "/si.sock");
    }
}

TEST(HandOver, LaunchTokenTravelsAsTheLastArgumentAndIsTakenOff) {
    const std::vector<std::string> args{"/usr/bin/dorvatak", "https://example.com/x"};
    const std::string message = encode_hand_over("/home/user", args, "kwin-123_TIME456");
    // The layout is the working directory, two zero bytes, then the arguments joined by single
    // zero bytes, with the token last behind a 0x01 byte. The s suffix on the literal matters:
    // without it the expected text would end at the first zero byte.
    EXPECT_EQ(message, "/home/user\0\0/usr/bin/dorvatak\0https://example.com/x\0\x01launch-token=kwin-123_TIME456"s);
    const auto decoded = decode_hand_over(message);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->arguments, args);
    EXPECT_EQ(decoded->launch_token, "kwin-123_TIME456");
    EXPECT_EQ(decoded->working_directory, "/home/user");

    // No token, no extra argument: the message is the one an older copy sends.
    EXPECT_EQ(encode_hand_over("/", args), encode_hand_over("/", args, ""));
    // A token with a zero byte cannot be framed, and none without a program path.
    EXPECT_EQ(encode_hand_over("/", args, "a\0b"s), encode_hand_over("/", args));
    // Decoding accepts a token only behind a program path, so with an empty list the token would
    // come back as an argument. It is dropped instead.
    EXPECT_EQ(encode_hand_over("/", {}, "id"), "/\0\0"s);

    // A last argument of the user's that looks like a token reaches the running copy as it
    // was given, with or without a token of the launch's own.
    // So does a lone empty argument, which without a token reads like no arguments at all.
    const std::vector<std::vector<std::string>> odd_lists{
        {"p", "\x01launch-token=typed"}, {"\x01launch-token=typed"}, {""}, {"", ""}};
    // A plain join is not enough for these lists. Without a token, p followed by the typed token
    // text would lose its last argument on decoding, and a single empty argument would leave
    // nothing after the separator. The encoder has to mark such messages so that the list comes
    // back unchanged.
    for (const auto& odd : odd_lists) {
        for (const std::string token : {"", "id"}) {
            const auto odd_decoded = decode_hand_over(encode_hand_over("/", odd, token));
            ASSERT_TRUE(odd_decoded);
            EXPECT_EQ(odd_decoded->arguments, odd) << ::testing::PrintToString(odd);
            EXPECT_EQ(odd_decoded->launch_token, token) << ::testing::PrintToString(odd);
        }
    }
}

// An argument counts as the token when it is last, is not the first, and begins with the 0x01
// byte. An empty token is still taken off, so p followed by a bare prefix decodes to p alone.
TEST(HandOver, OnlyATrailingTokenAfterTheProgramPathIsTakenOff) {
    const struct {
        std::string message;
        std::vector<std::string> args;
        std::string token;
    } cases[] = {
        {"/\0\0p\0\x01launch-token=id"s, {"p"}, "id"},
        {"/\0\0p\0\x01launch-token="s, {"p"}, ""},
        {"/\0\0p\0--quit\0\x01launch-token=id"s, {"p", "--quit"}, "id"},
        // Anywhere else it is an argument like any other.
        {"/\0\0p\0\x01launch-token=id\0x"s, {"p", "\x01launch-token=id", "x"}, ""},
        {"/\0\0\x01launch-token=id"s, {"\x01launch-token=id"}, ""},
        {"/\0\0p\0launch-token=id"s, {"p", "launch-token=id"}, ""},
        {"/\0\0p\0x\x01launch-token=id"s, {"p", "x\x01launch-token=id"}, ""},
    };
    for (const auto& c : cases) {
        const auto decoded = decode_hand_over(c.message);
        ASSERT_TRUE(decoded) << c.message;
        EXPECT_EQ(decoded->arguments, c.args) << c.message;
        EXPECT_EQ(decoded->launch_token, c.token) << c.message;
    }
}

// The match is exact and case-sensitive, and looks at index 1 alone. A list holding just --quit
// therefore means show, because index 0 is taken as the program path.
TEST(HandOver, QuitIsTheArgumentRightAfterTheProgramPath) {
    const struct {
        std::vector<std::string> args;
        LaunchRequest request;
    } cases[] = {
        {{"/usr/bin/dorvatak", "--quit"}, LaunchRequest::quit},
        {{"/usr/bin/dorvatak", "--quit", "extra"}, LaunchRequest::quit},
        {{"/usr/bin/dorvatak"}, LaunchRequest::show},
        {{}, LaunchRequest::show},
        {{"--quit"}, LaunchRequest::show},
        {{"/usr/bin/dorvatak", "https://x/", "--quit"}, LaunchRequest::show},
        {{"/usr/bin/dorvatak", "--QUIT"}, LaunchRequest::show},
        {{"/usr/bin/dorvatak", "--quit=1"}, LaunchRequest::show},
    };
    for (const auto& c : cases) EXPECT_EQ(launch_request(c.args), c.request) << ::testing::PrintToString(c.args);
}

TEST(HandOver, EncodesAndDecodes) {
    const std::vector<std::string> args{"/usr/bin/dorvatak", "--flag", "", "ü.txt"};
    const std::string message = encode_hand_over("/home/user", args);
    // The empty third argument produces two zero bytes in a row after --flag. The decoder must
    // therefore split at the first such pair and treat later ones as empty arguments.
    EXPECT_EQ(message, "/home/user\0\0/usr/bin/dorvatak\0--flag\0\0ü.txt"s);
    const auto decoded = decode_hand_over(message);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->working_directory, "/home/user");
    EXPECT_EQ(decoded->arguments, args);
}

// The directory is dropped whole rather than repaired, since a repaired path would name a
// different place. The arguments still travel, and the message then starts with its separator.
TEST(HandOver, WorkingDirectoryThatIsNotUtf8IsSentEmpty) {
    EXPECT_EQ(encode_hand_over("/tmp/\xff", {"p"}), "\0\0p"s);
    EXPECT_EQ(encode_hand_over("", {"p"}), "\0\0p"s);
}

TEST(HandOver, DecodesOddMessagesWithoutFailing) {
    // A message is invalid when it has no pair of zero bytes. Nothing after the pair means no
    // arguments, while one further zero byte separates two empty ones. Bytes that are not UTF-8
    // become U+FFFD on this side, in the directory as well as in the arguments.
    const struct {
        std::string message;
        bool valid;
        std::string cwd;
        std::vector<std::string> args;
    } cases[] = {
        {"", false, "", {}},
        {"no separator", false, "", {}},
        {"single\0zero"s, false, "", {}},
        {"\0\0"s, true, "", {}},
        {"/cwd\0\0"s, true, "/cwd", {}},
        {"/cwd\0\0a\0\0b"s, true, "/cwd", {"a", "", "b"}},
        {"\0\0\0"s, true, "", {"", ""}},
        {"/c\xff\0\0\xfe"s, true, "/c\xEF\xBF\xBD", {"\xEF\xBF\xBD"}},
    };
    for (const auto& c : cases) {
        const auto decoded = decode_hand_over(c.message);
        ASSERT_EQ(decoded.has_value(), c.valid) << c.message;
        if (!decoded) continue;
        EXPECT_EQ(decoded->working_directory, c.cwd);
        EXPECT_EQ(decoded->arguments, c.args);
    }
}

TEST(Utf8, Validation) {
    for (const char* good : {"", "ascii", "ü", "€", "𝄞", "\xEF\xBF\xBD"})
        EXPECT_TRUE(text::is_valid_utf8(good)) << good;
    // These break UTF-8 in different ways: a lone continuation byte, an overlong form, sequences
    // cut short, a surrogate, a value above U+10FFFF and bytes that never occur. Repairing any of
    // them must give valid text.
    for (const char* bad :
         {"\x80", "\xC0\x80", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF"}) {
        EXPECT_FALSE(text::is_valid_utf8(bad)) << bad;
        EXPECT_TRUE(text::is_valid_utf8(text::to_valid_utf8(bad)));
    }
}

TEST(OfflineRetry, BacksOffAndResets) {
    using offline::LoadFailure;
    offline::OfflineRetry retry;
    const auto first = retry.load_failed("https://app/x", LoadFailure::network);
    EXPECT_TRUE(first.show_placeholder);
    EXPECT_EQ(first.retry_after, offline::OfflineRetry::first_delay);
    EXPECT_EQ(retry.pending_url(), "https://app/x");
    std::chrono::milliseconds last{0};
    // Ten more failures are enough to reach the ceiling, and a TLS failure lengthens the delay
    // like a network one. Reading through the optional relies on a retry being offered each time.
    for (int i = 0; i < 10; ++i) last = *retry.load_failed("https://app/x", LoadFailure::tls).retry_after;
    EXPECT_EQ(last, offline::OfflineRetry::max_delay);
    // True means an address is waiting to be loaded again. The call also resets the delay, so the
    // next failure starts from first_delay.
    EXPECT_TRUE(retry.network_available());
    EXPECT_EQ(retry.load_failed("https://app/x", LoadFailure::network).retry_after, offline::OfflineRetry::first_delay);
    // A committed page clears the pending address, so the network coming back has nothing left to
    // retry.
    retry.remote_page_committed();
    EXPECT_FALSE(retry.pending_url());
    EXPECT_FALSE(retry.network_available());
    // A stopped or replaced load is not a failure.
    EXPECT_FALSE(retry.load_failed("https://app/y", LoadFailure::cancelled).show_placeholder);
    EXPECT_FALSE(retry.pending_url());
}

}  // namespace
}  // namespace dorvatak::single_instance
