/*
 * Checks the rules behind a download that need no desktop: how a suggested name is cleaned,
 * numbered and hidden, how progress becomes events, titles and notices, and which downloads the
 * gate lets through. The name functions are tried call by call with plain strings. The tracker and
 * the gate keep state between calls, so the order of steps in their tests matters: a tracker
 * follows an id from started to finished or failed, and a gate counts automatic downloads until a
 * gesture or a new document.
 */
#include "downloads/download_name.hpp"

#include <gtest/gtest.h>

#include <set>

#include "downloads/download_gate.hpp"
#include "downloads/download_tracker.hpp"
#include "text/texts.hpp"
#include "text/utf8.hpp"

namespace dorvatak::downloads {
namespace {

using namespace std::string_literals;

TEST(DownloadName, HostileSuggestionsBecomeSafeNames) {
    const std::string long_stem(300, 'a');
    // The fields are std::string so that the row with an embedded NUL keeps its full length. Some
    // literals are split because a hex escape takes in every hex digit after it: \xA9 followed by
    // b would be read as one number. The row with 300 letters a keeps only the last extension, 197
    // letters and .gz making 200 bytes.
    const struct {
        std::string suggested;
        std::string name;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"rapor ğüşiöç.xlsx", "rapor ğüşiöç.xlsx"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\Windows\\evil.exe", "evil.exe"},
        {"dir/", std::string(fallback_name)},
        {".", std::string(fallback_name)},
        {"..", std::string(fallback_name)},
        {"...hidden", "hidden"},
        {"", std::string(fallback_name)},
        {"   ", std::string(fallback_name)},
        {"  spaced  .txt  ", "spaced  .txt"},
        {"a\nb\rc\td\x1b[31m.txt", "abcd[31m.txt"},
        {"nul\0byte.txt"s, "nulbyte.txt"},
        {"\x7f\xc2\x85x.txt", "x.txt"},                    // DEL and a C1 control
        {"invoice\xE2\x80\xAEtxt.exe", "invoicetxt.exe"},  // right-to-left override
        {"a\xE2\x80\x8F\xE2\x81\xA6\xE2\x81\xA9"
         "b.png",
         "ab.png"},  // a mark and an isolate
        {"\xEF\xBB\xBF"
         "bom.txt",
         "bom.txt"},
        {"bad\xff\xfe.txt", "bad\xEF\xBF\xBD\xEF\xBF\xBD.txt"},  // not UTF-8
        {long_stem + ".tar.gz", std::string(197, 'a') + ".gz"},
        {std::string(250, 'b'), std::string(200, 'b')},
    };
    for (const auto& c : cases) {
        const std::string name = safe_download_name(c.suggested);
        EXPECT_EQ(name, c.name) << c.suggested;
        EXPECT_LE(name.size(), max_name_bytes);
        EXPECT_TRUE(text::is_valid_utf8(name));
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name.front(), '.');
    }
}

TEST(DownloadName, LongMultibyteNamesAreCutOnACharacterBoundary) {
    std::string suggested;
    for (int i = 0; i < 150; ++i) suggested += "ğ";  // two bytes each
    // That makes 304 bytes, over the limit, so the stem has to give way and not the extension. A
    // cut between the two bytes of a letter would fail the UTF-8 check.
    suggested += ".txt";
    const std::string name = safe_download_name(suggested);
    EXPECT_LE(name.size(), max_name_bytes);
    EXPECT_TRUE(text::is_valid_utf8(name));
    EXPECT_TRUE(name.ends_with(".txt"));
}

TEST(DownloadName, NumberedNamesKeepTheExtensionAndTheLimit) {
    EXPECT_EQ(numbered_name("report.pdf", 1), "report (1).pdf");
    // The number goes before the last extension only; a name without one, as below, gets it at the
    // end.
    EXPECT_EQ(numbered_name("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(numbered_name("README", 3), "README (3)");
    const std::string at_limit = std::string(196, 'c') + ".txt";
    // The name is already at 200 bytes and " (12)" needs 5, so the stem shrinks from 196 to 191:
    // 191 + 5 + 4 is 200 again.
    const std::string numbered = numbered_name(at_limit, 12);
    EXPECT_EQ(numbered.size(), max_name_bytes);
    EXPECT_TRUE(numbered.ends_with(" (12).txt"));
}

TEST(DownloadName, FreeNameNeverTakesAnExistingOne) {
    std::set<std::string> existing{"a.txt", "a (1).txt", "a (2).txt"};
    const auto taken = [&](const std::string& n) { return existing.contains(n); };
    // The plain name is tried first, then the numbers from 1 up; 1 and 2 are taken here, so 3 is
    // the answer.
    EXPECT_EQ(free_name("a.txt", taken), "a (3).txt");
    EXPECT_EQ(free_name("b.txt", taken), "b.txt");
    // When every name is taken the search gives up with an empty result instead of running on
    // forever, so a caller has to handle that.
    EXPECT_FALSE(free_name("x", [](const std::string&) { return true; }));
}

TEST(DownloadName, PartialNameIsHiddenAndDistinct) {
    const std::string partial = partial_name("report.pdf", "12-3");
    EXPECT_EQ(partial, ".report.pdf.12-3.part");
    EXPECT_NE(partial, "report.pdf");
    // The dots, the 200-byte name, the 16-byte tag and the ending come to 223 bytes, within the
    // 255 that common Linux file systems allow for a name.
    EXPECT_LE(partial_name(std::string(200, 'x'), "4294967295-99999").size(), 255u);
}

TEST(DownloadTracker, EventsCarryTheNameOnly) {
    DownloadTracker tracker;
    EXPECT_EQ(tracker.started(1, "a.bin", 1000),
              (Json{{"id", 1}, {"state", "started"}, {"received", 0}, {"total", 1000}, {"name", "a.bin"}}));
    EXPECT_FALSE(tracker.progressed(1, 5, std::nullopt));  // under a percent
    // No total is given with this report, so the 1000 from started() still holds and 500 makes 50
    // percent.
    const auto progress = tracker.progressed(1, 500, std::nullopt);
    ASSERT_TRUE(progress);
    EXPECT_EQ((*progress)["state"], "progress");
    EXPECT_EQ((*progress)["received"], 500);
    EXPECT_EQ(tracker.window_title("DorvaTak"), "DorvaTak · indiriliyor %50");
    EXPECT_DOUBLE_EQ(*tracker.overall_progress(), 0.5);
    const Json finished = tracker.finished(1, "a (1).bin");
    EXPECT_EQ(finished["state"], "finished");
    EXPECT_EQ(finished["name"], "a (1).bin");
    // The total becomes the 500 bytes that were received, not the 1000 declared at the start.
    EXPECT_EQ(finished["total"], 500);
    EXPECT_EQ(tracker.window_title("DorvaTak"), "DorvaTak");
    EXPECT_FALSE(tracker.overall_progress());
}

TEST(DownloadTracker, UnknownSizesAndFailures) {
    DownloadTracker tracker;
    EXPECT_EQ(tracker.started(7, "x", std::nullopt)["total"], nullptr);
    // Without a total there is no percent to go by, so the bytes since the last event decide: 1000
    // are too few to tell the page, 70000 are enough.
    EXPECT_FALSE(tracker.progressed(7, 1000, std::nullopt));
    EXPECT_TRUE(tracker.progressed(7, 70000, std::nullopt));
    EXPECT_EQ(tracker.window_title("DorvaTak"), "DorvaTak · indiriliyor");
    // Only the id is passed; the name in the event is the one remembered from started().
    const Json failed = tracker.failed(7);
    EXPECT_EQ(failed["state"], "failed");
    EXPECT_EQ(failed["name"], "x");
    EXPECT_FALSE(tracker.progressed(7, 80000, std::nullopt));  // over
    EXPECT_NE(tracker.finished_notice("x").body.find("x"), std::string::npos);
    EXPECT_NE(tracker.failed_notice("x").title, tracker.finished_notice("x").title);
}

// Whose download it is, by what the engine tells; with a gesture any of them may download.
TEST(DownloadGate, OnlyTheApplicationsOwnDocumentDownloadsWithoutAGesture) {
    const navigation::AppScope scope("https://app.example", "dorvatak://localhost");
    const std::string app = "https://app.example/list";
    const std::string other = "https://other.example/";
    // The facts are, in order, the address, whether the download belongs to the window's own page,
    // whether it is the top document's load (empty when no response told), and the committed
    // document. The look-alike host begins with the application's, so comparing prefixes would
    // wrongly admit it.
    const struct {
        const char* what;
        DownloadFacts facts;
        bool from_application;
    } cases[] = {
        {"the top document's attachment", {"https://app.example/a.bin", true, true, app}, true},
        {"the top document's attachment from another server", {"https://cdn.example/a.bin", true, true, app}, true},
        {"a frame's attachment", {"https://other.example/a.bin", true, false, app}, false},
        {"a frame's attachment, the address the application's", {"https://app.example/a.bin", true, false, app}, false},
        {"a blob made by the application", {"blob:https://app.example/5d1c", true, std::nullopt, app}, true},
        {"a blob made by another site", {"blob:https://other.example/5d1c", true, std::nullopt, app}, false},
        {"a link with a download attribute of the application",
         {"https://app.example/x", true, std::nullopt, app},
         true},
        {"a link with a download attribute of another site",
         {"https://other.example/x", true, std::nullopt, app},
         false},
        {"a data address, whose maker nothing names", {"data:text/csv,a", true, std::nullopt, app}, false},
        {"a pop-up's download", {"https://app.example/a.bin", false, std::nullopt, app}, false},
        {"another site in the window", {"https://other.example/a.bin", true, true, other}, false},
        {"another site's blob there", {"blob:https://other.example/5d1c", true, std::nullopt, other}, false},
        {"before any document", {"https://app.example/a.bin", true, true, ""}, false},
        {"the shell's own page", {"https://app.example/a.bin", true, true, "dorvatak://localhost/"}, false},
        {"a look-alike host", {"blob:https://app.example.other.example/1", true, std::nullopt, app}, false},
    };
    for (const auto& c : cases) {
        // The gate counts what it allows, so one gate for all rows would start refusing the
        // application's own downloads after the third.
        DownloadGate gate(scope);
        EXPECT_EQ(gate.from_application(c.facts), c.from_application) << c.what;
        EXPECT_EQ(gate.decide(c.facts).allowed, c.from_application) << c.what;
        DownloadFacts with_gesture = c.facts;
        with_gesture.user_gesture = true;
        EXPECT_TRUE(gate.decide(with_gesture).allowed) << c.what;
    }
    DownloadGate gate(scope);
    EXPECT_EQ(gate.decide({"https://other.example/a.bin", true, false, app}).reason,
              text::text(text::Key::download_refused_elsewhere));
}

TEST(DownloadGate, AFewAutomaticDownloadsInARowUntilTheUserActsOrTheDocumentChanges) {
    const navigation::AppScope scope("https://app.example", "dorvatak://localhost");
    DownloadGate gate(scope);
    const DownloadFacts automatic{"blob:https://app.example/1", true, std::nullopt, "https://app.example/"};
    DownloadFacts clicked = automatic;
    clicked.user_gesture = true;
    // Plays one letter per step: n changes the document and adds nothing to the result, g asks
    // with a gesture, and a asks without one. The gate lives on between runs, so each expected
    // string depends on the runs before it.
    const auto run = [&](const std::string& steps) {
        std::string got;
        for (const char step : steps) {
            if (step == 'n') {
                gate.document_changed();
                continue;
            }
            got += gate.decide(step == 'g' ? clicked : automatic).allowed ? '+' : '-';
        }
        return got;
    };
    // The expected strings below are spelled out for a limit of three and must be rewritten if it
    // changes.
    static_assert(DownloadGate::automatic_in_a_row == 3);
    EXPECT_EQ(run("aaaaa"), "+++--");
    EXPECT_EQ(gate.decide(automatic).reason, text::text(text::Key::download_refused_in_a_row));
    // A gesture always downloads, and lets a few more come after it.
    EXPECT_EQ(run("gaaaa"), "++++-");
    EXPECT_EQ(run("naaaa"), "+++-");
    EXPECT_EQ(run("gggg"), "++++");
    // Refusals elsewhere do not use up the application's.
    EXPECT_EQ(run("n"), "");
    EXPECT_FALSE(gate.decide({"blob:https://other.example/1", true, std::nullopt, "https://app.example/"}).allowed);
    EXPECT_EQ(run("aaa"), "+++");
}

TEST(DownloadGate, ADeclaredSizeMustFitTheFreeSpace) {
    const std::uint64_t gib = std::uint64_t{1} << 30;
    // A size equal to the free space fits, and an unknown on either side is no reason to refuse.
    // In the last row, adding even one byte to the declared size would wrap to zero and seem to
    // fit.
    const struct {
        std::optional<std::uint64_t> declared;
        std::optional<std::uint64_t> free;
        bool fits;
    } cases[] = {
        {2 * gib, gib, false},
        {gib, gib, true},
        {gib + 1, gib, false},
        {0, 0, true},
        {std::nullopt, 0, true},
        {2 * gib, std::nullopt, true},
        {UINT64_MAX, UINT64_MAX - 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fits_free_space(c.declared, c.free), c.fits)
            << c.declared.value_or(0) << " in " << c.free.value_or(0);
    }
    DownloadTracker tracker;
    const auto notice = tracker.no_room_notice("big.iso");
    EXPECT_EQ(notice.title, tracker.failed_notice("big.iso").title);
    // The texts are written out in full here, while the handler's tests compare with what the
    // tracker returns.
    EXPECT_EQ(notice.body, "big.iso indirilemedi: İndirilenler klasöründe yeterli boş yer yok.");
    EXPECT_EQ(tracker.kept_notice("a.txt", ".a.txt.1-2.part").body,
              "a.txt adı dolu olduğundan İndirilenler klasörüne .a.txt.1-2.part adıyla kaydedildi.");
}

}  // namespace
}  // namespace dorvatak::downloads
