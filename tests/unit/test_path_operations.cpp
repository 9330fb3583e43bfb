/*
 * Checks the path functions that work on text alone, then the operations through which a page
 * calls them. The first group calls `paths::` directly with tables of inputs. The second goes
 * through the fixture's `call`, where JSON arguments are checked first and the working directory
 * and the user's directories come from fakes. Nothing here needs the named files to exist.
 */
#include <gtest/gtest.h>

#include "operations_fixture.hpp"
#include "paths/path_computations.hpp"

namespace dorvatak {
namespace {

using fakes::OperationsTest;

// The rows below fill these fields by position, so a field added or moved here changes the meaning
// of each row.
struct PathCase {
    std::string input;
    std::string normalized;
    std::string dirname;
    std::string basename;
    std::string extname;
    bool absolute;
};

// Each row is one path and what every single-path computation makes of it.
const PathCase path_cases[] = {
    {"", ".", ".", "", "", false},
    {".", ".", ".", ".", "", false},
    {"..", "..", ".", "..", "", false},
    {"/", "/", "/", "", "", true},
    {"//", "/", "/", "", "", true},
    {"a", "a", ".", "a", "", false},
    {"a/", "a/", ".", "a", "", false},
    {"/a", "/a", "/", "a", "", true},
    {"/a/b/", "/a/b/", "/a", "b", "", true},
    {"/foo/bar//baz/asdf/quux/..", "/foo/bar/baz/asdf", "/foo/bar//baz/asdf/quux", "..", "", true},
    {"./a/./b/../c", "a/c", "./a/./b/..", "c", "", false},
    {"../../x/../y", "../../y", "../../x/..", "y", "", false},
    {"/../../etc", "/etc", "/../..", "etc", "", true},
    {"a/../..", "..", "a/..", "..", "", false},
    {"a/..", ".", "a", "..", "", false},
    {"a/../", "./", "a", "..", "", false},
    {"index.html", "index.html", ".", "index.html", ".html", false},
    {"/tmp/archive.tar.gz", "/tmp/archive.tar.gz", "/tmp", "archive.tar.gz", ".gz", true},
    {".profile", ".profile", ".", ".profile", "", false},
    {"/home/u/.config/", "/home/u/.config/", "/home/u", ".config", "", true},
    {"file.", "file.", ".", "file.", ".", false},
    {"a..", "a..", ".", "a..", ".", false},
    {"dir.d/file", "dir.d/file", "dir.d", "file", "", false},
    {"C:\\Users\\x.txt", "C:\\Users\\x.txt", ".", "C:\\Users\\x.txt", ".txt", false},
    {"/ü/ğış.şarkı.mp3", "/ü/ğış.şarkı.mp3", "/ü", "ğış.şarkı.mp3", ".mp3", true},
};

TEST(PathComputations, EachPathThroughEveryComputation) {
    for (const auto& c : path_cases) {
        SCOPED_TRACE(c.input);
        // `..` at the root is dropped, so `/../../etc` becomes `/etc`, while a relative path keeps
        // the steps it cannot cancel: `../../x/../y` becomes `../../y`. A slash at the end
        // survives, as in `a/../`, which becomes `./`.
        EXPECT_EQ(paths::normalize(c.input), c.normalized);
        // Cuts the text without normalizing it: the doubled slash in `/foo/bar//baz/asdf/quux/..`
        // stays, and its `..` is the last name, not a step up. A slash at the end does not count
        // as a name, so `/a/b/` gives `/a`.
        EXPECT_EQ(paths::dirname(c.input), c.dirname);
        EXPECT_EQ(paths::basename(c.input), c.basename);
        // Starts at the last dot of the last name, so `archive.tar.gz` gives `.gz` and
        // `dir.d/file` gives nothing. A dot that begins the name does not count, as in `.profile`,
        // but one that ends it does: `file.` gives a lone dot.
        EXPECT_EQ(paths::extname(c.input), c.extname);
        EXPECT_EQ(paths::is_absolute(c.input), c.absolute);
    }
}

TEST(PathComputations, JoinAndResolve) {
    struct Case {
        std::vector<std::string> parts;
        std::string joined;
        std::string resolved;  // from the working directory /home/user/work
    };
    // `join` puts the parts together and normalizes, so a later absolute part is just appended.
    // `resolve` starts over at such a part and drops the final slash: `/foo/bar` with `/tmp/file/`
    // joins to `/foo/bar/tmp/file/` but resolves to `/tmp/file`. In the row with four `..`, three
    // lead from the working directory to the root and the fourth stays there, which gives `/x`.
    const Case cases[] = {
        {{}, ".", "/home/user/work"},
        {{""}, ".", "/home/user/work"},
        {{"a", "", "b"}, "a/b", "/home/user/work/a/b"},
        {{"/foo", "bar", "baz/asdf", "quux", ".."}, "/foo/bar/baz/asdf", "/foo/bar/baz/asdf"},
        {{"/foo/bar", "./baz"}, "/foo/bar/baz", "/foo/bar/baz"},
        {{"/foo/bar", "/tmp/file/"}, "/foo/bar/tmp/file/", "/tmp/file"},
        {{"www", "static_files/png/", "../gif/image.gif"},
         "www/static_files/gif/image.gif",
         "/home/user/work/www/static_files/gif/image.gif"},
        {{"..", "..", "..", "..", "x"}, "../../../../x", "/x"},
        {{"a/", "/b/"}, "a/b/", "/b"},
        {{"/"}, "/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.parts));
        EXPECT_EQ(paths::join(c.parts), c.joined);
        EXPECT_EQ(paths::resolve(c.parts, "/home/user/work"), c.resolved);
    }
}

TEST(PathComputations, BasenameTakesOffASuffixThatLeavesSomething) {
    EXPECT_EQ(paths::basename("/a/b.html", ".html"), "b");
    // The slash at the end is removed before the suffix is compared.
    EXPECT_EQ(paths::basename("/a/b.html/", ".html"), "b");
    // The suffix is plain text and need not begin with a dot, so the dot stays in the result.
    EXPECT_EQ(paths::basename("/a/b.html", "html"), "b.");
    // The suffix is the whole name here, and removing it would leave nothing, so the name is kept.
    EXPECT_EQ(paths::basename("/a/.html", ".html"), ".html");
    EXPECT_EQ(paths::basename("/a/b.html", ".htm"), "b.html");
}

class PathOperations : public OperationsTest {};

TEST_F(PathOperations, OperationsComputeOnTheirArguments) {
    EXPECT_EQ(ok(call("path.normalize", {{"path", "/a//b/../c/"}})), "/a/c/");
    EXPECT_EQ(ok(call("path.join", {{"paths", {"a", "b", "../c"}}})), "a/c");
    // The fixture's working directory is `/home/user/work`, and relative parts are resolved from
    // there.
    EXPECT_EQ(ok(call("path.resolve", {{"paths", {"x", "./y"}}})), "/home/user/work/x/y");
    EXPECT_EQ(ok(call("path.dirname", {{"path", "/a/b"}})), "/a");
    EXPECT_EQ(ok(call("path.extname", {{"path", "a.b.c"}})), ".c");
    EXPECT_EQ(ok(call("path.basename", {{"path", "/x/y.txt"}, {"ext", ".txt"}})), "y");
    // A null `ext` counts as not given and is not a type error.
    EXPECT_EQ(ok(call("path.basename", {{"path", "/x/y.txt"}, {"ext", nullptr}})), "y.txt");
    EXPECT_EQ(ok(call("path.is_absolute", {{"path", "rel"}})), false);
    // Without a working directory the root stands in for it.
    backend.working_directory.reset();
    EXPECT_EQ(ok(call("path.resolve", {{"paths", {"x"}}})), "/x");
}

TEST_F(PathOperations, ArgumentsAreCheckedLikeEveryOther) {
    EXPECT_EQ(rejected(call("path.normalize")),
              "invalid args `path` for command `path.normalize`: command path.normalize missing required key path");
    EXPECT_EQ(rejected(call("path.join", {{"paths", "a/b"}})),
              "invalid args `paths` for command `path.join`: invalid type: string \"a/b\", expected an array of "
              "strings");
    // The message names the position of the wrong element, counted from zero; the value 1 happens
    // to stand at index 1.
    EXPECT_EQ(rejected(call("path.resolve", {{"paths", {"a", 1}}})),
              "invalid args `paths` for command `path.resolve`: invalid type: integer `1` at index 1, expected a "
              "string");
    // A payload of raw bytes has no keys to look in, so it gets a message of its own and not the
    // one for a missing key.
    EXPECT_EQ(rejected(call_bytes("path.dirname", {1, 2})),
              "invalid args `path` for command `path.dirname`: command path.dirname expected a value for key path but "
              "the IPC call used a bytes payload");
}

TEST_F(PathOperations, WellKnownDirectories) {
    using desktop::UserDirectory;
    // Directories left out of this map do not exist for the fake desktop, which is what the
    // `downloads` call below relies on.
    app.directories = {{UserDirectory::config, "/home/u/.config"},
                       {UserDirectory::data, "/home/u/.local/share"},
                       {UserDirectory::cache, "/home/u/.cache"},
                       {UserDirectory::music, "/home/u/Müzik"}};
    // The `app_` names append the application's identifier to the user's directory. `app_data` and
    // `app_local_data` lead to the same place, `app_log` is a `logs` directory inside it, and
    // `audio` is a second name for `music`.
    const std::pair<std::string, std::string> cases[] = {
        {"config", "/home/u/.config"},
        {"app_config", "/home/u/.config/com.dorvatak.app"},
        {"app_data", "/home/u/.local/share/com.dorvatak.app"},
        {"app_local_data", "/home/u/.local/share/com.dorvatak.app"},
        {"app_cache", "/home/u/.cache/com.dorvatak.app"},
        {"app_log", "/home/u/.local/share/com.dorvatak.app/logs"},
        {"music", "/home/u/Müzik"},
        {"audio", "/home/u/Müzik"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(ok(call("path.resolve_directory", {{"directory", name}})), expected) << name;
    }
    // The extra path is appended and the result normalized, so `db/..` cancels out and
    // `state.json` lies directly in the application's directory.
    EXPECT_EQ(ok(call("path.resolve_directory", {{"directory", "app_data"}, {"path", "db/../state.json"}})),
              "/home/u/.local/share/com.dorvatak.app/state.json");
    EXPECT_EQ(rejected(call("path.resolve_directory", {{"directory", "downloads"}})),
              "this desktop has no downloads directory");
    const std::string unknown = rejected(call("path.resolve_directory", {{"directory", "Config"}}));
    // `rfind` with position 0 can match only at the start, so this compares the beginning of the
    // message and leaves the rest of the list of names open. The name is refused for its capital
    // letter, as `config` is accepted above.
    EXPECT_EQ(unknown.rfind("invalid args `directory` for command `path.resolve_directory`: invalid value: string "
                            "\"Config\", expected one of home, config, data, ",
                            0),
              0u)
        << unknown;
}

}  // namespace
}  // namespace dorvatak
