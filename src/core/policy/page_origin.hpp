#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "url/url.hpp"

namespace dorvatak::policy {

// The schemes the shell serves its own pages on. A page on one of them is a local page.
inline constexpr std::array<std::string_view, 1> own_schemes{"dorvatak"};

// Where the invoking page comes from, as the access policy sees it.
struct PageOrigin {
    enum class Kind { local, remote };

    Kind kind = Kind::remote;
    // The page's parsed address; empty when it did not parse, and then no remote grant matches.
    std::optional<url::Url> address;
};

// Local when the address lies on one of `own_schemes`; every other address, an unparsable one
// included, is remote and is matched in full against remote grants.
PageOrigin classify_page(std::string_view address);

// The address a page call is judged by: the sending document's, when it is of the origin of
// the document the web view has committed; empty when it is not (a call still under way
// while a document of another origin replaced the sender keeps none of the sender's rights)
// or when either address has no host. The shell's own pages count as one origin per host.
std::string judged_sender_address(std::string_view sender_address, std::string_view committed_address);

}  // namespace dorvatak::policy
