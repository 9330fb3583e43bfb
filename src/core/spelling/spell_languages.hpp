#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorvatak::spelling {

// The dictionaries to check spelling with, as the engine names them ("tr_TR", "en_US"), from
// the locale's LANGUAGE list (colon-separated, first choice first) and LANG. Turkish and
// English when the locale names no language (unset, "C", "POSIX"). A dictionary that is not
// installed is simply not used by the engine.
std::vector<std::string> spell_checking_languages(std::string_view language, std::string_view lang);

}  // namespace dorvatak::spelling
