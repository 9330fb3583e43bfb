#pragma once

#include <string_view>

namespace dorvatak::text {

// The texts of the failures that the desktop's side of the shell reports in English: the
// rejections a page reads (its developers match them as the bridge's reference lists them, so
// they stay in one language whatever the shell speaks) and the lines a desktop's failure
// leaves on standard error. A text with parts that vary marks them "{1}", "{2}" … in the
// order `filled_text` receives them. The table is all in this header: the web-process
// extension, which links no core library, reads its texts here as well.
enum class Failure {
    // The page's side of the bridge: a call from a document the window has left, one the
    // shell never answered, and a large reply whose stream broke off.
    page_changed,
    shell_did_not_answer,
    reply_unreadable,
    // The shell's side: a message of the extension's that does not decode, and a call the
    // shell dropped without answering ({1} its name).
    malformed_bridge_message,
    dropped_without_reply,

    // A page's menu that cannot pop up.
    menu_over_other_window,
    menu_window_hidden,
    menu_pointer_held,

    // Images: {1} is "png" or "jpeg", or "PNG" or "JPEG"; {2} ": " and the decoder's reason,
    // or nothing. For files {1} is the quoted path, {2} the system's reason or the limit.
    image_no_decoder,
    image_damaged,
    image_pixel_format,
    image_path_empty,
    image_cannot_open,
    image_cannot_examine,
    image_not_regular_file,
    image_too_large,
    image_cannot_read,

    // Tray icons: {1} is the icon's id, {2} the bus's reason.
    tray_id_taken,
    tray_not_on_bus,

    // The notification service, the display and the main window.
    notification_service_unavailable,
    // The page's notification buttons: {1} a bound or an id, {2} a bound.
    notification_action_types_too_many,
    notification_actions_too_many,
    notification_action_title_too_long,
    notification_action_type_repeated,
    notification_action_repeated,
    notification_action_id_reserved,
    notification_action_type_unknown,
    no_x11_display,
    main_window_exists,
    // An address of the shell's own pages that names none.
    no_such_page,

    // The focus shortcut. {1} is the shortcut as written, {2} a key's name or a reason.
    shortcut_not_registered,
    shortcut_key_has_no_symbol,
    shortcut_key_not_on_keyboard,
    shortcut_no_alt_modifier,
    shortcut_no_super_modifier,
    shortcut_grab_held,
    shortcut_grab_refused,
    shortcut_no_portal_session,
    shortcut_portal_refused,
    shortcut_no_portal,

    // Starting at login. {1} is the entry's path, {2} "written" or "removed", {3} one of
    // the reasons after it; for the portal {1} is the portal's or the bus's words.
    autostart_refused,
    autostart_not_a_directory,
    autostart_link,
    autostart_not_a_file,
    autostart_read_only,
    autostart_no_space,
    autostart_failed,
    autostart_portal_refused,
    unknown_error,
};

// A switch without a default: the compiler names any text this table leaves out.
constexpr std::string_view failure_text(Failure failure) {
    switch (failure) {
    case Failure::page_changed: return "the page has changed";
    case Failure::shell_did_not_answer: return "the shell did not answer";
    case Failure::reply_unreadable: return "the reply could not be read";
    case Failure::malformed_bridge_message: return "malformed bridge message";
    case Failure::dropped_without_reply: return "Command {1} was dropped without a reply";

    case Failure::menu_over_other_window: return "menus cannot be shown over this window";
    case Failure::menu_window_hidden: return "the window is not shown, so its menu cannot pop up";
    case Failure::menu_pointer_held: return "the menu could not be shown: another client holds the pointer";

    case Failure::image_no_decoder: return "this desktop cannot decode {1} images";
    case Failure::image_damaged: return "the {1} image is damaged{2}";
    case Failure::image_pixel_format: return "the image uses a pixel format this desktop does not read";
    case Failure::image_path_empty: return "the path is empty";
    case Failure::image_cannot_open: return "{1} cannot be opened: {2}";
    case Failure::image_cannot_examine: return "{1} cannot be examined: {2}";
    case Failure::image_not_regular_file: return "{1} is not a regular file";
    case Failure::image_too_large: return "{1} is larger than {2} bytes";
    case Failure::image_cannot_read: return "{1} cannot be read: {2}";

    case Failure::tray_id_taken: return "a tray icon with the id {1} exists already";
    case Failure::tray_not_on_bus: return "the status icon {1} cannot be put on the session bus: {2}";

    case Failure::notification_service_unavailable: return "the notification service could not be set up";
    case Failure::no_x11_display: return "cannot open the X11 display (is DISPLAY set?)";
    case Failure::main_window_exists: return "the main window exists already";
    case Failure::no_such_page: return "no such page";

    case Failure::shortcut_not_registered: return "DorvaTak: {1} is not registered: {2}";
    case Failure::shortcut_key_has_no_symbol: return "the key {2} of {1} has no X11 symbol";
    case Failure::shortcut_key_not_on_keyboard: return "no key of this keyboard produces {2}";
    case Failure::shortcut_no_alt_modifier: return "this keyboard has no Alt modifier for {1}";
    case Failure::shortcut_no_super_modifier: return "this keyboard has no Super modifier for {1}";
    case Failure::shortcut_grab_held:
        return "the X11 display refused the key grab of {1}: another program holds that combination ({2})";
    case Failure::shortcut_grab_refused: return "the X11 display refused the key grab of {1} ({2})";
    case Failure::shortcut_no_portal_session: return "the desktop portal did not open a shortcut session";
    case Failure::shortcut_portal_refused: return "the desktop portal refused to bind {1} (response {2})";
    case Failure::shortcut_no_portal: return "no desktop portal offers global shortcuts";
    case Failure::autostart_refused: return "the autostart entry {1} was not {2}: {3}";
    case Failure::autostart_not_a_directory: return "a folder on its path is not a directory";
    case Failure::autostart_link: return "it or its folder is a symbolic link, which is left as it is";
    case Failure::autostart_not_a_file: return "something other than a regular file has its name";
    case Failure::autostart_read_only: return "its folder is read-only";
    case Failure::autostart_no_space: return "no space is left on the device";
    case Failure::autostart_failed: return "the file system refused";
    case Failure::autostart_portal_refused: return "the background portal did not agree: {1}";
    case Failure::unknown_error: return "unknown error";
    case Failure::notification_action_types_too_many: return "at most {1} action types can be registered";
    case Failure::notification_actions_too_many: return "the action type {1} has more than {2} actions";
    case Failure::notification_action_title_too_long:
        return "the title of the action {1} is longer than {2} characters";
    case Failure::notification_action_type_repeated: return "the action type {1} is given twice";
    case Failure::notification_action_repeated: return "the action {1} is given twice in one type";
    case Failure::notification_action_id_reserved:
        return "the action id {1} is taken by a click on the notification itself";
    case Failure::notification_action_type_unknown: return "no action type {1} is registered";
    }
    return {};
}

}  // namespace dorvatak::text
