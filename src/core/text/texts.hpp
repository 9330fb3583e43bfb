#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dorvatak::text {

// The languages the shell has its texts in, each with a table of its own.
enum class Language { turkish };
inline constexpr std::array all_languages{Language::turkish};

// The shell speaks Turkish whatever the desktop's locale is; nothing chooses another one.
inline constexpr Language shell_language = Language::turkish;

// Every text a person at the desktop reads, by what it is for. A text with parts that vary
// marks them "{1}", "{2}" … in the order `filled` receives them.
enum class Key {
    // The shell's name where it stands alone: the window's title, the tray's tooltip, the
    // title of its own notifications and of a pop-up window without a site.
    shell_name,
    // The about dialog's line under the name.
    shell_description,

    // The default menu bar's menus.
    menu_file,
    menu_edit,
    menu_window,
    menu_help,
    // The predefined menu items; {1} of the about item is the product's name.
    item_undo,
    item_redo,
    item_cut,
    item_copy,
    item_paste,
    item_select_all,
    item_minimize,
    item_maximize,
    item_hide,
    item_close_window,
    item_quit,
    item_about,

    // The tray icon's menu.
    tray_show,
    tray_quit,

    // The permission dialog; {1} is the origin, {2} the list of what it asks for.
    permission_title,
    permission_message,
    permission_list_separator,
    permission_detail,
    permission_allow,
    permission_deny,
    permission_camera,
    permission_microphone,
    permission_screen,
    permission_location,
    permission_clipboard,
    context_open_link_in_browser,

    // Downloads: the notices ({1} is the file's name), the window's title while files come
    // in ({1} the title, {2} the share done in percent) and the notice's button. A file
    // whose name and numbered names are all taken stays under its temporary name: the
    // notice and the line on standard error name both ({1} the name, {2} the one it kept).
    download_finished_title,
    download_finished_body,
    download_failed_title,
    download_failed_body,
    downloading_title,
    downloading_title_with_share,
    download_open_folder,
    download_kept_body,
    download_not_moved,
    // A download whose announced size is more than the downloads folder has free.
    download_no_room_body,
    // Downloads refused on standard error: one without a gesture from anything but the
    // application's own document, and one more without a gesture after a few in a row.
    download_refused_elsewhere,
    download_refused_in_a_row,

    // The button of a page's own notifications.
    notification_open,

    // The bar over another site, and a pop-up window's title; {1} is the site.
    back_to_application,
    site_secure,
    site_insecure,
    site_unreachable,
    opened_in_browser,

    // The focus shortcut: the notice when another program holds it, and its description
    // in the desktop's shortcut settings.
    shortcut_held_elsewhere,
    // Why the shell asks the desktop's background portal to start it at login.
    autostart_reason,
    shortcut_description,

    // Start-up failures; {1} is the cause.
    startup_build_failed,
    startup_shortcut_invalid,
    // A running copy took a second launch but did not act on it in time.
    second_launch_unanswered,

    // The lines that `--version` prints: {1} is the shell's version, the web engine's
    // (WebKitGTK) and the toolkit's (GTK) as the loaded libraries report them.
    version_shell,
    version_engine,
    version_toolkit,

    // Links on the command line: the line for an argument left out ({1} its place, {2} the
    // reason) and the reasons.
    link_argument_ignored,
    link_too_long,
    link_bad_percent_encoding,
    link_not_an_address,
    link_has_credentials,
    link_has_port,
    link_wrong_start,
    link_not_application_site,
    link_not_application_link,
    link_has_no_path,
    link_has_dot_segment,
    link_only_first_opens,

    // Where the page wanted to go and was not let; {1} is the address.
    navigation_not_an_address,
    navigation_forbidden,
    popup_without_click,
    popup_second_for_click,
    // The desktop could not open an address; {1} is the address, {2} the desktop's reason.
    open_with_desktop_failed,
    unknown_error,

    // The page's process went away; {1} is one of the two causes.
    web_process_restarting,
    web_process_exceeded_memory,
    // Stays the last key: `key_count` counts up to it.
    web_process_crashed,
};

// How many keys there are; they run from 0 to one less, in the order above.
inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::web_process_crashed) + 1;

// The text of `key` in `language`.
std::string_view text_in(Language language, Key key);

// The text of `key` in the shell's language.
inline std::string_view text(Key key) { return text_in(shell_language, key); }

// The text of `key` in the shell's language with "{n}" replaced by the n-th of `parts`.
std::string filled(Key key, std::initializer_list<std::string_view> parts);

// The same for a text already looked up.
std::string filled_text(std::string_view text, std::initializer_list<std::string_view> parts);

}  // namespace dorvatak::text
