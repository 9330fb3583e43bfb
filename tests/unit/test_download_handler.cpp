// The downloads as the desktop drives them: the engine's facts in the order the GTK backend
// reports them, the verdicts it carries out, and what the page, the window and the desktop
// are told on the way.
#include "downloads/download_handler.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fake_desktop.hpp"
#include "text/texts.hpp"

namespace dorvatak::downloads {
namespace {

using Clock = DownloadHandler::Clock;

// Keeps the disk as a set of paths and records what the handler asks of the desktop. Nothing here
// writes a file: a test inserts the partial path itself after destination_asked, playing the
// engine, so that the later move or removal has something to act on.
class FakeDesk final : public desktop::DownloadDesk {
public:
    // When this is empty the handler writes to Downloads under home_directory(), as the test of
    // final names expects.
    std::optional<std::string> directory = "/home/u/İndirilenler";
    std::set<std::string> files;
    std::set<std::string> folders;
    std::optional<std::uint64_t> free;
    // Names another program takes just before each move, in turn.
    std::vector<std::string> raced;
    bool moves_fail = false;
    std::vector<std::string> removed;
    std::vector<std::string> titles;
    std::vector<std::optional<double>> shares;
    std::vector<desktop::DownloadNotification> notices;

    std::optional<std::string> downloads_directory() override { return directory; }
    std::string home_directory() override { return "/home/u"; }
    void make_directory(const std::string& path) override { folders.insert(path); }
    bool taken(const std::string& path) override { return files.contains(path); }
    // Takes one raced name per call, before looking at the target, so a name that was free when
    // the handler chose it is occupied by the time of the move. With raced holding a.txt, the
    // first move to a.txt gives target_exists; the next, to a (1).txt, finds raced empty and
    // succeeds.
    desktop::MoveOutcome move_without_replacing(const std::string& from, const std::string& to) override {
        if (!raced.empty()) {
            files.insert(raced.front());
            raced.erase(raced.begin());
        }
        if (moves_fail) return desktop::MoveOutcome::failed;
        if (files.contains(to)) return desktop::MoveOutcome::target_exists;
        files.erase(from);
        files.insert(to);
        return desktop::MoveOutcome::moved;
    }
    void remove_unfinished(const std::string& path) override {
        removed.push_back(path);
        files.erase(path);
    }
    std::optional<std::uint64_t> free_space(const std::string&) override { return free; }
    // Title and share are pushed in the same call, so the last entries of the two lists belong
    // together.
    void show_progress(const std::string& title, std::optional<double> share) override {
        titles.push_back(title);
        shares.push_back(share);
    }
    void notify(const desktop::DownloadNotification& notification) override { notices.push_back(notification); }
    // A fixed tag makes partial names predictable: the first download, if called a.txt, is written
    // to .a.txt.4242-1.part, and the second download gets 4242-2.
    std::string process_tag() override { return "4242"; }
};

constexpr const char* app_page = "https://app.example/home";
constexpr const char* app_file = "https://app.example/files/report.pdf";

// Gives each test an open desk and a clock it moves by hand. The handler is declared last because
// it is built from scope, and because members are destroyed in reverse: it goes before the app and
// the desk it was given.
class DownloadHandlerTest : public ::testing::Test {
protected:
    navigation::AppScope scope{"https://app.example", "dorvatak://localhost"};
    fakes::FakeApplication app;
    FakeDesk desk;
    Clock::time_point now{};
    DownloadHandler handler{scope, "DorvaTak", [this] { return now; }};

    DownloadHandlerTest() { handler.desk_opened(app, desk); }

    // A download the application's page started itself, through to the engine's question of
    // where to write.
    std::int64_t start(std::string_view suggested, std::optional<std::uint64_t> declared = 100) {
        // Committing the page anew also clears the count of automatic downloads, so repeated calls
        // of start() do not run into the limit.
        handler.document_committed(app_page);
        const auto id = handler.started("blob:https://app.example/5f1c", true);
        EXPECT_TRUE(id);
        const auto destination = handler.destination_asked(*id, suggested, declared);
        desk.files.insert(destination.path);
        return *id;
    }
    std::vector<std::string> states() const {
        std::vector<std::string> list;
        for (const auto& e : app.emitted) {
            EXPECT_EQ(e.target, "main");
            EXPECT_EQ(e.event, download_event);
            list.push_back(e.payload["state"].get<std::string>());
        }
        return list;
    }
};

TEST_F(DownloadHandlerTest, ResponsesAreJudgedByTheirDocumentAndTheGestureThatAskedForThem) {
    // The last three rows differ only in the click and its age: without one the response is
    // refused, with one it is a download, and 11 seconds after the click it is refused again. An
    // empty later means zero seconds.
    const struct {
        const char* name;
        const char* committed;
        bool gesture;
        std::chrono::seconds later;  // from the navigation to its response
        bool attachment;
        bool top_document_load;
        ResponseVerdict verdict;
    } cases[] = {
        {"an ordinary response", app_page, false, {}, false, true, ResponseVerdict::not_a_download},
        {"the application's own load", app_page, false, {}, true, true, ResponseVerdict::download},
        {"a frame of the application's", app_page, false, {}, true, false, ResponseVerdict::refuse},
        {"another site's page", "https://other.example/", false, {}, true, true, ResponseVerdict::refuse},
        {"another site's page, clicked", "https://other.example/", true, {}, true, true, ResponseVerdict::download},
        {"a click long ago", "https://other.example/", true, std::chrono::seconds(11), true, true,
         ResponseVerdict::refuse},
    };
    for (const auto& c : cases) {
        // A new handler for each row keeps one row's clicks and automatic count out of the next.
        // The clock is shared and simply runs on, since what matters is the gap between a
        // navigation and its response.
        DownloadHandler fresh{scope, "DorvaTak", [this] { return now; }};
        fresh.desk_opened(app, desk);
        fresh.document_committed(c.committed);
        fresh.navigation_asked(app_file, c.gesture);
        now += c.later;
        EXPECT_EQ(fresh.response_arrived(app_file, c.attachment, c.top_document_load), c.verdict) << c.name;
    }
}

TEST_F(DownloadHandlerTest, TheLatestNavigationToAnAddressSaysWhetherItWasClicked) {
    // With another site's page committed, only a click can admit the attachment, so the verdict
    // shows which navigation was remembered.
    handler.document_committed("https://other.example/");
    handler.navigation_asked(app_file, true);
    // The same address without a click replaces the earlier click, hence the refusal below.
    handler.navigation_asked(app_file, false);
    EXPECT_EQ(handler.response_arrived(app_file, true, true), ResponseVerdict::refuse);
    handler.navigation_asked(app_file, true);
    EXPECT_EQ(handler.response_arrived(app_file, true, true), ResponseVerdict::download);
}

TEST_F(DownloadHandlerTest, APageThatDownloadsOnItsOwnIsStoppedUntilTheNextDocument) {
    handler.document_committed(app_page);
    // No navigation was announced, so there is no click and each admission counts. With a limit of
    // three, the first three responses pass and the fourth is refused.
    for (unsigned i = 0; i < DownloadGate::automatic_in_a_row; ++i) {
        EXPECT_EQ(handler.response_arrived(app_file, true, true), ResponseVerdict::download) << i;
    }
    EXPECT_EQ(handler.response_arrived(app_file, true, true), ResponseVerdict::refuse);
    handler.document_committed(app_page);
    EXPECT_EQ(handler.response_arrived(app_file, true, true), ResponseVerdict::download);
}

TEST_F(DownloadHandlerTest, AnAdmittedResponseStartsWithoutASecondJudgementAndOthersAreJudged) {
    handler.document_committed(app_page);
    // Each admitted response leaves one admission for its address, which a later started() with
    // that address spends.
    for (unsigned i = 0; i < DownloadGate::automatic_in_a_row; ++i) handler.response_arrived(app_file, true, true);
    // The responses were admitted: their downloads start although the page has had its share.
    for (unsigned i = 0; i < DownloadGate::automatic_in_a_row; ++i) EXPECT_TRUE(handler.started(app_file, true));
    // Three admissions were left and three are spent, so this start is judged by itself, and the
    // page's share is used up.
    EXPECT_FALSE(handler.started(app_file, true));
    // A pop-up's download without a click, and a data address, come from nobody the shell knows.
    handler.document_committed(app_page);
    EXPECT_FALSE(handler.started("https://app.example/x.zip", false));
    EXPECT_FALSE(handler.started("data:text/plain,hi", true));
    EXPECT_TRUE(handler.started("blob:https://app.example/77", true));
}

TEST_F(DownloadHandlerTest, ADownloadIsWrittenHiddenAndMovedToItsSafeName) {
    handler.document_committed(app_page);
    const auto id = handler.started(app_file, true);
    ASSERT_TRUE(id);
    // The path parts and the leading dot are dropped, leaving bashrc. The dot in the partial path
    // below is the one that hides an unfinished file, not the suggested one.
    const auto destination = handler.destination_asked(*id, "../../.bashrc", 1000);
    EXPECT_FALSE(destination.cancel);
    EXPECT_EQ(destination.path, "/home/u/İndirilenler/.bashrc.4242-1.part");
    EXPECT_TRUE(desk.folders.contains("/home/u/İndirilenler"));
    desk.files.insert(destination.path);
    ASSERT_EQ(app.emitted.size(), 1u);
    // The payload is compared whole, so an extra field, such as the folder's path, would fail
    // here.
    EXPECT_EQ(app.emitted[0].payload,
              (Json{{"id", *id}, {"state", "started"}, {"received", 0}, {"total", 1000}, {"name", "bashrc"}}));
    EXPECT_EQ(desk.titles.back(), text::filled(text::Key::downloading_title_with_share, {"DorvaTak", "0"}));

    handler.received(*id, 5, 1000);  // under a percent: the page is not told
    handler.received(*id, 600, 1000);
    EXPECT_EQ(states(), (std::vector<std::string>{"started", "progress"}));
    EXPECT_EQ(desk.shares.back(), 0.6);

    handler.finished(*id);
    EXPECT_TRUE(desk.files.contains("/home/u/İndirilenler/bashrc"));
    EXPECT_FALSE(desk.files.contains(destination.path));
    EXPECT_EQ(app.emitted.back().payload["name"], "bashrc");
    EXPECT_EQ(app.emitted.back().payload["state"], "finished");
    ASSERT_EQ(desk.notices.size(), 1u);
    // The wording is taken from a separate tracker, so this checks which notice was sent, and for
    // which name, without repeating the text.
    const auto expected = DownloadTracker{}.finished_notice("bashrc");
    EXPECT_EQ(desk.notices[0].title, expected.title);
    EXPECT_EQ(desk.notices[0].body, expected.body);
    EXPECT_EQ(desk.notices[0].action_label, text::text(text::Key::download_open_folder));
    EXPECT_EQ(desk.notices[0].folder, "/home/u/İndirilenler");
    // Nothing is under way: the title and the launcher are back to rest.
    EXPECT_EQ(desk.titles.back(), "DorvaTak");
    EXPECT_EQ(desk.shares.back(), std::nullopt);
    EXPECT_TRUE(desk.removed.empty());
}

TEST_F(DownloadHandlerTest, TheFinishedFileNeverReplacesAnother) {
    // existing holds names there from the start, raced those that appear during a move. kept marks
    // the row where the move fails: the file then stays under its partial name, and the page and
    // the notice are given that name.
    const struct {
        const char* name;
        std::set<std::string> existing;
        std::vector<std::string> raced;
        bool moves_fail;
        std::string final_name;
        bool kept;
    } cases[] = {
        {"a free name", {}, {}, false, "a.txt", false},
        {"the name taken", {"a.txt"}, {}, false, "a (1).txt", false},
        {"two names taken", {"a.txt", "a (1).txt"}, {}, false, "a (2).txt", false},
        {"taken during the move", {}, {"a.txt"}, false, "a (1).txt", false},
        {"the move fails", {}, {}, true, ".a.txt.4242-1.part", true},
    };
    for (const auto& c : cases) {
        FakeDesk fresh_desk;
        fresh_desk.directory = std::nullopt;  // the XDG default, under the home folder
        for (const auto& n : c.existing) fresh_desk.files.insert("/home/u/Downloads/" + n);
        for (const auto& n : c.raced) fresh_desk.raced.push_back("/home/u/Downloads/" + n);
        fresh_desk.moves_fail = c.moves_fail;
        fakes::FakeApplication fresh_app;
        // No clock is passed: nothing here is clicked, so no verdict hangs on the time.
        DownloadHandler fresh{scope, "DorvaTak"};
        fresh.desk_opened(fresh_app, fresh_desk);
        fresh.document_committed(app_page);
        const auto id = fresh.started(app_file, true);
        ASSERT_TRUE(id) << c.name;
        fresh_desk.files.insert(fresh.destination_asked(*id, "a.txt", std::nullopt).path);
        fresh.finished(*id);
        EXPECT_EQ(fresh_app.emitted.back().payload["name"], c.final_name) << c.name;
        EXPECT_TRUE(fresh_desk.files.contains("/home/u/Downloads/" + c.final_name)) << c.name;
        for (const auto& n : c.existing) EXPECT_TRUE(fresh_desk.files.contains("/home/u/Downloads/" + n)) << c.name;
        ASSERT_EQ(fresh_desk.notices.size(), 1u) << c.name;
        const auto expected = c.kept ? DownloadTracker{}.kept_notice("a.txt", c.final_name)
                                     : DownloadTracker{}.finished_notice(c.final_name);
        EXPECT_EQ(fresh_desk.notices[0].body, expected.body) << c.name;
        // Even when the move fails the content has arrived in full, so removing the partial file
        // would lose a finished download.
        EXPECT_TRUE(fresh_desk.removed.empty()) << c.name;
    }
}

TEST_F(DownloadHandlerTest, AFailureLeavesNothingBehindAndIsToldOnce) {
    const auto id = start("a.txt");
    const std::string partial = "/home/u/İndirilenler/.a.txt.4242-1.part";
    // The first report removes the partial file, tells the page and notifies. The download is then
    // no longer followed, so the second report and the finish change nothing.
    handler.failed(id);
    handler.failed(id);
    // The engine ends a failed download as well.
    handler.finished(id);
    EXPECT_EQ(states(), (std::vector<std::string>{"started", "failed"}));
    EXPECT_EQ(desk.removed, std::vector<std::string>{partial});
    ASSERT_EQ(desk.notices.size(), 1u);
    EXPECT_EQ(desk.notices[0].body, DownloadTracker{}.failed_notice("a.txt").body);
    EXPECT_FALSE(desk.files.contains("/home/u/İndirilenler/a.txt"));
    EXPECT_EQ(desk.titles.back(), "DorvaTak");
}

TEST_F(DownloadHandlerTest, ADownloadThatCannotFitIsCancelledAtOnceAndSaysWhy) {
    // 11 bytes are declared below against these 10, so a single byte too many is enough to cancel.
    desk.free = 10;
    handler.document_committed(app_page);
    const auto id = handler.started(app_file, true);
    const auto destination = handler.destination_asked(*id, "big.iso", 11);
    EXPECT_TRUE(destination.cancel);
    // The engine reports the cancel as a failure.
    handler.failed(*id);
    handler.finished(*id);
    // The one notice is about the room; the failure reported after the cancel must not add a
    // general one.
    ASSERT_EQ(desk.notices.size(), 1u);
    EXPECT_EQ(desk.notices[0].body, DownloadTracker{}.no_room_notice("big.iso").body);
    // What the size or the free space does not say is no reason to refuse.
    const auto unknown = handler.started("blob:https://app.example/2", true);
    EXPECT_FALSE(handler.destination_asked(*unknown, "b.iso", std::nullopt).cancel);
    desk.free = std::nullopt;
    const auto no_free = handler.started("blob:https://app.example/3", true);
    EXPECT_FALSE(handler.destination_asked(*no_free, "c.iso", 1 << 30).cancel);
}

TEST_F(DownloadHandlerTest, FactsOfDownloadsNotFollowedChangeNothing) {
    // No started() gave out 99. Stray reports are ignored, but destination_asked has to answer,
    // and it answers with a cancel so that the engine writes nothing for an unknown download.
    handler.received(99, 10, 10);
    handler.failed(99);
    handler.finished(99);
    EXPECT_TRUE(handler.destination_asked(99, "a.txt", 1).cancel);
    EXPECT_TRUE(app.emitted.empty());
    EXPECT_TRUE(desk.notices.empty());
    EXPECT_TRUE(desk.removed.empty());
}

TEST_F(DownloadHandlerTest, DownloadsUnderWayWhenTheWindowGoesLeaveNothingHalfWritten) {
    const auto first = start("a.txt");
    start("b.txt");
    // Finishing the first moves its file to its final name, so closing the desk has only the
    // second one's partial file to remove.
    handler.finished(first);
    handler.desk_closing();
    EXPECT_EQ(desk.removed, std::vector<std::string>{"/home/u/İndirilenler/.b.txt.4242-2.part"});
    EXPECT_TRUE(desk.files.contains("/home/u/İndirilenler/a.txt"));
}

TEST_F(DownloadHandlerTest, WithoutAnOpenDeskTheEngineCancelsEveryDownload) {
    DownloadHandler unopened{scope, "DorvaTak", [this] { return now; }};
    // This page and blob do start a download on an open desk, so the refusal comes from
    // desk_opened() not having been called.
    unopened.document_committed(app_page);
    EXPECT_FALSE(unopened.started("blob:https://app.example/5f1c", true));

    handler.desk_closing();
    // A new commit clears the automatic count, so the refusal that follows is due to the closed
    // desk, which a commit does not reopen.
    handler.document_committed(app_page);
    EXPECT_FALSE(handler.started("blob:https://app.example/5f1c", true));
    EXPECT_TRUE(app.emitted.empty());
}

}  // namespace
}  // namespace dorvatak::downloads
