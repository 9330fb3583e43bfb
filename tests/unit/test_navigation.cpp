#include "navigation/navigation_policy.hpp"

#include <gtest/gtest.h>

#include "navigation/app_scope.hpp"
#include "navigation/foreign_origin_bar.hpp"
#include "navigation/redirect_return.hpp"

namespace dorvatak::navigation {
namespace {

// idp.test is the application's own sign-in site, trusted by the build; every other site is not.
const AppScope scope("https://app.example.com", "dorvatak://localhost",
                     {"https://IdP.test:443", "https://help.test:8443"});
constexpr auto user = Initiator::user_link;
constexpr auto page = Initiator::page;

const char* name(Verdict v) {
    switch (v) {
    case Verdict::load: return "load";
    case Verdict::hand_to_desktop: return "desktop";
    case Verdict::refuse: return "refuse";
    }
    return "?";
}

TEST(AppScope, ContainsTheApplicationAndTheEmbeddedPageOnly) {
    const struct {
        const char* address;
        bool in_scope;
        bool application;
    } cases[] = {
        {"https://app.example.com/", true, true},
        {"https://APP.example.com:443/a?b#c", true, true},
        {"https://app.example.com:8443/", false, false},
        {"http://app.example.com/", false, false},
        {"https://app.example.com.evil.test/", false, false},
        {"https://evil.test/?https://app.example.com", false, false},
        {"https://user@app.example.com/", true, true},  // the origin is what counts
        {"dorvatak://localhost/index.html", true, false},
        {"dorvatak://other/", false, false},
        {"not an address", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scope.contains(c.address), c.in_scope) << c.address;
        EXPECT_EQ(scope.is_application(c.address), c.application) << c.address;
    }
    EXPECT_EQ(scope.start_address(), "https://app.example.com/");
}

TEST(AppScope, TrustedOriginsAreExactlyTheConfiguredOnes) {
    const struct {
        const char* address;
        bool trusted;
    } cases[] = {
        {"https://idp.test/authorize?x=1", true},
        {"https://IDP.test:443/", true},  // the configured "https://IdP.test:443", canonically
        {"https://help.test:8443/faq", true},
        {"https://help.test/faq", false},        // another port is another origin
        {"http://idp.test/", false},             // never over plain HTTP
        {"https://idp.test.evil.test/", false},  // a look-alike
        {"https://evil.test/?https://idp.test", false},
        {"https://sub.idp.test/", false},
        {"blob:https://idp.test/1", false},  // the window's own rule judges documents, not this
        {"https://app.example.com/", false},
        {"dorvatak://localhost/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scope.is_trusted(c.address), c.trusted) << c.address;
        auto parsed = url::parse_url(c.address);
        if (parsed) EXPECT_EQ(scope.may_render(parsed.value()), c.trusted || scope.contains(c.address)) << c.address;
    }
    const AppScope none("https://app.example.com", "dorvatak://localhost");
    EXPECT_FALSE(none.is_trusted("https://idp.test/"));
}

TEST(NavigationPolicy, MainWindowNavigations) {
    const struct {
        const char* address;
        Initiator initiator;
        const char* current;
        Verdict verdict;
    } cases[] = {
        // The application's own addresses stay, whoever asks.
        {"https://app.example.com/settings", user, "https://app.example.com/", Verdict::load},
        {"https://app.example.com/callback?code=1", page, "https://idp.test/login", Verdict::load},
        {"dorvatak://localhost/", page, "https://app.example.com/", Verdict::load},
        // A link the user follows to another site goes to the browser...
        {"https://other.test/article", user, "https://app.example.com/", Verdict::hand_to_desktop},
        {"http://other.test/", user, "https://app.example.com/", Verdict::hand_to_desktop},
        {"https://app.example.com:444/", user, "https://app.example.com/", Verdict::hand_to_desktop},
        // ...unless it stays on the foreign site the window is already on.
        {"https://idp.test/forgot", user, "https://idp.test/login", Verdict::load},
        {"https://third.test/", user, "https://idp.test/login", Verdict::hand_to_desktop},
        // The page or the server sends the window to a trusted site: it goes, the bar shows it.
        {"https://idp.test/authorize?x=1", page, "https://app.example.com/", Verdict::load},
        {"https://help.test:8443/", page, "https://app.example.com/", Verdict::load},
        // Any other site goes to the browser, whoever sends the window there.
        {"https://other.test/", page, "https://app.example.com/", Verdict::hand_to_desktop},
        {"http://insecure.test/", page, "https://app.example.com/", Verdict::hand_to_desktop},
        {"http://idp.test/", page, "https://app.example.com/", Verdict::hand_to_desktop},
        {"https://other.test/", page, "https://idp.test/login", Verdict::hand_to_desktop},
        // A link the user follows to a trusted site is a link to another site all the same.
        {"https://idp.test/", user, "https://app.example.com/", Verdict::hand_to_desktop},
        // Schemes only the desktop opens.
        {"mailto:someone@example.com", user, "https://app.example.com/", Verdict::hand_to_desktop},
        {"tel:+905551112233", page, "https://app.example.com/", Verdict::hand_to_desktop},
        {"zoommtg://zoom.us/join?confno=1", page, "https://app.example.com/", Verdict::hand_to_desktop},
        // The page's own documents, needed by frames.
        {"about:blank", page, "https://app.example.com/", Verdict::load},
        {"about:srcdoc", page, "https://app.example.com/", Verdict::load},
        {"blob:https://app.example.com/1234", page, "https://app.example.com/", Verdict::load},
        // The shell's own scheme, which serves its embedded page whatever the path.
        {"dorvatak://elsewhere/etc/passwd", page, "dorvatak://localhost/", Verdict::load},
        // Never: local files, script addresses.
        {"file:///etc/passwd", user, "https://app.example.com/", Verdict::refuse},
        {"file:///home/user/", page, "https://app.example.com/", Verdict::refuse},
        {"javascript:alert(1)", page, "https://app.example.com/", Verdict::refuse},
        {"JavaScript:alert(1)", user, "https://app.example.com/", Verdict::refuse},
        {"about:config", page, "https://app.example.com/", Verdict::refuse},
        {"https://", page, "https://app.example.com/", Verdict::refuse},
    };
    for (const auto& c : cases) {
        const auto decision = decide_main_window_navigation(scope, {c.address, c.initiator, c.current});
        // A server's redirect is judged as the page's own request is.
        EXPECT_EQ(decide_main_window_navigation(scope, {c.address, page, c.current, true}).verdict,
                  decide_main_window_navigation(scope, {c.address, page, c.current}).verdict)
            << c.address;
        EXPECT_STREQ(name(decision.verdict), name(c.verdict)) << c.address;
        EXPECT_EQ(decision.reason.empty(), decision.verdict != Verdict::refuse) << c.address;
    }
}

TEST(NavigationPolicy, TopDocumentNeverLoadsFilesScriptsOrData) {
    for (const char* address : {"file:///etc/passwd", "javascript:void(0)", "data:text/html,<b>x</b>"}) {
        EXPECT_EQ(admit_main_frame_load(address).verdict, Verdict::refuse) << address;
    }
    for (const char* address :
         {"", "https://app.example.com/", "https://idp.test/", "about:blank", "dorvatak://localhost/index.html"}) {
        EXPECT_EQ(admit_main_frame_load(address).verdict, Verdict::load) << address;
    }
}

TEST(NavigationPolicy, RefusalsSayWhatWasRefusedInOneShortLine) {
    const std::string long_address = "javascript:" + std::string(100000, 'a');
    const auto decision = decide_main_window_navigation(scope, {long_address, page, ""});
    ASSERT_EQ(decision.verdict, Verdict::refuse);
    EXPECT_LT(decision.reason.size(), 400u);
    EXPECT_EQ(decision.reason.find('\n'), std::string::npos);
}

TEST(NavigationPolicy, PopupNavigations) {
    const struct {
        const char* address;
        const char* current;
        Verdict verdict;
        bool closes;
    } cases[] = {
        {"https://idp.test/login", "", Verdict::load, false},
        {"https://app.example.com/done", "https://idp.test/login", Verdict::load, false},
        {"about:blank", "", Verdict::load, false},
        // A site the shell does not show goes to the browser; a pop-up with nothing of its own
        // on screen yet closes with it, one that shows its page keeps it.
        {"https://other.test/", "", Verdict::hand_to_desktop, true},
        {"https://other.test/", "about:blank", Verdict::hand_to_desktop, true},
        {"http://idp.test/", "https://idp.test/login", Verdict::hand_to_desktop, false},
        {"mailto:a@b.test", "https://idp.test/login", Verdict::hand_to_desktop, false},
        {"file:///etc/passwd", "", Verdict::refuse, false},
        {"javascript:opener.alert(1)", "", Verdict::refuse, false},
        {"dorvatak://localhost/", "", Verdict::refuse, false},
    };
    for (const auto& c : cases) {
        const auto decision = decide_popup_navigation(scope, {c.address, page, c.current});
        EXPECT_STREQ(name(decision.verdict), name(c.verdict)) << c.address;
        EXPECT_EQ(decision.close_window, c.closes) << c.address << " from " << c.current;
    }
}

const char* name(NewWindowVerdict v) {
    switch (v) {
    case NewWindowVerdict::shell_window: return "shell window";
    case NewWindowVerdict::hand_to_desktop: return "desktop";
    case NewWindowVerdict::refuse: return "refuse";
    }
    return "?";
}

TEST(PopupGate, NewWindowRequests) {
    const struct {
        const char* address;
        Initiator initiator;
        bool gesture;
        NewWindowVerdict verdict;
    } cases[] = {
        {"https://idp.test/authorize", page, true, NewWindowVerdict::shell_window},
        {"https://app.example.com/report", page, true, NewWindowVerdict::shell_window},
        {"", page, true, NewWindowVerdict::shell_window},
        {"about:blank", page, true, NewWindowVerdict::shell_window},
        {"blob:https://app.example.com/1", page, true, NewWindowVerdict::shell_window},
        // A link with a target within the application is the application's own new window...
        {"https://app.example.com/message/7", user, true, NewWindowVerdict::shell_window},
        // ...one to another site is a new tab, the browser's, trusted or not.
        {"https://other.test/", user, true, NewWindowVerdict::hand_to_desktop},
        {"https://idp.test/", user, true, NewWindowVerdict::hand_to_desktop},
        // A site the shell does not show goes to the browser, features or not.
        {"https://other.test/", page, true, NewWindowVerdict::hand_to_desktop},
        {"http://idp.test/", page, true, NewWindowVerdict::hand_to_desktop},
        {"mailto:a@b.test", page, true, NewWindowVerdict::hand_to_desktop},
        // Without the user's gesture, nothing.
        {"https://idp.test/authorize", page, false, NewWindowVerdict::refuse},
        {"https://other.test/", user, false, NewWindowVerdict::refuse},
        {"https://app.example.com/", user, false, NewWindowVerdict::refuse},
        // Never these.
        {"file:///etc/passwd", page, true, NewWindowVerdict::refuse},
        {"javascript:alert(1)", page, true, NewWindowVerdict::refuse},
        {"dorvatak://localhost/", page, true, NewWindowVerdict::refuse},
        {"data:text/html,x", page, true, NewWindowVerdict::refuse},
    };
    for (const auto& c : cases) {
        PopupGate gate;
        const auto decision = gate.decide(scope, {c.address, c.initiator, c.gesture}, PopupGate::Clock::now());
        EXPECT_STREQ(name(decision.verdict), name(c.verdict)) << c.address;
        EXPECT_EQ(decision.reason.empty(), decision.verdict != NewWindowVerdict::refuse) << c.address;
    }
}

TEST(PopupGate, OneGestureOpensOneWindow) {
    PopupGate gate;
    const auto start = PopupGate::Clock::now();
    const NewWindowRequest request{"https://idp.test/", Initiator::page, true};
    EXPECT_EQ(gate.decide(scope, request, start).verdict, NewWindowVerdict::shell_window);
    for (int i = 1; i < 50; ++i) {
        EXPECT_EQ(gate.decide(scope, request, start + std::chrono::milliseconds(i)).verdict, NewWindowVerdict::refuse);
    }
    // A refused request does not count as one opened: the next gesture opens a window.
    EXPECT_EQ(gate.decide(scope, request, start + PopupGate::same_gesture).verdict, NewWindowVerdict::shell_window);
    EXPECT_EQ(gate.decide(scope, {"https://x.test/", Initiator::user_link, true}, start + 3 * PopupGate::same_gesture)
                  .verdict,
              NewWindowVerdict::hand_to_desktop);
}

const char* name(NewWindowKind k) {
    switch (k) {
    case NewWindowKind::application_window: return "application window";
    case NewWindowKind::popup: return "popup";
    case NewWindowKind::hand_to_desktop: return "desktop";
    }
    return "?";
}

TEST(NewWindowKind, FeaturesMakeAPopupAndTheApplicationsOwnAddressesAWindow) {
    const struct {
        const char* address;
        bool features;
        NewWindowKind kind;
    } cases[] = {
        {"https://idp.test/authorize", true, NewWindowKind::popup},
        {"https://app.example.com/print", true, NewWindowKind::popup},
        {"", true, NewWindowKind::popup},
        {"https://app.example.com/message/7", false, NewWindowKind::application_window},
        {"dorvatak://localhost/", false, NewWindowKind::application_window},
        {"", false, NewWindowKind::application_window},
        {"about:blank", false, NewWindowKind::application_window},
        {"blob:https://app.example.com/1", false, NewWindowKind::application_window},
        // A new tab of another site is the browser's, trusted or not.
        {"https://idp.test/", false, NewWindowKind::hand_to_desktop},
        {"https://other.test/", false, NewWindowKind::hand_to_desktop},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(name(new_window_kind(scope, c.address, c.features)), name(c.kind)) << c.address;
    }
}

TEST(RedirectReturn, GoesBackOnceAndSaysWhereTheSiteWent) {
    RedirectReturn redirects;
    EXPECT_FALSE(redirects.committed(scope, "https://app.example.com/", true));
    // The server sends a load out: the window goes back to the start address...
    EXPECT_EQ(redirects.redirected_out(scope, "https://other.test/login?x"), "https://app.example.com/");
    ASSERT_TRUE(redirects.notice());
    EXPECT_EQ(redirects.notice()->text, "other.test tarayıcınızda açıldı.");
    EXPECT_TRUE(redirects.notice()->notice);
    // ...and the way back sends it out again: the window stays where it is.
    EXPECT_EQ(redirects.redirected_out(scope, "https://other.test/login?y"), std::nullopt);
    // The start address commits: the notice shows once over it, then goes.
    const auto shown = redirects.committed(scope, "https://app.example.com/", true);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "other.test tarayıcınızda açıldı.");
    EXPECT_FALSE(redirects.committed(scope, "https://app.example.com/next", true));
    // A later redirect out goes back again.
    EXPECT_EQ(redirects.redirected_out(scope, "https://other.test/"), "https://app.example.com/");
    // A trusted site's own bar says more than the notice.
    const auto trusted = redirects.committed(scope, "https://idp.test/", true);
    ASSERT_TRUE(trusted);
    EXPECT_FALSE(trusted->notice);
    EXPECT_EQ(trusted->text, "idp.test · güvenli bağlantı");
}

TEST(ForeignOriginBar, ShownOnlyOutsideTheApplication) {
    EXPECT_FALSE(bar_for_document(scope, "https://app.example.com/x", true));
    EXPECT_FALSE(bar_for_document(scope, "dorvatak://localhost/", true));
    EXPECT_FALSE(bar_for_document(scope, "dorvatak://elsewhere/", false));
    EXPECT_FALSE(bar_for_document(scope, "blob:https://app.example.com/1", false));

    const auto secure = bar_for_document(scope, "https://idp.test/login?x", true);
    ASSERT_TRUE(secure);
    EXPECT_EQ(secure->host, "idp.test");
    EXPECT_TRUE(secure->secure);
    EXPECT_EQ(secure->text, "idp.test · güvenli bağlantı");

    const auto bad_certificate = bar_for_document(scope, "https://idp.test:8443/", false);
    ASSERT_TRUE(bad_certificate);
    EXPECT_EQ(bad_certificate->host, "idp.test:8443");
    EXPECT_FALSE(bad_certificate->secure);

    const auto plain = bar_for_document(scope, "http://app.example.com/", true);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->secure);
    EXPECT_EQ(plain->text, "app.example.com · güvenli olmayan bağlantı");
}

TEST(ForeignOriginBar, ADocumentWithoutASiteOfItsOwnIsNamedAfterItsCreator) {
    // A foreign page that goes to about:blank keeps the bar and its way back.
    const auto blank = bar_for_document(scope, "about:blank", false, "https://idp.test/login");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->host, "idp.test");
    EXPECT_FALSE(blank->notice);
    EXPECT_EQ(blank->text, "idp.test · güvenli olmayan bağlantı");
    // Even the application's own blank document is not the application's page.
    const auto from_app = bar_for_document(scope, "about:blank", true, "https://app.example.com/");
    ASSERT_TRUE(from_app);
    EXPECT_EQ(from_app->host, "app.example.com");
    // With nothing to name, the bar names the address itself.
    const auto unknown = bar_for_document(scope, "about:blank", false);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->host, "about:blank");
}

TEST(ForeignOriginBar, FailedLoads) {
    EXPECT_FALSE(bar_for_failed_load(scope, "https://app.example.com/"));
    const auto failed = bar_for_failed_load(scope, "https://down.test/x");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->failed);
    EXPECT_EQ(failed->text, "down.test açılamadı.");
}

TEST(ForeignOriginBar, PopupTitleNamesTheSite) {
    EXPECT_EQ(popup_title("https://idp.test/login", true), "idp.test · güvenli bağlantı");
    EXPECT_EQ(popup_title("http://idp.test:8080/", true), "idp.test:8080 · güvenli olmayan bağlantı");
    // A blank pop-up is its opener's, and is named after it, not after the shell.
    EXPECT_EQ(popup_title("about:blank", true, "https://other.test/page"), "other.test · güvenli bağlantı");
    EXPECT_EQ(popup_title("", false, "https://other.test/page"), "other.test · güvenli olmayan bağlantı");
    EXPECT_EQ(popup_title("about:blank", false), "DorvaTak");
}

TEST(ForeignOriginBar, ApplicationWindowTitle) {
    EXPECT_EQ(application_window_title(scope, "https://app.example.com/m/7", "Message 7", true), "Message 7");
    EXPECT_EQ(application_window_title(scope, "https://app.example.com/m/7", "", true), "DorvaTak");
    EXPECT_EQ(application_window_title(scope, "https://idp.test/", "Sign in to App", true),
              "idp.test · güvenli bağlantı");
    EXPECT_EQ(application_window_title(scope, "about:blank", "", true, "https://app.example.com/"),
              "app.example.com · güvenli bağlantı");
}

}  // namespace
}  // namespace dorvatak::navigation
