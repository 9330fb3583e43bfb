#pragma once

#include <string_view>

#include "text/texts.hpp"

// One function per language, each in a file of its own, each a table of every key.
namespace dorvatak::text::tables {

std::string_view turkish(Key key);

}  // namespace dorvatak::text::tables
