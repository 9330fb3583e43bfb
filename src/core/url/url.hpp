#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.hpp"
#include "url/host.hpp"

namespace dorvatak::url {

// A parsed absolute URL, in the WHATWG URL standard's model. Every component is already
// canonical (percent-encoded, host normalised, default port dropped), so components can be
// compared as plain text.
struct Url {
    using Segments = std::vector<std::string>;

    std::string scheme;
    std::string username;
    std::string password;
    std::optional<Host> host;
    std::optional<std::uint16_t> port;         // never the scheme's default port
    std::variant<Segments, std::string> path;  // a string for an opaque path ("mailto:x")
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;
    bool has_opaque_path() const { return path.index() == 1; }
    bool includes_credentials() const { return !username.empty() || !password.empty(); }

    // The host serialized, or empty when there is none.
    std::string hostname() const;
    // The port in decimal, or empty when the URL has none (or had its scheme's default one).
    std::string port_text() const;
    std::string pathname() const;
    std::string href() const;
};

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Parses an absolute URL (there is no base to resolve a relative one against).
Result<Url> parse_url(std::string_view input);

// Where `parse_component` starts the parser's state machine: the standard's state override,
// which parses one component into an existing URL the way the URL setters do.
enum class ComponentStart { hostname, port, path_start, opaque_path, query, fragment };

// Runs the parser over `input` as one component of `url`, leaving the other components as
// they are. It fails where the standard's parser does; some inputs end the component early
// without failing (a port "80x" sets 80), as the setters do.
Result<Unit> parse_component(Url& url, std::string_view input, ComponentStart start);

}  // namespace dorvatak::url
