#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.hpp"

namespace dorvatak::url {
namespace {

struct SerializeCase {
    const char* input;
    const char* href;  // nullptr: the input must fail to parse
};

class UrlSerialize : public testing::TestWithParam<SerializeCase> {};

TEST_P(UrlSerialize, ParsesToCanonicalForm) {
    const auto& c = GetParam();
    const auto parsed = parse_url(c.input);
    if (!c.href) {
        EXPECT_FALSE(parsed.ok()) << c.input << " parsed as " << parsed.value().href();
        return;
    }
    ASSERT_TRUE(parsed.ok()) << c.input << ": " << parsed.error();
    EXPECT_EQ(parsed.value().href(), c.href) << c.input;
    // The serialization is itself canonical: parsing it again changes nothing.
    const auto again = parse_url(parsed.value().href());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value().href(), c.href);
}

INSTANTIATE_TEST_SUITE_P(
    UrlLetterCaseAndShape, UrlSerialize,
    testing::Values(SerializeCase{"https://app.dorvatak.com", "https://app.dorvatak.com/"},
                    SerializeCase{"HTTPS://APP.Dorvatak.COM/Index.HTML", "https://app.dorvatak.com/Index.HTML"},
                    SerializeCase{"https:app.dorvatak.com", "https://app.dorvatak.com/"},
                    SerializeCase{"https:\\\\app.dorvatak.com\\a\\b", "https://app.dorvatak.com/a/b"},
                    SerializeCase{"https:////app.dorvatak.com//x", "https://app.dorvatak.com//x"},
                    SerializeCase{"  https://app.dorvatak.com/a\t\nb  ", "https://app.dorvatak.com/ab"},
                    SerializeCase{"foo://EXAMPLE.com/", "foo://EXAMPLE.com/"}));

INSTANTIATE_TEST_SUITE_P(UrlIdna, UrlSerialize,
                         testing::Values(SerializeCase{"https://münchen.de/", "https://xn--mnchen-3ya.de/"},
                                         SerializeCase{"https://MÜNCHEN.DE/", "https://xn--mnchen-3ya.de/"},
                                         SerializeCase{"https://faß.de/", "https://xn--fa-hia.de/"},
                                         SerializeCase{"https://\xEF\xBC\xA1\xEF\xBC\xB0\xEF\xBC\xB0.dorvatak.com/",
                                                       "https://app.dorvatak.com/"},
                                         SerializeCase{"https://app\xE3\x80\x82"
                                                       "dorvatak.com/",
                                                       "https://app.dorvatak.com/"},
                                         SerializeCase{"https://%61pp.dorvatak.com/", "https://app.dorvatak.com/"},
                                         SerializeCase{"https://app%2Edorvatak.com/", "https://app.dorvatak.com/"},
                                         SerializeCase{"https://xn--mnchen-3ya.de/", "https://xn--mnchen-3ya.de/"},
                                         SerializeCase{"https://app.dorvatak.com./", "https://app.dorvatak.com./"}));

INSTANTIATE_TEST_SUITE_P(
    UrlIpv4, UrlSerialize,
    testing::Values(
        SerializeCase{"https://127.0.0.1:47443/", "https://127.0.0.1:47443/"},
        SerializeCase{"https://0x7f.0.0.1/", "https://127.0.0.1/"},
        SerializeCase{"https://0177.0.0.1/", "https://127.0.0.1/"},
        SerializeCase{"https://2130706433/", "https://127.0.0.1/"},
        SerializeCase{"https://0x7F000001/", "https://127.0.0.1/"},
        SerializeCase{"https://127.1/", "https://127.0.0.1/"}, SerializeCase{"https://127.0.1/", "https://127.0.0.1/"},
        SerializeCase{"https://1.2.3.4./", "https://1.2.3.4/"}, SerializeCase{"https://0x/", "https://0.0.0.0/"},
        SerializeCase{"https://4294967295/", "https://255.255.255.255/"},
        SerializeCase{"https://%31%32%37.0.0.1/", "https://127.0.0.1/"}, SerializeCase{"foo://127.1/", "foo://127.1/"},
        SerializeCase{"https://4294967296/", nullptr}, SerializeCase{"https://192.168.0.257/", nullptr},
        SerializeCase{"https://256.0.0.1/", nullptr}, SerializeCase{"https://1.2.3.4.5/", nullptr},
        SerializeCase{"https://09.0.0.1/", nullptr}, SerializeCase{"https://1..2/", nullptr},
        SerializeCase{"https://example.255/", nullptr}, SerializeCase{"https://foo.0x10/", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    UrlIpv6, UrlSerialize,
    testing::Values(SerializeCase{"https://[0:0:0:0:0:0:0:1]/", "https://[::1]/"},
                    SerializeCase{"https://[2001:DB8::1]:8443/", "https://[2001:db8::1]:8443/"},
                    SerializeCase{"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
                    SerializeCase{"https://[0:0:1:0:0:1:0:0]/", "https://[::1:0:0:1:0:0]/"},
                    SerializeCase{"https://[1:0:1:0:1:0:1:0]/", "https://[1:0:1:0:1:0:1:0]/"},
                    SerializeCase{"https://[::]/", "https://[::]/"},
                    SerializeCase{"https://[::ffff:192.168.0.1]/", "https://[::ffff:c0a8:1]/"},
                    SerializeCase{"foo://[::1]/", "foo://[::1]/"}, SerializeCase{"https://[1::2::3]/", nullptr},
                    SerializeCase{"https://[::1/", nullptr}, SerializeCase{"https://[:1]/", nullptr},
                    SerializeCase{"https://[1:2:3:4:5:6:7:8:9]/", nullptr}, SerializeCase{"https://[1:2:3]/", nullptr},
                    SerializeCase{"https://[1:2:3:]/", nullptr}, SerializeCase{"https://[::127.0.0.01]/", nullptr},
                    SerializeCase{"https://[www.example.com]/", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    UrlPorts, UrlSerialize,
    testing::Values(SerializeCase{"https://app.dorvatak.com:443/", "https://app.dorvatak.com/"},
                    SerializeCase{"https://app.dorvatak.com:00443/", "https://app.dorvatak.com/"},
                    SerializeCase{"http://app.dorvatak.com:80/", "http://app.dorvatak.com/"},
                    SerializeCase{"wss://app.dorvatak.com:443/", "wss://app.dorvatak.com/"},
                    SerializeCase{"http://app.dorvatak.com:443/", "http://app.dorvatak.com:443/"},
                    SerializeCase{"https://app.dorvatak.com:8443/", "https://app.dorvatak.com:8443/"},
                    SerializeCase{"https://app.dorvatak.com:/", "https://app.dorvatak.com/"},
                    SerializeCase{"foo://host:443/", "foo://host:443/"},
                    SerializeCase{"https://app.dorvatak.com:65535/", "https://app.dorvatak.com:65535/"},
                    SerializeCase{"https://app.dorvatak.com:65536/", nullptr},
                    SerializeCase{"https://app.dorvatak.com:8a/", nullptr}, SerializeCase{"https://:443/", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    UrlPathsAndEncoding, UrlSerialize,
    testing::Values(
        SerializeCase{"https://a.com/a/b/../c/./d", "https://a.com/a/c/d"},
        SerializeCase{"https://a.com/a/%2e%2E/b", "https://a.com/b"},
        SerializeCase{"https://a.com/a/.%2e", "https://a.com/"}, SerializeCase{"https://a.com/..", "https://a.com/"},
        SerializeCase{"https://a.com/a/./", "https://a.com/a/"}, SerializeCase{"https://a.com/a/.", "https://a.com/a/"},
        SerializeCase{"https://a.com\\a\\..\\b", "https://a.com/b"},
        SerializeCase{"https://a.com/a b?c d#e f", "https://a.com/a%20b?c%20d#e%20f"},
        SerializeCase{"https://a.com/\xC3\xBC?\xC3\xBC#\xC3\xBC", "https://a.com/%C3%BC?%C3%BC#%C3%BC"},
        SerializeCase{"https://a.com/'?'", "https://a.com/'?%27"}, SerializeCase{"foo://a.com/?'", "foo://a.com/?'"},
        SerializeCase{"https://a.com/^`{}\"<>", "https://a.com/%5E%60%7B%7D%22%3C%3E"},
        SerializeCase{"https://a.com/?`#`", "https://a.com/?`#%60"},
        SerializeCase{"https://a.com/%zz%41", "https://a.com/%zz%41"},
        SerializeCase{"https://a.com/\xFF", "https://a.com/%EF%BF%BD"},
        SerializeCase{"https://a.com/?#", "https://a.com/?#"}, SerializeCase{"file:///tmp/x", "file:///tmp/x"},
        SerializeCase{"file://localhost/tmp", "file:///tmp"}, SerializeCase{"file:///C|/x", "file:///C:/x"},
        SerializeCase{"foo:/.//not-a-host/", "foo:/.//not-a-host/"}));

INSTANTIATE_TEST_SUITE_P(
    UrlOpaquePaths, UrlSerialize,
    testing::Values(SerializeCase{"about:blank", "about:blank"},
                    SerializeCase{"data:text/plain,hello world", "data:text/plain,hello world"},
                    SerializeCase{"data:text/plain,a b #x", "data:text/plain,a b%20#x"},
                    SerializeCase{"blob:https://app.dorvatak.com/0f3c", "blob:https://app.dorvatak.com/0f3c"},
                    SerializeCase{"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
                    SerializeCase{"dorvatak://localhost/index.html", "dorvatak://localhost/index.html"}));

INSTANTIATE_TEST_SUITE_P(UrlUserinfo, UrlSerialize,
                         testing::Values(SerializeCase{"https://user:pa ss@a.com/", "https://user:pa%20ss@a.com/"},
                                         SerializeCase{"https://a@b@c.com/", "https://a%40b@c.com/"},
                                         SerializeCase{"https://:pw@a.com", "https://:pw@a.com/"},
                                         SerializeCase{"https://u:@a.com", "https://u@a.com/"},
                                         SerializeCase{"https://@a.com/", "https://a.com/"},
                                         SerializeCase{"https://user@/", nullptr},
                                         SerializeCase{"https://user:pw@", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    UrlInvalid, UrlSerialize,
    testing::Values(SerializeCase{"", nullptr}, SerializeCase{"app.dorvatak.com", nullptr},
                    SerializeCase{"/index.html", nullptr}, SerializeCase{"1https://a.com/", nullptr},
                    SerializeCase{"https://", nullptr}, SerializeCase{"https:///", nullptr},
                    SerializeCase{"https://a b.com/", nullptr}, SerializeCase{"https://a<b.com/", nullptr},
                    SerializeCase{"https://a^b.com/", nullptr}, SerializeCase{"https://a%00b.com/", nullptr},
                    SerializeCase{"https://a%25b.com/", nullptr}, SerializeCase{"https://a%2fb.com/", nullptr},
                    SerializeCase{"foo://a b/", nullptr}, SerializeCase{"foo://a^b/", nullptr}));

// The components a policy decision reads, for the addresses that matter to the access policy.
struct ComponentCase {
    const char* input;
    const char* scheme;
    const char* username;
    const char* password;
    const char* hostname;
    const char* port;
    const char* pathname;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

class UrlComponents : public testing::TestWithParam<ComponentCase> {};

TEST_P(UrlComponents, SplitsIntoComponents) {
    const auto& c = GetParam();
    const auto parsed = parse_url(c.input);
    ASSERT_TRUE(parsed.ok()) << c.input << ": " << parsed.error();
    const Url& url = parsed.value();
    EXPECT_EQ(url.scheme, c.scheme);
    EXPECT_EQ(url.username, c.username);
    EXPECT_EQ(url.password, c.password);
    EXPECT_EQ(url.hostname(), c.hostname);
    EXPECT_EQ(url.port_text(), c.port);
    EXPECT_EQ(url.pathname(), c.pathname);
    EXPECT_EQ(url.query, c.query);
    EXPECT_EQ(url.fragment, c.fragment);
}

INSTANTIATE_TEST_SUITE_P(
    UrlPolicyAddresses, UrlComponents,
    testing::Values(
        ComponentCase{"https://evil.example@app.dorvatak.com/", "https", "evil.example", "", "app.dorvatak.com", "",
                      "/", std::nullopt, std::nullopt},
        ComponentCase{"https://app.dorvatak.com@evil.example/", "https", "app.dorvatak.com", "", "evil.example", "",
                      "/", std::nullopt, std::nullopt},
        ComponentCase{"https://a:b:c@app.dorvatak.com:8443/x?y#z", "https", "a", "b%3Ac", "app.dorvatak.com", "8443",
                      "/x", "y", "z"},
        ComponentCase{"https://app.dorvatak.com?", "https", "", "", "app.dorvatak.com", "", "/", "", std::nullopt},
        ComponentCase{"https://app.dorvatak.com#", "https", "", "", "app.dorvatak.com", "", "/", std::nullopt, ""},
        ComponentCase{"dorvatak://localhost/index.html", "dorvatak", "", "", "localhost", "", "/index.html",
                      std::nullopt, std::nullopt},
        ComponentCase{"about:blank", "about", "", "", "", "", "blank", std::nullopt, std::nullopt},
        ComponentCase{"file:///etc/passwd", "file", "", "", "", "", "/etc/passwd", std::nullopt, std::nullopt}));

TEST(UrlHost, KindsAreTold) {
    EXPECT_EQ(parse_url("https://127.0.0.1/").value().host->kind, Host::Kind::ipv4);
    EXPECT_EQ(parse_url("https://[::1]/").value().host->kind, Host::Kind::ipv6);
    EXPECT_EQ(parse_url("https://a.com/").value().host->kind, Host::Kind::domain);
    EXPECT_EQ(parse_url("foo://a.com/").value().host->kind, Host::Kind::opaque);
    EXPECT_EQ(parse_url("file:///x").value().host->kind, Host::Kind::empty);
    EXPECT_FALSE(parse_url("about:blank").value().host.has_value());
    EXPECT_TRUE(parse_url("about:blank").value().has_opaque_path());
}

TEST(UrlComponentParse, HostnameOverrideRefusesAPort) {
    Url url = parse_url("https://a.com/").value();
    EXPECT_FALSE(parse_component(url, "b.com:8080", ComponentStart::hostname).ok());
    ASSERT_TRUE(parse_component(url, "B.COM/ignored", ComponentStart::hostname).ok());
    EXPECT_EQ(url.hostname(), "b.com");
}

TEST(UrlComponentParse, PortOverrideStopsAtTheFirstNonDigit) {
    Url url = parse_url("https://a.com/").value();
    ASSERT_TRUE(parse_component(url, "8080x", ComponentStart::port).ok());
    EXPECT_EQ(url.port_text(), "8080");
    ASSERT_TRUE(parse_component(url, "443", ComponentStart::port).ok());
    EXPECT_EQ(url.port_text(), "");
    EXPECT_FALSE(parse_component(url, "x", ComponentStart::port).ok());
    EXPECT_FALSE(parse_component(url, "70000", ComponentStart::port).ok());
}

}  // namespace
}  // namespace dorvatak::url
