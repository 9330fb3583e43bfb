#include "core/policy/page_origin.hpp"

#include <algorithm>
#include <utility>

namespace dorvatak::policy {

PageOrigin classify_page(std::string_view address) {
    auto parsed = url::parse_url(address);
    if (!parsed) return PageOrigin{PageOrigin::Kind::remote, std::nullopt};
    const bool own = std::find(own_schemes.begin(), own_schemes.end(), parsed.value().scheme) != own_schemes.end();
    return PageOrigin{own ? PageOrigin::Kind::local : PageOrigin::Kind::remote, std::move(parsed.value())};
}

}  // namespace dorvatak::policy
