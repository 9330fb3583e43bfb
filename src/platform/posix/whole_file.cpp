/*
 * Replaces, reads and removes single files through a descriptor of their directory: a path is
 * split into directory and name, the directory is opened, and later calls name the entry relative
 * to it, so they act in the same directory even if its path changes meanwhile. A replacement is
 * written in full and synced before a rename puts it over the target. The code that makes
 * temporary names and the cleanup that recognises them share one alphabet and one length. Failures
 * are mapped from errno, so it has to be read before another call can change it.
 */
#include "platform/posix/whole_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/posix/descriptor.hpp"

namespace dorvatak::posix {

namespace {

// Names are both made and recognised with these letters: one dropped here would leave files made
// with it beyond the cleanup's reach.
constexpr std::string_view name_letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The cleanup accepts exactly this many letters, so a new value strands the leftovers made with
// the old one.
constexpr std::size_t random_part = 6;
constexpr int name_attempts = 100;

// Owns the stream and, through it, the descriptor it reads from; a copy would close both twice.
class Directory {
public:
    explicit Directory(DIR* dir) : dir_(dir) {}
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory() {
        if (dir_) closedir(dir_);
    }
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

struct Place {
    std::string directory;
    std::string name;
};

// Splits at the last slash: "/a/b/c" gives "/a/b" and "c", "/c" gives "/" and "c", a bare "c"
// gives "." and "c". A trailing slash leaves the name empty, which a replacement refuses.
Place place_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

desktop::FileOutcome outcome_of(int error) {
    using desktop::FileOutcome;
    switch (error) {
    case ENOTDIR:
    case EEXIST: return FileOutcome::not_a_directory;
    case ELOOP: return FileOutcome::link;
    case EACCES:
    case EPERM:
    case EROFS: return FileOutcome::not_permitted;
    case ENOSPC:
    case EDQUOT: return FileOutcome::no_space;
    default: return FileOutcome::failed;
    }
}

// Creates the missing levels from the top: "/a/b/c" tries "/a", "/a/b" and then the whole path,
// where npos makes substr take everything and ends the loop. The search starts at 1 so that a
// leading slash never yields an empty prefix.
desktop::FileOutcome make_directories(const std::string& directory, Links links) {
    for (std::size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
        const std::string prefix = directory.substr(0, end);
        // EEXIST also covers a file standing at that level: in the middle it makes the next mkdir
        // fail with ENOTDIR, at the end the check after the loop finds it.
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return outcome_of(errno);
        if (end == std::string::npos) break;
    }
    struct stat info = {};
    // lstat reports a link in the last component as itself, while stat looks through it, so the
    // link result can come only with `refused`. Links in earlier components are followed either
    // way.
    const int found = links == Links::refused ? lstat(directory.c_str(), &info) : stat(directory.c_str(), &info);
    if (found != 0) return outcome_of(errno);
    if (S_ISLNK(info.st_mode)) return desktop::FileOutcome::link;
    return S_ISDIR(info.st_mode) ? desktop::FileOutcome::done : desktop::FileOutcome::not_a_directory;
}

std::string temporary_name(const std::string& name, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> letter(0, name_letters.size() - 1);
    std::string result = name + ".";
    for (std::size_t i = 0; i < random_part; ++i) result.push_back(name_letters[letter(random)]);
    return result;
}

// For "prefs", "prefs.aB3xY9" matches, while "prefs.json" is too short. The length is compared
// first, which keeps the index of the dot in range.
bool is_temporary_name_of(std::string_view candidate, std::string_view name) {
    if (candidate.size() != name.size() + 1 + random_part || !candidate.starts_with(name) ||
        candidate[name.size()] != '.') {
        return false;
    }
    const auto tail = candidate.substr(name.size() + 1);
    return tail.find_first_not_of(name_letters) == std::string_view::npos;
}

// A write may take only part of the bytes, so the rest is offered again until none is left. Empty
// input succeeds without a call.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Gives the nameless file `fd` a free temporary name in the directory; empty on failure.
std::string link_nameless(int fd, int directory_fd, const std::string& name, std::mt19937& random) {
    // This path is a link to the open file, and AT_SYMLINK_FOLLOW makes linkat go through it;
    // otherwise the link itself would be the source.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        std::string candidate = temporary_name(name, random);
        if (linkat(AT_FDCWD, self.c_str(), directory_fd, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) return candidate;
        if (errno == EEXIST) continue;
        // Without /proc the descriptor itself can be linked, by a process allowed to.
        if (errno != ENOENT || linkat(fd, "", directory_fd, candidate.c_str(), AT_EMPTY_PATH) != 0) return {};
        return candidate;
    }
    return {};
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view bytes) {
    return replace_whole_file(path, bytes, Links::followed) == desktop::FileOutcome::done;
}

desktop::FileOutcome replace_whole_file(const std::string& path, std::string_view bytes, Links links) {
    using desktop::FileOutcome;
    const Place place = place_of(path);
    if (place.name.empty()) return FileOutcome::failed;
    if (const auto made = make_directories(place.directory, links); made != FileOutcome::done) return made;
    // The directory was checked by path, and a link could take its place before this open, so the
    // refusal is repeated in the open itself.
    const int no_follow = links == Links::refused ? O_NOFOLLOW : 0;
    const Descriptor directory(open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | no_follow));
    if (directory.get() < 0) return outcome_of(errno);
    if (links == Links::refused) {
        // The rename below would replace a link, never write through it; the check keeps
        // what the user put there and says why.
        struct stat info = {};
        if (fstatat(directory.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(info.st_mode)) return FileOutcome::link;
            if (!S_ISREG(info.st_mode)) return FileOutcome::not_a_file;
        } else if (errno != ENOENT) {
            return outcome_of(errno);
        }
    }
    std::mt19937 random(std::random_device{}());

    std::string temporary;
    // A nameless file disappears with its descriptor, so a failure before it is linked leaves
    // nothing to remove.
    int fd = openat(directory.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // These errors are taken to mean that nameless files are not available here. Others, such
        // as a full disk, are reported without trying the named way.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return outcome_of(errno);
        for (int attempt = 0; attempt < name_attempts && fd < 0; ++attempt) {
            temporary = temporary_name(place.name, random);
            // O_EXCL makes a taken name fail instead of opening it, so another writer's file is
            // never touched; EEXIST only costs an attempt.
            fd = openat(directory.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST) return outcome_of(errno);
        }
        if (fd < 0) return FileOutcome::failed;
    }
    const Descriptor file(fd);
    // The error comes in by value because unlinkat may overwrite errno. An empty `temporary` means
    // that the file has no name to remove yet.
    const auto give_up = [&](int error) {
        if (!temporary.empty()) unlinkat(directory.get(), temporary.c_str(), 0);
        return outcome_of(error);
    };
    // The contents must reach the disk before the rename does, or a power loss could leave the
    // final name on an incomplete file.
    if (!write_all(file.get(), bytes) || fsync(file.get()) != 0) return give_up(errno);
    if (temporary.empty()) {
        temporary = link_nameless(file.get(), directory.get(), place.name, random);
        if (temporary.empty()) return outcome_of(errno);
    }
    if (renameat(directory.get(), temporary.c_str(), directory.get(), place.name.c_str()) != 0) return give_up(errno);
    // The rename itself lasts only once the directory is on the disk.
    fsync(directory.get());
    return FileOutcome::done;
}

desktop::FileOutcome remove_regular_file(const std::string& path) {
    using desktop::FileOutcome;
    const Place place = place_of(path);
    const Descriptor directory(open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    // Without its directory the file cannot exist either, so the wanted state is already there.
    if (directory.get() < 0) return errno == ENOENT ? FileOutcome::done : outcome_of(errno);
    struct stat info = {};
    if (fstatat(directory.get(), place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? FileOutcome::done : outcome_of(errno);
    }
    if (S_ISLNK(info.st_mode)) return FileOutcome::link;
    if (!S_ISREG(info.st_mode)) return FileOutcome::not_a_file;
    if (unlinkat(directory.get(), place.name.c_str(), 0) != 0) return outcome_of(errno);
    fsync(directory.get());
    return FileOutcome::done;
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t limit) {
    const Place place = place_of(path);
    const Descriptor directory(open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (directory.get() < 0) return std::nullopt;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The type is then taken
    // from the descriptor, so the object checked is the one that is read.
    const Descriptor file(openat(directory.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat info = {};
    if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::size_t>(info.st_size) > limit) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // The file may grow after its size was taken, so the limit is applied again to what was
        // really read. Exactly `limit` bytes still pass.
        if (text.size() > limit) return std::nullopt;
    }
    return text;
}

void remove_unfinished_writes(const std::string& path) {
    const Place place = place_of(path);
    const Descriptor directory(open(place.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) return;
    // The listing takes a descriptor of its own; the first one still names the entries.
    const int copy = dup(directory.get());
    if (copy < 0) return;
    // On success the stream takes the copy over and closes it; on failure the copy is still ours,
    // hence the close by hand below.
    const Directory listing(fdopendir(copy));
    if (!listing.get()) {
        close(copy);
        return;
    }
    while (const dirent* entry = readdir(listing.get())) {
        if (!is_temporary_name_of(entry->d_name, place.name)) continue;
        struct stat info = {};
        if (fstatat(directory.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Only what a write of ours could have made: not a link, not someone else's file.
        if (!S_ISREG(info.st_mode) || info.st_uid != getuid()) continue;
        unlinkat(directory.get(), entry->d_name, 0);
    }
}

}  // namespace dorvatak::posix
