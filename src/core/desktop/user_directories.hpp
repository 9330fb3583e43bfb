#pragma once

namespace dorvatak::desktop {

// The user's well-known directories, as the desktop names them (XDG base and user
// directories on Linux).
enum class UserDirectory {
    home,
    config,
    data,
    cache,
    state,
    runtime,
    temp,
    desktop,
    documents,
    downloads,
    music,
    pictures,
    videos,
    public_share,
    templates,
};

}  // namespace dorvatak::desktop
