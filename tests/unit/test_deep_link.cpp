/*
 * Checks how a deep link is turned into an address inside the application and how that address
 * then reaches the main window. deep_link_address either yields an address under the application's
 * origin or a Turkish reason for refusing. read_launch_arguments applies that to a command line
 * and keeps one address plus a line for each argument it passed over. deliver_deep_link is run
 * against a fake application that records the events sent to the page and the navigations, so the
 * tests can see which of the two ways was taken.
 */
#include "navigation/deep_link.hpp"

#include <gtest/gtest.h>

#include "fake_desktop.hpp"
#include "navigation/deep_link_delivery.hpp"

namespace dorvatak::navigation {
namespace {

const AppScope scope("https://app.example.com", "dorvatak://localhost");

TEST(DeepLink, MapsIntoTheApplication) {
    const struct {
        std::string argument;
        std::string address;
    } cases[] = {
        {"dorvatak://open/", "https://app.example.com/"},
        {"dorvatak://open", "https://app.example.com/"},
        {"dorvatak://open/inbox/42", "https://app.example.com/inbox/42"},
        {"dorvatak://open/search?q=a%20b&x=1#top", "https://app.example.com/search?q=a%20b&x=1#top"},
        {"dorvatak://open?tab=2", "https://app.example.com/?tab=2"},
        {"dorvatak://open/users/@me", "https://app.example.com/users/@me"},
        {"dorvatak://open/ğ ü", "https://app.example.com/%C4%9F%20%C3%BC"},
        {"https://app.example.com/a/b?c#d", "https://app.example.com/a/b?c#d"},
        {"https://APP.EXAMPLE.COM:443/x", "https://app.example.com/x"},
    };
    // The assertion ends the test at the first refused link, because value() is only meaningful on
    // success.
    for (const auto& c : cases) {
        const auto address = deep_link_address(scope, c.argument);
        ASSERT_TRUE(address) << c.argument << ": " << address.error();
        EXPECT_EQ(address.value(), c.address) << c.argument;
    }
}

TEST(DeepLink, RefusesWhatLeavesTheApplicationOrIsMalformed) {
    // The prefix alone is 16 bytes, so this link exceeds the limit by exactly that much.
    const std::string too_long = "dorvatak://open/" + std::string(max_deep_link_bytes, 'a');
    // Not an address at all, yet the expected reason is the size: length has to be judged before
    // form.
    const std::string megabyte(1024 * 1024, 'x');
    const struct {
        std::string argument;
        std::string reason_part;
    } cases[] = {
        {"dorvatak://open/../etc/passwd", ".."},
        {"dorvatak://open/a/%2e%2E/b", ".."},
        {"dorvatak://open/a/./b", ".."},
        {"https://app.example.com/a/../../b", ".."},
        {"dorvatak://evil.test/x", "open/"},
        {"dorvatak://user@open/x", "kullanıcı"},
        {"dorvatak://user:pw@open/x", "kullanıcı"},
        {"dorvatak://open:8080/x", "bağlantı noktası"},
        {"https://user@app.example.com/", "kullanıcı"},
        {"https://app.example.com@evil.test/", "kullanıcı"},
        {"https://evil.test/", "sitesinde değil"},
        {"https://app.example.com:8443/", "sitesinde değil"},
        {"http://app.example.com/", "bağlantısı değil"},
        {"file:///etc/passwd", "bağlantısı değil"},
        {"javascript:alert(1)", "bağlantısı değil"},
        {"dorvatak:open/x", "open/"},
        {"dorvatak://open/%zz", "yüzde"},
        {"dorvatak://open/%4", "yüzde"},
        {"dorvatak://open/x%", "yüzde"},
        {"--new-window", "bir adres değil"},
        {"", "bir adres değil"},
        {too_long, "8 KiB"},
        {megabyte, "8 KiB"},
    };
    // The messages cut the argument to 80 characters, so a failing megabyte case does not flood
    // the test output.
    for (const auto& c : cases) {
        const auto address = deep_link_address(scope, c.argument);
        ASSERT_FALSE(address) << c.argument.substr(0, 80) << " gave " << address.value();
        // Only a telling fragment of the reason is compared, which leaves the rest of the sentence
        // free to change.
        EXPECT_NE(address.error().find(c.reason_part), std::string::npos)
            << c.argument.substr(0, 80) << ": " << address.error();
    }
}

// Of five arguments one is taken, so four lines remain: for the unknown option, the second link,
// the text with control characters and the megabyte of text.
TEST(DeepLink, CommandLineTakesTheFirstLinkAndNamesTheRest) {
    const auto request =
        read_launch_arguments(scope, {"--unknown", "dorvatak://open/a", "dorvatak://open/b",
                                      std::string("bad\nline\x1b[31m"), std::string(1024 * 1024, 'y')});
    ASSERT_TRUE(request.address);
    EXPECT_EQ(*request.address, "https://app.example.com/a");
    ASSERT_EQ(request.ignored.size(), 4u);
    // Each line has to stay a single short one whatever the argument held: no line break, no
    // escape character that a terminal would obey, and no megabyte of text.
    for (const auto& line : request.ignored) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        EXPECT_LT(line.size(), 400u);
    }
    // Arguments are named by their place, never by their text, which may be private.
    EXPECT_EQ(request.ignored[0].find("--unknown"), std::string::npos);
    // Places count from 1 over the whole command line. The second link is argument 3, and its line
    // also says that only the first link is opened.
    EXPECT_NE(request.ignored[0].find(" 1. "), std::string::npos) << request.ignored[0];
    EXPECT_NE(request.ignored[1].find(" 3. "), std::string::npos) << request.ignored[1];
    EXPECT_NE(request.ignored[1].find("yalnız ilk"), std::string::npos);

    // An empty command line is an ordinary start: no address and nothing to report.
    EXPECT_FALSE(read_launch_arguments(scope, {}).address);
    EXPECT_TRUE(read_launch_arguments(scope, {}).ignored.empty());
}

// The last parameter says whether the page listens. If it does, the link goes out as an event and
// nothing is loaded anew; if not, the window navigates to the address.
TEST(DeepLink, DeliveredThroughThePageWhenItListens) {
    fakes::FakeApplication app;
    app.add_window("main");
    deliver_deep_link(app, "https://app.example.com/x#y", true);
    ASSERT_EQ(app.emitted.size(), 1u);
    EXPECT_EQ(app.emitted[0].target, "main");
    EXPECT_EQ(app.emitted[0].event, "dt-open-url");
    EXPECT_EQ(app.emitted[0].payload, (Json{{"url", "https://app.example.com/x#y"}}));
    EXPECT_TRUE(app.navigated.empty());

    fakes::FakeApplication silent;
    silent.add_window("main");
    deliver_deep_link(silent, "https://app.example.com/x", false);
    EXPECT_TRUE(silent.emitted.empty());
    EXPECT_EQ(silent.navigated, std::vector<std::string>{"main https://app.example.com/x"});

    // The page is said to listen, but the event is not accepted. Navigation is then the fallback,
    // so the link is not lost.
    fakes::FakeApplication unreachable;
    unreachable.add_window("main");
    unreachable.emit_accepted = false;
    deliver_deep_link(unreachable, "https://app.example.com/x", true);
    EXPECT_EQ(unreachable.navigated.size(), 1u);
}

}  // namespace
}  // namespace dorvatak::navigation
