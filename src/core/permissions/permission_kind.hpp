#pragma once

#include <map>
#include <optional>
#include <string_view>

namespace dorvatak::permissions {

// What a page can ask the user for. The answer to each is remembered on its own: a page that
// asked for the camera and the microphone together and was allowed may later ask for either.
enum class Kind { camera, microphone, screen, geolocation, clipboard };

inline constexpr Kind all_kinds[] = {Kind::camera, Kind::microphone, Kind::screen, Kind::geolocation, Kind::clipboard};

// What the user answered, remembered per kind until the preferences file is deleted.
enum class Answer { granted, denied };
using Answers = std::map<Kind, Answer>;

// The kind's key in the preferences file.
std::string_view key_of(Kind kind);
std::optional<Kind> kind_for_key(std::string_view key);

// How the question to the user names the kind.
std::string_view spoken_name(Kind kind);

}  // namespace dorvatak::permissions
