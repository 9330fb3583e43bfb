/*
 * Maps each permission kind to its stored key and to the name shown to the user, and maps keys
 * back to kinds.
 */
#include "permissions/permission_kind.hpp"

#include "text/texts.hpp"

namespace dorvatak::permissions {

// These texts are read back from saved preferences, so renaming one orphans the answers stored
// under the old key.
std::string_view key_of(Kind kind) {
    switch (kind) {
    case Kind::camera: return "camera";
    case Kind::microphone: return "microphone";
    case Kind::screen: return "screen";
    case Kind::geolocation: return "geolocation";
    case Kind::clipboard: return "clipboard";
    }
    return {};
}

// Searches all_kinds through key_of, so a new kind must be added to that list too, or its key is
// not recognised.
std::optional<Kind> kind_for_key(std::string_view key) {
    for (const Kind kind : all_kinds) {
        if (key_of(kind) == key) return kind;
    }
    return std::nullopt;
}

std::string_view spoken_name(Kind kind) {
    switch (kind) {
    case Kind::camera: return text::text(text::Key::permission_camera);
    case Kind::microphone: return text::text(text::Key::permission_microphone);
    case Kind::screen: return text::text(text::Key::permission_screen);
    case Kind::geolocation: return text::text(text::Key::permission_location);
    case Kind::clipboard: return text::text(text::Key::permission_clipboard);
    }
    return {};
}

}  // namespace dorvatak::permissions
