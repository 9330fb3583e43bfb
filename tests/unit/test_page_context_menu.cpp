/*
 * Checks which context menu entries a page keeps and for which links the entry that opens the
 * system browser is offered. `keeps` judges an action together with its target and the
 * application's scope, while `offers_open_in_browser` looks at the target alone, so the scope
 * plays no part there. Both tests are tables, and a new rule is a new row.
 */
#include "context_menu/page_context_menu.hpp"

#include <gtest/gtest.h>

namespace dorvatak::context_menu {
namespace {

// The port counts: `look_alike` below has 8444 where this has 8443, and is treated as foreign.
const navigation::AppScope scope{"https://app.example:8443", "dorvatak://localhost"};

TEST(PageContextMenu, KeepsWhatAnApplicationOffersAndNoBrowserItems) {
    const Target none{};
    const Target own{"https://app.example:8443/mail/42"};
    const Target embedded{"dorvatak://localhost/index.html"};
    const Target foreign{"https://other.example/article"};
    const Target look_alike{"https://app.example:8444/mail/42"};
    struct Case {
        Action action;
        const Target& target;
        bool kept;
    };
    // The target decides for opening a link in a new window: `own` and `embedded` lie within the
    // scope and are kept, the rest are not. Downloading a link is refused for own and foreign
    // links alike, and copying a link is kept for both.
    const Case cases[] = {
        {Action::go_back, none, false},
        {Action::go_forward, none, false},
        {Action::stop, none, false},
        {Action::reload, none, false},
        {Action::inspect_element, none, true},
        {Action::other, none, true},  // editing, spelling, media controls
        {Action::open_link, own, false},
        {Action::download_link, own, false},
        {Action::download_link, foreign, false},
        {Action::copy_link, own, true},
        {Action::copy_link, foreign, true},
        // A new window only for the application's own links, which the shell keeps.
        {Action::open_link_in_new_window, own, true},
        {Action::open_link_in_new_window, embedded, true},
        {Action::open_link_in_new_window, foreign, false},
        {Action::open_link_in_new_window, look_alike, false},
        {Action::open_link_in_new_window, none, false},
        {Action::open_image_in_new_window, none, false},
        {Action::open_frame_in_new_window, none, false},
        {Action::open_media_in_new_window, none, false},
        {Action::download_image, none, true},
        {Action::copy_image, own, true},
        {Action::copy_image_address, none, true},
        {Action::download_media, none, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keeps(c.action, c.target, scope), c.kept)
            << static_cast<int>(c.action) << " on " << (c.target.link.empty() ? "no link" : c.target.link);
    }
}

TEST(PageContextMenu, OffersTheBrowserForWebLinksOnly) {
    const struct {
        const char* link;
        bool offered;
    } cases[] = {
        {"https://other.example/article", true},
        {"http://other.example/", true},
        {"https://app.example:8443/mail/42", true},
        {"mailto:destek@example.com", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"dorvatak://localhost/", false},
        {"", false},
        {"not a link", false},
    };
    // http and https pass, the application's own address included. Other schemes, an empty link
    // and text that is no address get no entry.
    for (const auto& c : cases) EXPECT_EQ(offers_open_in_browser({c.link}), c.offered) << c.link;
    EXPECT_EQ(open_in_browser_label(), "Bağlantıyı Tarayıcıda Aç");
}

}  // namespace
}  // namespace dorvatak::context_menu
