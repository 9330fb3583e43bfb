/*
 * Parses URL text into a Url with a state machine, and writes a Url back out as text.
 * Parser::run() hands one code point at a time to run_state(), which collects text in a shared
 * buffer, stores finished components in the Url and selects the next state. A state can move the
 * pointer back so that its successor sees the same code point. After the last code point comes one
 * pass with an end marker, which lets states store what they have collected. A whole URL starts at
 * the scheme, while parse_component() enters at a later state and works on the caller's Url.
 */
#include "url/url.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace dorvatak::url {

namespace {

enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_authority_slashes,
    special_authority_ignore_slashes,
    path_or_authority,
    authority,
    host,
    hostname,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// Lies above U+10FFFF, the last Unicode code point, so it cannot be mistaken for input.
constexpr char32_t eof = 0xFFFFFFFF;

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

// An empty port means that the scheme is special but has no default, as with "file".
constexpr std::array<SpecialScheme, 6> special_schemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool is_windows_drive_letter(std::u32string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// Only `a` is lowered, so `b` must already be lower case.
bool equals_ignoring_ascii_case(std::u32string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != static_cast<unsigned char>(b[i])) return false;
    }
    return true;
}

// The escaped forms count as dots too, so "/a/%2E%2E/b" resolves just like "/a/../b".
bool is_single_dot_segment(std::u32string_view s) { return s == U"." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot_segment(std::u32string_view s) {
    return s == U".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
           equals_ignoring_ascii_case(s, "%2e%2e");
}

// Keeps only the low byte of each code point, so callers must pass ASCII: a scheme, a drive letter
// or text that is already percent-encoded.
std::string ascii_text(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char32_t c : s) out.push_back(static_cast<char>(c));
    return out;
}

// The basic URL parser of the URL standard, without a base URL: an input without a scheme
// fails instead of being resolved. `override` is the standard's state override.
class Parser {
public:
    Parser(Url& url, std::optional<State> override) : url_(url), override_(override) {}

    Result<Unit> run(std::u32string input) {
        // Only a whole URL is trimmed; a single component keeps its leading and trailing spaces.
        if (!override_) {
            const auto is_c0_or_space = [](char32_t c) { return c <= 0x20; };
            const auto first = std::find_if_not(input.begin(), input.end(), is_c0_or_space);
            const auto last = std::find_if_not(input.rbegin(), input.rend(), is_c0_or_space).base();
            // When everything is trimmed, first is the end and last is the beginning, which is not
            // a valid range to copy.
            input = first < last ? std::u32string(first, last) : std::u32string();
        }
        // Removed everywhere and not just at the ends, so a URL broken across lines still parses.
        std::erase_if(input, [](char32_t c) { return c == '\t' || c == '\n' || c == '\r'; });
        input_ = std::move(input);
        state_ = override_.value_or(State::scheme_start);

        for (pointer_ = 0;; ++pointer_) {
            const auto step = run_state();
            if (step == Step::failure) return Result<Unit>::failure(std::move(failure_));
            if (step == Step::done) return Unit{};
            if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return Unit{};
        }
    }

private:
    // next carries on with the following code point, done ends a component parse early with
    // success, and failure reports the text stored by fail().
    enum class Step { next, done, failure };

    char32_t c() const {
        return pointer_ >= 0 && pointer_ < static_cast<std::ptrdiff_t>(input_.size()) ? input_[pointer_] : eof;
    }

    std::u32string_view remaining() const {
        const auto from = static_cast<std::size_t>(pointer_ + 1);
        return from <= input_.size() ? std::u32string_view(input_).substr(from) : std::u32string_view();
    }

    Step fail(std::string text) {
        failure_ = std::move(text);
        return Step::failure;
    }

    bool special() const { return is_special_scheme(url_.scheme); }
    // std::get throws if the path is an opaque string, so the path states need a Url whose path is
    // a segment list.
    Url::Segments& segments() { return std::get<Url::Segments>(url_.path); }

    void shorten_path() {
        auto& path = segments();
        if (url_.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
        if (!path.empty()) path.pop_back();
    }

    // A backslash ends the host only for special schemes; elsewhere it goes on to the host parser
    // as part of the host.
    bool host_terminator(char32_t ch) const {
        return ch == eof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\');
    }

    Step run_state() {
        const char32_t ch = c();
        switch (state_) {
        case State::scheme_start:
            if (is_ascii_alpha(ch)) {
                buffer_.push_back(ascii_lower(ch));
                state_ = State::scheme;
            } else if (!override_) {
                state_ = State::no_scheme;
                --pointer_;
            } else {
                return fail("invalid scheme");
            }
            return Step::next;

        case State::scheme:
            if (is_ascii_alpha(ch) || is_ascii_digit(ch) || ch == '+' || ch == '-' || ch == '.') {
                buffer_.push_back(ascii_lower(ch));
                return Step::next;
            }
            if (ch == ':') {
                // The buffer was lowered while it was collected, so "HTTP:" is stored as "http"
                // and the comparisons below can be exact.
                url_.scheme = ascii_text(buffer_);
                buffer_.clear();
                if (url_.scheme == "file") {
                    state_ = State::file;
                } else if (special()) {
                    state_ = State::special_authority_slashes;
                } else if (!remaining().empty() && remaining().front() == '/') {
                    state_ = State::path_or_authority;
                    ++pointer_;
                } else {
                    url_.path = std::string();
                    state_ = State::opaque_path;
                }
                return Step::next;
            }
            if (override_) return fail("invalid scheme");
            buffer_.clear();
            state_ = State::no_scheme;
            // The loop increment turns this into 0, so no_scheme starts again from the first code
            // point.
            pointer_ = -1;
            return Step::next;

        case State::no_scheme: return fail("the address has no scheme");

        case State::special_authority_slashes:
            if (ch == '/' && !remaining().empty() && remaining().front() == '/') {
                ++pointer_;
            } else {
                --pointer_;
            }
            state_ = State::special_authority_ignore_slashes;
            return Step::next;

        case State::special_authority_ignore_slashes:
            if (ch != '/' && ch != '\\') {
                state_ = State::authority;
                --pointer_;
            }
            return Step::next;

        case State::path_or_authority:
            if (ch == '/') {
                state_ = State::authority;
            } else {
                state_ = State::path;
                --pointer_;
            }
            return Step::next;

        // Whether text is credentials or host is known only once an "@" or the end of the
        // authority turns up, so it is buffered until then.
        case State::authority:
            if (ch == '@') {
                // An earlier "@" turned out to belong to the credentials and is put back in
                // escaped form: "u:p@q@h" gives the password "p%40q". The userinfo set leaves "%"
                // alone, so it is not escaped twice.
                if (at_sign_seen_) buffer_.insert(0, U"%40");
                at_sign_seen_ = true;
                for (const char32_t code_point : buffer_) {
                    // Only the first ":" separates name and password; later ones are encoded as
                    // part of the password.
                    if (code_point == ':' && !password_token_seen_) {
                        password_token_seen_ = true;
                        continue;
                    }
                    append_percent_encoded(password_token_seen_ ? url_.password : url_.username, code_point,
                                           EncodeSet::userinfo);
                }
                buffer_.clear();
                return Step::next;
            }
            if (host_terminator(ch)) {
                if (at_sign_seen_ && buffer_.empty()) return fail("the address has credentials but no host");
                // Goes back to reread the buffered text as a host. In "u@host/" the "/" is at 6
                // and the buffer holds 4 code points, so the pointer becomes 1 and the loop
                // increment moves it to 2, the "h".
                pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
                buffer_.clear();
                state_ = State::host;
                return Step::next;
            }
            buffer_.push_back(ch);
            return Step::next;

        case State::host:
        case State::hostname:
            // File URLs have no port or credentials, so their host follows the rules of file_host.
            if (override_ && url_.scheme == "file") {
                --pointer_;
                state_ = State::file_host;
                return Step::next;
            }
            // Inside brackets a colon belongs to an IPv6 address, so in "[::1]:80" only the last
            // one starts the port.
            if (ch == ':' && !inside_brackets_) {
                if (buffer_.empty()) return fail("the address has a port but no host");
                if (override_ == State::hostname) return fail("a host may not carry a port here");
                if (!set_host()) return fail("invalid host");
                state_ = State::port;
                return Step::next;
            }
            if (host_terminator(ch)) {
                // Leaves the terminator for path_start, which needs it to tell a path from a query
                // or fragment.
                --pointer_;
                if (special() && buffer_.empty()) return fail("the address has no host");
                // A component parse may not empty the host while credentials or a port still
                // depend on it.
                if (override_ && buffer_.empty() && (url_.includes_credentials() || url_.port)) {
                    return fail("the address has no host");
                }
                if (!set_host()) return fail("invalid host");
                state_ = State::path_start;
                return override_ ? Step::done : Step::next;
            }
            if (ch == '[') inside_brackets_ = true;
            if (ch == ']') inside_brackets_ = false;
            buffer_.push_back(ch);
            return Step::next;

        case State::port:
            if (is_ascii_digit(ch)) {
                buffer_.push_back(ch);
                return Step::next;
            }
            // With an override any non-digit ends the number, so "8080abc" sets port 8080.
            if (host_terminator(ch) || override_) {
                if (!buffer_.empty()) {
                    std::uint32_t port = 0;
                    for (const char32_t digit : buffer_) {
                        port = port * 10 + (digit - '0');
                        // Checked after each digit, so the value stays at or below 65535 * 10 + 9
                        // and cannot overflow 32 bits however long the input is.
                        if (port > 0xFFFF) return fail("port out of range");
                    }
                    const auto value = static_cast<std::uint16_t>(port);
                    url_.port = value == default_port(url_.scheme) ? std::nullopt : std::optional(value);
                    buffer_.clear();
                    if (override_) return Step::done;
                }
                if (override_) return fail("invalid port");
                state_ = State::path_start;
                --pointer_;
                return Step::next;
            }
            return fail("invalid port");

        case State::file:
            url_.scheme = "file";
            // The host is present though no name was given, which makes href() write the "//".
            url_.host = Host{};
            if (ch == '/' || ch == '\\') {
                state_ = State::file_slash;
            } else {
                state_ = State::path;
                --pointer_;
            }
            return Step::next;

        case State::file_slash:
            if (ch == '/' || ch == '\\') {
                state_ = State::file_host;
            } else {
                state_ = State::path;
                --pointer_;
            }
            return Step::next;

        case State::file_host:
            if (ch == eof || ch == '/' || ch == '\\' || ch == '?' || ch == '#') {
                --pointer_;
                if (!override_ && is_windows_drive_letter(buffer_)) {
                    // The drive letter stays in the buffer and becomes the first segment.
                    state_ = State::path;
                } else if (buffer_.empty()) {
                    url_.host = Host{};
                    if (override_) return Step::done;
                    state_ = State::path_start;
                } else {
                    if (!set_host()) return fail("invalid host");
                    if (url_.host->kind == Host::Kind::domain && url_.host->text == "localhost") url_.host = Host{};
                    if (override_) return Step::done;
                    state_ = State::path_start;
                }
                return Step::next;
            }
            buffer_.push_back(ch);
            return Step::next;

        case State::path_start:
            if (special()) {
                state_ = State::path;
                if (ch != '/' && ch != '\\') --pointer_;
            } else if (!override_ && ch == '?') {
                url_.query = std::string();
                state_ = State::query;
            } else if (!override_ && ch == '#') {
                url_.fragment = std::string();
                state_ = State::fragment;
            } else if (ch != eof) {
                state_ = State::path;
                if (ch != '/') --pointer_;
            } else if (override_ && !url_.host) {
                segments().emplace_back();
            }
            return Step::next;

        case State::path: {
            const bool slash = ch == '/' || (special() && ch == '\\');
            if (ch == eof || slash || (!override_ && (ch == '?' || ch == '#'))) {
                if (is_double_dot_segment(buffer_)) {
                    shorten_path();
                    // A path ending in a dot segment keeps its trailing slash: "/a/b/.." becomes
                    // "/a/". When a slash follows, the next segment supplies that entry.
                    if (!slash) segments().emplace_back();
                } else if (is_single_dot_segment(buffer_)) {
                    if (!slash) segments().emplace_back();
                } else {
                    // Only the first segment of a file path can be a drive letter; "C|" is stored
                    // as "C:", the form that shorten_path() recognizes.
                    if (url_.scheme == "file" && segments().empty() && is_windows_drive_letter(buffer_)) {
                        buffer_[1] = ':';
                    }
                    segments().push_back(ascii_text(buffer_));
                }
                buffer_.clear();
                if (ch == '?') {
                    url_.query = std::string();
                    state_ = State::query;
                }
                if (ch == '#') {
                    url_.fragment = std::string();
                    state_ = State::fragment;
                }
                return Step::next;
            }
            std::string encoded;
            // Encoding happens on the way into the buffer, which keeps it ASCII for ascii_text().
            // "%" is not in the path set, so "%2e" reaches the dot tests unchanged.
            append_percent_encoded(encoded, ch, EncodeSet::path);
            buffer_.append(encoded.begin(), encoded.end());
            return Step::next;
        }

        case State::opaque_path: {
            auto& path = std::get<std::string>(url_.path);
            if (ch == '?') {
                url_.query = std::string();
                state_ = State::query;
            } else if (ch == '#') {
                url_.fragment = std::string();
                state_ = State::fragment;
            } else if (ch == ' ') {
                const auto rest = remaining();
                const bool before_query_or_fragment = !rest.empty() && (rest.front() == '?' || rest.front() == '#');
                // Only a space directly before the "?" or "#" is escaped; others stay literal, so
                // "a b ?q" gives "a b%20".
                path += before_query_or_fragment ? "%20" : " ";
            } else if (ch != eof) {
                append_percent_encoded(path, ch, EncodeSet::c0_control);
            }
            return Step::next;
        }

        case State::query:
            // The text is collected first and encoded in one go at the end. With an override "#"
            // does not end the query and is encoded as "%23".
            if ((!override_ && ch == '#') || ch == eof) {
                // A component parse may begin without a query. Even empty input then leaves one
                // that is present but empty.
                if (!url_.query) url_.query = std::string();
                append_percent_encoded(*url_.query, encode_utf8(buffer_),
                                       special() ? EncodeSet::special_query : EncodeSet::query);
                buffer_.clear();
                if (ch == '#') {
                    url_.fragment = std::string();
                    state_ = State::fragment;
                }
            } else {
                buffer_.push_back(ch);
            }
            return Step::next;

        case State::fragment:
            if (ch != eof) {
                // Created on the first code point, so a component parse of empty input leaves an
                // unset fragment unset, unlike the query.
                if (!url_.fragment) url_.fragment = std::string();
                append_percent_encoded(*url_.fragment, ch, EncodeSet::fragment);
            }
            return Step::next;
        }
        return Step::next;
    }

    // On failure the Url keeps its previous host. On success the buffer must be emptied, or the
    // port or path state would take the host text for its own.
    bool set_host() {
        auto host = parse_host(buffer_, special() ? HostParsing::special : HostParsing::opaque);
        if (!host) return false;
        url_.host = std::move(*host);
        buffer_.clear();
        return true;
    }

    Url& url_;
    std::optional<State> override_;
    std::u32string input_;
    // Text of the component being read, counted in code points. Apart from a drive letter passed
    // from file_host to path, it must be empty when another component begins.
    std::u32string buffer_;
    State state_ = State::scheme_start;
    // Signed, because a state may set it to -1 to have the loop increment restart at 0.
    std::ptrdiff_t pointer_ = 0;
    bool at_sign_seen_ = false;
    bool inside_brackets_ = false;
    bool password_token_seen_ = false;
    std::string failure_;
};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    return std::any_of(special_schemes.begin(), special_schemes.end(),
                       [&](const SpecialScheme& s) { return s.name == scheme; });
}

// An empty result means either an unknown scheme or a special one without a default.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const auto& s : special_schemes) {
        if (s.name == scheme) return s.port;
    }
    return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::hostname() const { return host ? host->serialize() : std::string(); }

std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }

// Each segment brings its own leading slash: an empty list gives "", one empty segment gives "/",
// and "a" followed by an empty segment gives "/a/".
std::string Url::pathname() const {
    if (const auto* opaque = std::get_if<std::string>(&path)) return *opaque;
    std::string out;
    for (const auto& segment : std::get<Segments>(path)) {
        out.push_back('/');
        out += segment;
    }
    return out;
}

std::string Url::href() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (includes_credentials()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out.push_back('@');
        }
        out += host->serialize();
        if (port) out += ":" + std::to_string(*port);
    }
    // Without this "/." a path that begins with an empty segment would read back as a host.
    if (const auto* segments = std::get_if<Segments>(&path);
        !host && segments && segments->size() > 1 && segments->front().empty()) {
        // Without a host, the segments "" and "x" of scheme foo are written as "foo:/.//x";
        // parsing drops the "." again and yields the same two segments.
        out += "/.";
    }
    out += pathname();
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

// The Url is filled in while parsing runs, so it is handed out only after the whole input has been
// accepted.
Result<Url> parse_url(std::string_view input) {
    Url url;
    auto parsed = Parser(url, std::nullopt).run(decode_utf8(input));
    if (!parsed) return Result<Url>::failure(parsed.error());
    return url;
}

// Host and port replace the old value, but path, query and fragment text is appended to what `url`
// already holds, so a caller that wants to replace one of these must clear it first. The scheme
// must be set beforehand, because it decides how hosts, ports, backslashes and queries are
// treated. For opaque_path the path must already hold a string.
Result<Unit> parse_component(Url& url, std::string_view input, ComponentStart start) {
    State state = State::hostname;
    switch (start) {
    case ComponentStart::hostname: state = State::hostname; break;
    case ComponentStart::port: state = State::port; break;
    case ComponentStart::path_start: state = State::path_start; break;
    case ComponentStart::opaque_path: state = State::opaque_path; break;
    case ComponentStart::query: state = State::query; break;
    case ComponentStart::fragment: state = State::fragment; break;
    }
    return Parser(url, state).run(decode_utf8(input));
}

}  // namespace dorvatak::url
