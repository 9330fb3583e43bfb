#pragma once

#include <string>
#include <string_view>

#include "navigation/app_scope.hpp"

namespace dorvatak::context_menu {

// What an item of the engine's context menu does, as far as the shell tells items apart.
// Editing, spelling, media controls and separators are `other`.
enum class Action {
    open_link,
    open_link_in_new_window,
    download_link,
    copy_link,
    open_image_in_new_window,
    download_image,
    copy_image,
    copy_image_address,
    open_frame_in_new_window,
    open_media_in_new_window,
    download_media,
    go_back,
    go_forward,
    stop,
    reload,
    inspect_element,
    other,
};

// Where the menu was opened: the address of the link under the pointer, empty when none.
struct Target {
    std::string link;
};

// The context menu of an application, not of a browser: no history or reload items, no
// download of a linked file, no opening of pictures, frames or media in a window of their
// own; a new window only for a link of the application, which the shell opens as a window
// of its own. Everything else the engine offers stays.
bool keeps(Action action, const Target& target, const navigation::AppScope& scope);

// Whether the menu offers to open the link under the pointer in the desktop's browser: any
// web link, the application's own included.
bool offers_open_in_browser(const Target& target);

// The label of that item.
std::string_view open_in_browser_label();

}  // namespace dorvatak::context_menu
