#include "core/navigation/navigation_policy.hpp"

#include <gtest/gtest.h>

#include "core/navigation/app_scope.hpp"
#include "core/navigation/foreign_origin_bar.hpp"

namespace dorvatak::navigation {
namespace {

const AppScope scope("https://app.example.com", "dorvatak://localhost");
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
        // The page or the server sends the window elsewhere: it goes, the bar shows it.
        {"https://idp.test/authorize?x=1", page, "https://app.example.com/", Verdict::load},
        {"http://insecure.test/", page, "https://app.example.com/", Verdict::load},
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
        Verdict verdict;
    } cases[] = {
        {"https://idp.test/login", Verdict::load},
        {"https://app.example.com/done", Verdict::load},
        {"about:blank", Verdict::load},
        {"mailto:a@b.test", Verdict::hand_to_desktop},
        {"file:///etc/passwd", Verdict::refuse},
        {"javascript:opener.alert(1)", Verdict::refuse},
        {"dorvatak://localhost/", Verdict::refuse},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(name(decide_popup_navigation({c.address, page, {}}).verdict), name(c.verdict)) << c.address;
    }
}

const char* name(NewWindowVerdict v) {
    switch (v) {
    case NewWindowVerdict::popup: return "popup";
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
        bool features;
        NewWindowVerdict verdict;
    } cases[] = {
        {"https://idp.test/authorize", page, true, true, NewWindowVerdict::popup},
        {"", page, true, true, NewWindowVerdict::popup},
        {"about:blank", page, true, false, NewWindowVerdict::popup},
        {"blob:https://app.example.com/1", page, true, false, NewWindowVerdict::popup},
        // A new tab is the browser's.
        {"https://other.test/", user, true, false, NewWindowVerdict::hand_to_desktop},
        {"https://app.example.com/report", user, true, false, NewWindowVerdict::hand_to_desktop},
        {"https://other.test/", page, true, false, NewWindowVerdict::hand_to_desktop},
        {"mailto:a@b.test", page, true, true, NewWindowVerdict::hand_to_desktop},
        // Without the user's gesture, nothing.
        {"https://idp.test/authorize", page, false, true, NewWindowVerdict::refuse},
        {"https://other.test/", user, false, false, NewWindowVerdict::refuse},
        // Never these.
        {"file:///etc/passwd", page, true, true, NewWindowVerdict::refuse},
        {"javascript:alert(1)", page, true, true, NewWindowVerdict::refuse},
        {"dorvatak://localhost/", page, true, true, NewWindowVerdict::refuse},
        {"data:text/html,x", page, true, true, NewWindowVerdict::refuse},
    };
    for (const auto& c : cases) {
        PopupGate gate;
        const auto decision = gate.decide({c.address, c.initiator, c.gesture, c.features}, PopupGate::Clock::now());
        EXPECT_STREQ(name(decision.verdict), name(c.verdict)) << c.address;
        EXPECT_EQ(decision.reason.empty(), decision.verdict != NewWindowVerdict::refuse) << c.address;
    }
}

TEST(PopupGate, OneGestureOpensOneWindow) {
    PopupGate gate;
    const auto start = PopupGate::Clock::now();
    const NewWindowRequest request{"https://idp.test/", Initiator::page, true, true};
    EXPECT_EQ(gate.decide(request, start).verdict, NewWindowVerdict::popup);
    for (int i = 1; i < 50; ++i) {
        EXPECT_EQ(gate.decide(request, start + std::chrono::milliseconds(i)).verdict, NewWindowVerdict::refuse);
    }
    // A refused request does not count as one opened: the next gesture opens a window.
    EXPECT_EQ(gate.decide(request, start + PopupGate::same_gesture).verdict, NewWindowVerdict::popup);
    EXPECT_EQ(gate.decide({"https://x.test/", Initiator::user_link, true, false}, start + 3 * PopupGate::same_gesture)
                  .verdict,
              NewWindowVerdict::hand_to_desktop);
}

TEST(ForeignOriginBar, ShownOnlyOutsideTheApplication) {
    EXPECT_FALSE(bar_for_document(scope, "https://app.example.com/x", true));
    EXPECT_FALSE(bar_for_document(scope, "dorvatak://localhost/", true));
    EXPECT_FALSE(bar_for_document(scope, "dorvatak://elsewhere/", false));
    EXPECT_FALSE(bar_for_document(scope, "about:blank", false));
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
    EXPECT_EQ(popup_title("about:blank", false), "DorvaTak");
}

}  // namespace
}  // namespace dorvatak::navigation
