#pragma once

#include <string>
#include <string_view>

#include "reply.hpp"

namespace dorvatak::bridge {

// The JSON text of a page's call (its name and its arguments), as the core reads it.
//
// A page writes it with its engine's JSON.stringify, which spells a lone UTF-16 surrogate
// (half of an emoji, in a title cut in the middle) as an escape such as "\ud800". JSON's
// grammar allows the escape, but it names no character, and a strict parser refuses the
// whole document over it: one such string in a page's state would make every call fail.
// Each escape of a surrogate without its partner is therefore read as U+FFFD, the
// replacement character, as a text decoder treats a broken sequence; a proper pair and
// everything else are left as they are.
std::string with_lone_surrogates_replaced(std::string_view json);

// The parsed value, or the parser's discarded value when the text is no JSON.
Json parse_page_json(std::string_view json);

}  // namespace dorvatak::bridge
