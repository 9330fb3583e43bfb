#include "core/permissions/permission_kind.hpp"

namespace dorvatak::permissions {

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

std::optional<Kind> kind_for_key(std::string_view key) {
    for (const Kind kind : all_kinds) {
        if (key_of(kind) == key) return kind;
    }
    return std::nullopt;
}

std::string_view spoken_name(Kind kind) {
    switch (kind) {
    case Kind::camera: return "kamera";
    case Kind::microphone: return "mikrofon";
    case Kind::screen: return "ekran paylaşımı";
    case Kind::geolocation: return "konum";
    case Kind::clipboard: return "panodakileri okuma";
    }
    return {};
}

}  // namespace dorvatak::permissions
