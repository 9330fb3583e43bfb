#include "downloads/download_gate.hpp"

#include "text/texts.hpp"
#include "url/url.hpp"

namespace dorvatak::downloads {

namespace {

// The origin of the document that made an address: a blob's is the one it was made under,
// an http(s) address's its own; a data address, or anything else, names none.
std::optional<std::string> maker_origin(std::string_view address) {
    const auto found = navigation::effective_address(address);
    if (!found || (found->scheme != "https" && found->scheme != "http")) return std::nullopt;
    return navigation::origin_of(*found);
}

}  // namespace

bool DownloadGate::from_application(const DownloadFacts& facts) const {
    if (!facts.main_window || !scope_.is_application(facts.top_document)) return false;
    // The engine said whose load the response was.
    if (facts.top_document_load) return *facts.top_document_load;
    // A download attribute works only for an address of the link's own origin (or a blob
    // made there), so the address names the document that made it.
    const auto origin = maker_origin(facts.address);
    return origin && *origin == scope_.application_origin();
}

DownloadDecision DownloadGate::decide(const DownloadFacts& facts) {
    if (facts.user_gesture) {
        automatic_ = 0;
        return {};
    }
    if (!from_application(facts)) return {false, std::string(text::text(text::Key::download_refused_elsewhere))};
    if (automatic_ >= automatic_in_a_row) {
        return {false, std::string(text::text(text::Key::download_refused_in_a_row))};
    }
    ++automatic_;
    return {};
}

bool fits_free_space(std::optional<std::uint64_t> declared, std::optional<std::uint64_t> free) {
    return !declared || !free || *declared <= *free;
}

}  // namespace dorvatak::downloads
