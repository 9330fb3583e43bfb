#include <gtest/gtest.h>

#include <string>

#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace dorvatak::url {
namespace {

struct ComponentsCase {
    const char* text;
    const char* protocol;
    const char* username;
    const char* password;
    const char* hostname;
    const char* port;
    const char* pathname;
    const char* search;
    const char* hash;
};

class UrlPatternComponents : public testing::TestWithParam<ComponentsCase> {};

TEST_P(UrlPatternComponents, NormalizesEachComponent) {
    const auto& c = GetParam();
    const auto pattern = UrlPattern::parse(c.text);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    const auto& p = pattern.value();
    EXPECT_EQ(p.protocol(), c.protocol);
    EXPECT_EQ(p.username(), c.username);
    EXPECT_EQ(p.password(), c.password);
    EXPECT_EQ(p.hostname(), c.hostname);
    EXPECT_EQ(p.port(), c.port);
    EXPECT_EQ(p.pathname(), c.pathname);
    EXPECT_EQ(p.search(), c.search);
    EXPECT_EQ(p.hash(), c.hash);
}

INSTANTIATE_TEST_SUITE_P(
    UrlPatternConstructorStrings, UrlPatternComponents,
    testing::Values(
        ComponentsCase{"https://app.dorvatak.com", "https", "*", "*", "app.dorvatak.com", "", "*", "*", "*"},
        ComponentsCase{"https://APP.Dorvatak.com:443/", "https", "*", "*", "app.dorvatak.com", "", "/", "*", "*"},
        ComponentsCase{"https://127.0.0.1:47443", "https", "*", "*", "127.0.0.1", "47443", "*", "*", "*"},
        ComponentsCase{"https://0x7f.1", "https", "*", "*", "127.0.0.1", "", "*", "*", "*"},
        ComponentsCase{"https://[\\:\\:1]", "https", "*", "*", "[\\:\\:1]", "", "*", "*", "*"},
        ComponentsCase{"https://m\xC3\xBCnchen.de", "https", "*", "*", "xn--mnchen-3ya.de", "", "*", "*", "*"},
        ComponentsCase{"https://example.com/:category/*", "https", "*", "*", "example.com", "", "/:category/*", "*",
                       "*"},
        ComponentsCase{"http{s}?://{:subdomain.}?shop.example/products/:id?#reviews", "http{s}?", "*", "*",
                       "{:subdomain.}?shop.example", "", "/products/:id?", "", "reviews"},
        ComponentsCase{"https://example.com/foo?x=1", "https", "*", "*", "example.com", "", "/foo", "x=1", "*"},
        ComponentsCase{"https://example.com?#", "https", "*", "*", "example.com", "", "/", "", ""},
        ComponentsCase{"https://user\\:pass@example.com", "https", "user", "pass", "example.com", "", "*", "*", "*"},
        // Unescaped, ":pass" is a named group of the username, as the standard reads it.
        ComponentsCase{"https://user:pass@example.com", "https", "user:pass", "*", "example.com", "", "*", "*", "*"},
        ComponentsCase{"https://*.example.com:*", "https", "*", "*", "*.example.com", "*", "*", "*", "*"},
        ComponentsCase{"https://example.com/a b/\xC3\xBC", "https", "*", "*", "example.com", "", "/a%20b/%C3%BC", "*",
                       "*"},
        ComponentsCase{"data\\:text/plain,*", "data", "*", "*", "", "", "text/plain,*", "*", "*"}));

struct MatchCase {
    const char* pattern;
    const char* url;
    bool matches;
};

class UrlPatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatch, ComparesComponentByComponent) {
    const auto& c = GetParam();
    const auto pattern = UrlPattern::parse(c.pattern);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    const auto url = parse_url(c.url);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(pattern.value().matches(url.value()), c.matches) << c.pattern << " against " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    UrlPatternGroups, UrlPatternMatch,
    testing::Values(
        MatchCase{"https://example.com/:category/*", "https://example.com/products/", true},
        MatchCase{"https://example.com/:category/*", "https://example.com/blog/our-greatest-product-ever", true},
        MatchCase{"https://example.com/:category/*", "https://example.com/", false},
        MatchCase{"https://example.com/:category/*", "http://example.com/products/", false},
        MatchCase{"https://example.com/:category/*", "https://example.com:8443/blog/x", false},
        MatchCase{"http{s}?://{:sub.}?shop.example/products/:id#reviews", "https://shop.example/products/74205#reviews",
                  true},
        MatchCase{"http{s}?://{:sub.}?shop.example/products/:id#reviews",
                  "https://kathryn@voyager.shop.example/products/7#reviews", true},
        MatchCase{"http{s}?://{:sub.}?shop.example/products/:id#reviews",
                  "http://insecure.shop.example/products/1701#reviews", true},
        MatchCase{"http{s}?://{:sub.}?shop.example/products/:id#reviews", "https://shop.example/products/2000", false},
        MatchCase{"http{s}?://{:sub.}?shop.example/products/:id#reviews", "http://shop.example:8080/products/0#reviews",
                  false},
        MatchCase{"http{s}?://{:sub.}?shop.example/products/:id#reviews", "https://shop.example/products/a/b#reviews",
                  false},
        MatchCase{"http{s}?://{:sub.}?shop.example/products/:id#reviews", "https://a.b.shop.example/products/1#reviews",
                  false},
        MatchCase{"https://a.com/products/:id?", "https://a.com/products", true},
        MatchCase{"https://a.com/products/:id?", "https://a.com/products/2", true},
        MatchCase{"https://a.com/products/:id?", "https://a.com/products/", false},
        MatchCase{"https://a.com/foo/:bar?/baz", "https://a.com/foo/baz", true},
        MatchCase{"https://a.com/foo/:bar?/baz", "https://a.com/foo/x/baz", true},
        MatchCase{"https://a.com/:p+", "https://a.com/x/y/z", true},
        MatchCase{"https://a.com/:p+", "https://a.com/", false},
        MatchCase{"https://a.com/:p*", "https://a.com/x/y", true},
        MatchCase{"https://a.com/:p*", "https://a.com/", false},
        MatchCase{"https://a.com/a{b}?c", "https://a.com/ac", true},
        MatchCase{"https://a.com/a{b}?c", "https://a.com/abc", true},
        MatchCase{"https://a.com/a{b}?c", "https://a.com/abbc", false},
        MatchCase{"https://a.com/{x/}*y", "https://a.com/x/x/y", true},
        MatchCase{"https://a.com/*/z", "https://a.com//z", true},
        MatchCase{"https://a.com/*/z", "https://a.com/z", false},
        MatchCase{"https://a.com/\\*", "https://a.com/*", true},
        MatchCase{"https://a.com/\\*", "https://a.com/x", false}));

INSTANTIATE_TEST_SUITE_P(UrlPatternHosts, UrlPatternMatch,
                         testing::Values(MatchCase{"https://*.example.com", "https://a.example.com/", true},
                                         MatchCase{"https://*.example.com", "https://a.b.example.com/x", true},
                                         MatchCase{"https://*.example.com", "https://example.com/", false},
                                         MatchCase{"https://*.example.com", "https://evilexample.com/", false},
                                         MatchCase{"https://:sub.example.com", "https://a.example.com/", true},
                                         MatchCase{"https://:sub.example.com", "https://a.b.example.com/", false},
                                         MatchCase{"https://APP.dorvatak.com", "https://app.dorvatak.com/", true},
                                         MatchCase{"https://app.dorvatak.com", "https://APP.DORVATAK.COM/", true},
                                         MatchCase{"https://app.dorvatak.com", "https://app.dorvatak.com./", false},
                                         MatchCase{"https://app.dorvatak.com", "https://app.dorvatak.com.evil.example/",
                                                   false},
                                         MatchCase{"https://m\xC3\xBCnchen.de", "https://xn--mnchen-3ya.de/", true},
                                         MatchCase{"https://m\xC3\xBCnchen.de", "https://M\xC3\x9CNCHEN.de/", true},
                                         MatchCase{"https://127.0.0.1", "https://0x7f.1/", true},
                                         MatchCase{"https://127.0.0.1", "https://2130706433/", true},
                                         MatchCase{"https://[\\:\\:1]", "https://[0:0::1]/", true},
                                         MatchCase{"dorvatak://localhost/*", "dorvatak://localhost/index.html", true}));

INSTANTIATE_TEST_SUITE_P(UrlPatternPortsAndQueries, UrlPatternMatch,
                         testing::Values(MatchCase{"https://a.com:8443", "https://a.com:8443/", true},
                                         MatchCase{"https://a.com:8443", "https://a.com/", false},
                                         MatchCase{"https://a.com", "https://a.com:8443/", false},
                                         MatchCase{"https://a.com", "https://a.com:443/", true},
                                         MatchCase{"https://a.com:443", "https://a.com/", true},
                                         MatchCase{"https://a.com:*", "https://a.com:8443/", true},
                                         MatchCase{"https://a.com:*", "https://a.com/", true},
                                         MatchCase{"https://a.com/x?q=1", "https://a.com/x?q=1#frag", true},
                                         MatchCase{"https://a.com/x?q=1", "https://a.com/x?q=2", false},
                                         MatchCase{"https://a.com/x?q=1", "https://a.com/x", false},
                                         MatchCase{"https://a.com/", "https://a.com/?q", true},
                                         MatchCase{"https://a.com/", "https://a.com/x", false}));

struct FailureCase {
    const char* text;
    const char* mentions;
};

class UrlPatternRefuse : public testing::TestWithParam<FailureCase> {};

TEST_P(UrlPatternRefuse, FailsWithAReason) {
    const auto& c = GetParam();
    const auto pattern = UrlPattern::parse(c.text);
    ASSERT_FALSE(pattern.ok()) << c.text;
    EXPECT_NE(pattern.error().find(c.mentions), std::string::npos) << pattern.error();
}

INSTANTIATE_TEST_SUITE_P(
    UrlPatternMalformed, UrlPatternRefuse,
    testing::Values(FailureCase{"https://a.com/:id(\\d+)", "regular-expression"},
                    FailureCase{"https://a.com/(foo|bar)", "regular-expression"},
                    FailureCase{"/relative/*", "no scheme"}, FailureCase{"https://a.com/:x/:x", "used twice"},
                    FailureCase{"https://a.com/{x", "not closed"}, FailureCase{"https://a b.com", "host"},
                    FailureCase{"https://a.com:99999", "port"}, FailureCase{"ht tp://a.com", "scheme"},
                    FailureCase{"https://a.com/:", "group name"}));

TEST(UrlPatternStandardGroups, RegexpSpellingsOfWildcardsAreAccepted) {
    // "([^\/]+?)" and "(.*)" are what ":name" and "*" stand for, so they are not custom.
    const auto pattern = UrlPattern::parse("https://a.com/([^\\/]+?)/(.*)");
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    EXPECT_TRUE(pattern.value().matches(parse_url("https://a.com/x/y/z").value()));
    EXPECT_FALSE(pattern.value().matches(parse_url("https://a.com/x").value()));
}

struct RemoteGrantCase {
    const char* text;
    const char* pathname;
    const char* search;
    const char* hash;
};

class UrlPatternRemoteGrant : public testing::TestWithParam<RemoteGrantCase> {};

TEST_P(UrlPatternRemoteGrant, OpensEmptyTrailingComponents) {
    const auto& c = GetParam();
    const auto pattern = parse_remote_grant_pattern(c.text);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    EXPECT_EQ(pattern.value().pathname(), c.pathname);
    EXPECT_EQ(pattern.value().search(), c.search);
    EXPECT_EQ(pattern.value().hash(), c.hash);
}

INSTANTIATE_TEST_SUITE_P(UrlPatternRule, UrlPatternRemoteGrant,
                         testing::Values(RemoteGrantCase{"https://app.dorvatak.com", "*", "*", "*"},
                                         RemoteGrantCase{"https://app.dorvatak.com/", "*", "*", "*"},
                                         RemoteGrantCase{"https://app.dorvatak.com?#", "*", "*", "*"},
                                         RemoteGrantCase{"https://app.dorvatak.com/a?b#c", "/a", "b", "c"},
                                         RemoteGrantCase{"https://app.dorvatak.com/a/", "/a/", "*", "*"}));

TEST(UrlPatternRemoteGrant, KeepsHostAndPortExact) {
    const auto pattern = parse_remote_grant_pattern("https://app.dorvatak.com/");
    ASSERT_TRUE(pattern.ok());
    EXPECT_EQ(pattern.value().hostname(), "app.dorvatak.com");
    EXPECT_EQ(pattern.value().port(), "");
    EXPECT_TRUE(pattern.value().matches(parse_url("https://app.dorvatak.com/deep/path?q=1#top").value()));
    EXPECT_FALSE(pattern.value().matches(parse_url("https://app.dorvatak.com:8443/").value()));
}

TEST(UrlPatternMatcher, LongAddressesAreMatchedWithoutBacktracking) {
    const auto pattern = UrlPattern::parse("https://a.com/*/*/*/:last");
    ASSERT_TRUE(pattern.ok());
    const std::string long_path(20000, 'a');
    EXPECT_FALSE(pattern.value().matches(parse_url("https://a.com/" + long_path).value()));
    EXPECT_TRUE(pattern.value().matches(parse_url("https://a.com/" + long_path + "/b/c/d").value()));
}

}  // namespace
}  // namespace dorvatak::url
