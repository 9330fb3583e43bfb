#pragma once

namespace dorvatak::desktop {

// What became of a change to a file that another program of the desktop reads (an autostart
// entry): such a file is never written or removed through a symbolic link, and a refusal says
// why, so that the page can tell the user what to fix.
enum class FileOutcome {
    done,
    not_a_directory,  // its directory, or one above it, is something other than a directory
    link,             // the file or its directory is a symbolic link
    not_a_file,       // something other than a regular file has the file's name
    not_permitted,    // the directory is read-only or not ours to write
    no_space,         // the filesystem or the user's quota is full
    failed,
};

}  // namespace dorvatak::desktop
