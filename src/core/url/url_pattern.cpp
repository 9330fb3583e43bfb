/*
 * Compiles the text of a URL pattern into one matcher per URL component and tests parsed URLs
 * against them. UrlPattern::build drives the work: ConstructorStringParser cuts the text into
 * component strings, build turns the missing ones into "*", and compile_component parses each
 * string, canonicalizes its fixed text through a callback and produces a matcher. The protocol has
 * to be compiled before the other components, because its matcher decides how the pathname is
 * treated. Patterns, matchers and the values in UrlPattern::matches are all indexed by slot(), so
 * they must keep one common order. Errors travel back as failed Results, and build puts the whole
 * pattern text in front of the reason.
 */
#include "url/url_pattern.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "url/pattern_tokenizer.hpp"
#include "url/percent_encode.hpp"
#include "url/utf8.hpp"

namespace dorvatak::url {

namespace {

using Component = UrlPattern::Component;

constexpr std::size_t component_count = 8;

// The enumerator's value is the array index, so UrlPattern::matches must list its values in the
// enumerators' order, and component_count must cover the largest of them.
std::size_t slot(Component component) { return static_cast<std::size_t>(component); }

// The component strings that a constructor string spells out; a component it does not
// mention stays unset and later becomes "*".
using PatternInit = std::array<std::optional<std::string>, component_count>;

const PatternOptions default_options{"", ""};
const PatternOptions hostname_options{".", ""};
const PatternOptions pathname_options{"/", "/"};

// A fresh URL for a callback to parse one component into. Its scheme is a special one, so the
// parser applies the rules for special URLs unless the callback changes the scheme or path first.
Url dummy_url() {
    Url url;
    url.scheme = "https";
    url.host = Host{Host::Kind::domain, "dummy.invalid", 0, {}};
    url.path = Url::Segments{""};
    return url;
}

Result<std::string> fail_canonical(std::string_view what, std::string_view value) {
    return Result<std::string>::failure(std::string(what) + " \"" + std::string(value) + "\" is not valid");
}

// The standard's encoding callbacks: each runs one piece of fixed pattern text through the
// URL parser as the component it belongs to, so that the pattern's text is written exactly
// as the URL parser writes a URL's component.
Result<std::string> canonicalize_protocol(std::string_view value) {
    // An empty scheme is returned as it is, since "://dummy.invalid/" would not parse as an
    // absolute URL. Otherwise a whole URL is built around the value and only its scheme is read
    // back, so "HTTPS" becomes "https".
    if (value.empty()) return std::string();
    auto parsed = parse_url(std::string(value) + "://dummy.invalid/");
    if (!parsed) return fail_canonical("the scheme", value);
    return parsed.value().scheme;
}

// Encodes directly instead of running the URL parser, and so has no failure branch of its own:
// "a@b" becomes "a%40b".
Result<std::string> canonicalize_userinfo(std::string_view value) { return percent_encode(value, EncodeSet::userinfo); }

Result<std::string> canonicalize_hostname(std::string_view value) {
    // Empty text has to return early: the parser rejects an empty host for a special scheme such
    // as the dummy's https.
    if (value.empty()) return std::string();
    Url url = dummy_url();
    if (!parse_component(url, value, ComponentStart::hostname)) return fail_canonical("the host", value);
    return url.hostname();
}

// Checks and lower-cases character by character, because a piece of a pattern need not be a
// complete address that a host parser would accept. "[2001:DB8::1]" becomes "[2001:db8::1]"; a dot
// or any other character outside hex digits, brackets and colons fails.
Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    for (const char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') return fail_canonical("the IPv6 host", value);
        result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    }
    return result;
}

Result<std::string> canonicalize_port(std::string_view value) {
    if (value.empty()) return std::string();
    Url url = dummy_url();
    // With the scheme left at https the parser would drop 443 as the default port and the result
    // would be empty. Without a scheme "443" stays "443"; build removes default ports itself,
    // where the real scheme is known.
    url.scheme.clear();
    if (!parse_component(url, value, ComponentStart::port)) return fail_canonical("the port", value);
    return url.port_text();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    // The parser would put a "/" in front of a piece of path that has none; a "/-" of our own
    // stops that (and keeps a leading "." from reading as a dot segment) and is cut off again.
    const bool leading_slash = value.front() == '/';
    // For example "foo" is parsed as "/-foo", and erasing two characters gives "foo" back, while
    // "/foo" is parsed unchanged and nothing is cut. The erase length below must stay equal to the
    // length of this prefix.
    const std::string modified = (leading_slash ? "" : "/-") + std::string(value);
    Url url = dummy_url();
    // The dummy's path already holds one empty segment. It is removed so that pathname() returns
    // only the segments parsed from this value.
    url.path = Url::Segments{};
    if (!parse_component(url, modified, ComponentStart::path_start)) return fail_canonical("the path", value);
    std::string result = url.pathname();
    if (!leading_slash) result.erase(0, 2);
    return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) return std::string();
    Url url = dummy_url();
    // Storing a string selects the variant's second alternative, which is what marks the path as
    // opaque; pathname() then returns it without segment handling.
    url.path = std::string();
    if (!parse_component(url, value, ComponentStart::opaque_path)) return fail_canonical("the path", value);
    return url.pathname();
}

Result<std::string> canonicalize_search(std::string_view value) {
    if (value.empty()) return std::string();
    Url url = dummy_url();
    // The query must hold a value before parsing, as it does after the "?" in a full URL, and the
    // return below dereferences it.
    url.query = std::string();
    if (!parse_component(url, value, ComponentStart::query)) return fail_canonical("the query", value);
    return *url.query;
}

Result<std::string> canonicalize_hash(std::string_view value) {
    if (value.empty()) return std::string();
    Url url = dummy_url();
    // Set for the same reason as the query above: the fragment is dereferenced after parsing.
    url.fragment = std::string();
    if (!parse_component(url, value, ComponentStart::fragment)) return fail_canonical("the fragment", value);
    return *url.fragment;
}

// Both members come from the same list of parts, so the text reported for a component and the
// matcher that tests it describe the same thing.
struct CompiledComponent {
    std::string pattern;
    PatternMatcher matcher;
};

Result<CompiledComponent> compile_component(std::string_view text, const EncodingCallback& encode,
                                            const PatternOptions& options) {
    auto parts = parse_pattern_string(text, options, encode);
    if (!parts) return Result<CompiledComponent>::failure(parts.error());
    // Groups such as "(\d+)" parse successfully and are refused only here, before a matcher is
    // built, so PatternMatcher::compile is not handed a regexp part.
    const bool has_regexp = std::any_of(parts.value().begin(), parts.value().end(),
                                        [](const Part& part) { return part.type == Part::Type::regexp; });
    if (has_regexp) {
        return Result<CompiledComponent>::failure("regular-expression groups are not supported (in \"" +
                                                  std::string(text) + "\")");
    }
    return CompiledComponent{generate_pattern_string(parts.value(), options),
                             PatternMatcher::compile(parts.value(), options)};
}

// Asks the compiled matcher instead of comparing text, so a pattern that can match just one
// special scheme counts: "http{s}?" does, because it matches "http", and so does "*".
bool matches_special_scheme(const PatternMatcher& protocol) {
    for (const char* scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (protocol.matches(scheme)) return true;
    }
    return false;
}

// The standard's constructor-string parser: it finds where each component of a pattern such
// as "https://*.example.com:8443/a/:b?q#h" begins and ends, on lenient tokens, so that pattern
// syntax inside a component is never mistaken for a URL delimiter.
class ConstructorStringParser {
public:
    explicit ConstructorStringParser(std::string_view text) : input_(decode_utf8(text)) {}

    // Walks the tokens once per state, going back to the component's start when a later token
    // reveals what the earlier ones were. The result is moved out at the end, so a parser object
    // is good for one call.
    Result<PatternInit> run() {
        auto tokens = tokenize(input_, TokenizePolicy::lenient);
        if (!tokens) return Result<PatternInit>::failure(tokens.error());
        tokens_ = std::move(tokens.value());

        while (token_index_ < tokens_.size()) {
            // Reset for each token. change_state and rewind set it to 0, because they have already
            // placed token_index_ on the token to read next.
            token_increment_ = 1;
            // The end token is tested before the group depth, so an unclosed group cannot hide the
            // end of the input.
            if (tokens_[token_index_].type == TokenType::end) {
                if (state_ == State::init) {
                    // No scheme was found: the pattern is relative and starts with a path,
                    // a query or a fragment.
                    rewind();
                    if (is_hash_prefix()) {
                        change_state(State::hash, 1);
                    } else if (is_search_prefix()) {
                        change_state(State::search, 1);
                    } else {
                        change_state(State::pathname, 0);
                    }
                    token_index_ += token_increment_;
                    continue;
                }
                if (state_ == State::authority) {
                    // No "@" was found, so there are no credentials.
                    rewind_and_set_state(State::hostname);
                    token_index_ += token_increment_;
                    continue;
                }
                change_state(State::done, 0);
                break;
            }
            if (tokens_[token_index_].type == TokenType::open) {
                ++group_depth_;
                token_index_ += token_increment_;
                continue;
            }
            // Inside a group only the closing token matters; a "/" or ":" in "{...}" belongs to
            // the component around it. The test above zero also keeps the unsigned depth from
            // wrapping on a stray "}".
            if (group_depth_ > 0) {
                if (tokens_[token_index_].type == TokenType::close) {
                    --group_depth_;
                } else {
                    token_index_ += token_increment_;
                    continue;
                }
            }
            if (auto stepped = step(); !stepped) return Result<PatternInit>::failure(stepped.error());
            token_index_ += token_increment_;
        }
        if (field(State::hostname) && !field(State::port)) field(State::port) = std::string();
        return std::move(result_);
    }

private:
    enum class State { init, protocol, authority, username, password, hostname, port, pathname, search, hash, done };

    static std::optional<Component> component_of(State state) {
        switch (state) {
        case State::protocol: return Component::protocol;
        case State::username: return Component::username;
        case State::password: return Component::password;
        case State::hostname: return Component::hostname;
        case State::port: return Component::port;
        case State::pathname: return Component::pathname;
        case State::search: return Component::search;
        case State::hash: return Component::hash;
        default: return std::nullopt;
        }
    }

    // Call this only for a state that has a component. For init, authority and done component_of
    // returns nullopt, and dereferencing that is undefined; change_state excludes those states
    // first.
    std::optional<std::string>& field(State state) { return result_[slot(*component_of(state))]; }

    // Handles one token outside a group. A token that ends nothing leaves the state alone, and run
    // moves on to the next one.
    Result<Unit> step() {
        switch (state_) {
        case State::init:
            // A ":" shows that the text so far was a scheme. The rewind makes the protocol state
            // read it again from the start and stop at the same ":".
            if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
            break;
        case State::protocol:
            if (is_protocol_suffix()) {
                // The scheme decides whether an authority follows even without "//".
                auto protocol = compile_component(make_component_string(), canonicalize_protocol, default_options);
                if (!protocol) return Result<Unit>::failure(protocol.error());
                protocol_is_special_ = matches_special_scheme(protocol.value().matcher);
                State next = State::pathname;
                std::size_t skip = 1;
                if (next_is_authority_slashes()) {
                    next = State::authority;
                    skip = 3;
                } else if (protocol_is_special_) {
                    next = State::authority;
                }
                change_state(next, skip);
            }
            break;
        // Looks ahead for an "@" before deciding what the text is. With "user:pw@host" it goes
        // back and reads a username; if "/", "?" or "#" comes first, it goes back and reads a
        // hostname.
        case State::authority:
            if (is_identity_terminator()) {
                rewind_and_set_state(State::username);
            } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
                rewind_and_set_state(State::hostname);
            }
            break;
        case State::username:
            if (is_password_prefix()) {
                change_state(State::password, 1);
            } else if (is_identity_terminator()) {
                change_state(State::hostname, 1);
            }
            break;
        case State::password:
            if (is_identity_terminator()) change_state(State::hostname, 1);
            break;
        case State::hostname:
            // Colons within brackets are part of an IPv6 address. In "[::1]:8080" the depth is
            // back at 0 only after "]", so the last colon is the one that starts the port.
            if (is_non_special_pattern_char(token_index_, "[")) {
                ++ipv6_bracket_depth_;
            } else if (is_non_special_pattern_char(token_index_, "]")) {
                --ipv6_bracket_depth_;
            } else if (is_port_prefix() && ipv6_bracket_depth_ == 0) {
                change_state(State::port, 1);
            } else if (is_pathname_start()) {
                // Skips nothing, because the "/" is itself the first character of the pathname.
                // The delimiters ":", "?" and "#" are skipped, as they are not part of their
                // components.
                change_state(State::pathname, 0);
            } else if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is_hash_prefix()) {
                change_state(State::hash, 1);
            }
            break;
        case State::port:
            if (is_pathname_start()) {
                change_state(State::pathname, 0);
            } else if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is_hash_prefix()) {
                change_state(State::hash, 1);
            }
            break;
        case State::pathname:
            if (is_search_prefix()) {
                change_state(State::search, 1);
            } else if (is_hash_prefix()) {
                change_state(State::hash, 1);
            }
            break;
        case State::search:
            if (is_hash_prefix()) change_state(State::hash, 1);
            break;
        case State::hash:
        case State::done: break;
        }
        return Unit{};
    }

    // Closes the current component, gives values to the ones jumped over, and starts the next
    // component after skip tokens. The text must be stored first, since make_component_string
    // depends on the old component_start_ and token_index_.
    void change_state(State next, std::size_t skip) {
        if (state_ != State::init && state_ != State::authority && state_ != State::done) {
            field(state_) = make_component_string();
        }
        if (state_ != State::init && next != State::done) {
            const bool before_host = state_ == State::protocol || state_ == State::authority ||
                                     state_ == State::username || state_ == State::password;
            const bool before_path = before_host || state_ == State::hostname || state_ == State::port;
            const bool before_search = before_path || state_ == State::pathname;
            if (before_host &&
                (next == State::port || next == State::pathname || next == State::search || next == State::hash) &&
                !field(State::hostname)) {
                field(State::hostname) = std::string();
            }
            if (before_path && (next == State::search || next == State::hash) && !field(State::pathname)) {
                field(State::pathname) = protocol_is_special_ ? "/" : "";
            }
            if (before_search && next == State::hash && !field(State::search)) field(State::search) = std::string();
        }
        state_ = next;
        token_index_ += skip;
        component_start_ = token_index_;
        token_increment_ = 0;
    }

    // Leaves component_start_ as it is, so the text already walked over still belongs to the
    // component that is now read.
    void rewind() {
        token_index_ = component_start_;
        token_increment_ = 0;
    }

    void rewind_and_set_state(State state) {
        rewind();
        state_ = state;
    }

    // Lets callers look past the end: an index that is too large gives the last token, which is
    // the end token. next_is_authority_slashes needs this when a pattern stops right after its
    // ":".
    const Token& safe_token(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }

    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        const Token& token = safe_token(index);
        if (token.value != value) return false;
        // Accepts only tokens that stand for plain text, so a ":" that begins a named group is no
        // delimiter. Invalid characters count because lenient tokenizing reports a ":" with no
        // name after it, as in ":8443", that way.
        return token.type == TokenType::character || token.type == TokenType::escaped_character ||
               token.type == TokenType::invalid_character;
    }

    bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
    bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
    bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
    bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }

    bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(token_index_ + 1, "/") && is_non_special_pattern_char(token_index_ + 2, "/");
    }

    // A "?" after a group is that group's modifier, not the start of the query.
    bool is_search_prefix() const {
        // A plain or escaped "?" starts the query whatever precedes it, so "\?" can be written
        // after a group. For the modifier token the previous one decides: in "/a?q" the query is
        // "q", but in "/:b?q" the "?" makes the group optional and the path goes on.
        if (is_non_special_pattern_char(token_index_, "?")) return true;
        if (tokens_[token_index_].value != "?") return false;
        if (token_index_ == 0) return true;
        const TokenType previous = safe_token(token_index_ - 1).type;
        return previous != TokenType::name && previous != TokenType::regexp && previous != TokenType::close &&
               previous != TokenType::asterisk;
    }

    // Copies the source text from the component's first token up to, but not including, the
    // current one. Slicing the input instead of joining token values keeps braces and escapes for
    // the later parse. Token indexes count code points, which is why the input is held as UTF-32.
    std::string make_component_string() const {
        const Token& token = tokens_[token_index_];
        const std::size_t start = safe_token(component_start_).index;
        return encode_utf8(std::u32string_view(input_).substr(start, token.index - start));
    }

    std::u32string input_;
    std::vector<Token> tokens_;
    PatternInit result_;
    std::size_t component_start_ = 0;
    std::size_t token_index_ = 0;
    // How far run advances after a token: 1 normally, 0 when the position was set explicitly.
    std::size_t token_increment_ = 1;
    std::size_t group_depth_ = 0;
    int ipv6_bracket_depth_ = 0;
    // Set when the protocol state ends, and read by change_state to choose between "/" and "" for
    // an omitted path.
    bool protocol_is_special_ = false;
    State state_ = State::init;
};

// Works on the raw pattern text and also sees a bracket behind a group or an escape: "[::1]",
// "{[::1]}" and "\[::1\]" all count. The length test keeps hostname[1] in range.
bool is_ipv6_hostname_pattern(std::string_view hostname) {
    if (hostname.size() < 2) return false;
    if (hostname[0] == '[') return true;
    return (hostname[0] == '{' || hostname[0] == '\\') && hostname[1] == '[';
}

}  // namespace

Result<UrlPattern> UrlPattern::build(std::string_view text, Rule rule) {
    const auto fail = [&](const std::string& reason) {
        return Result<UrlPattern>::failure("invalid URL pattern \"" + std::string(text) + "\": " + reason);
    };
    auto parsed = ConstructorStringParser(text).run();
    if (!parsed) return fail(parsed.error());
    PatternInit init = std::move(parsed.value());

    auto& protocol = init[slot(Component::protocol)];
    if (!protocol) return fail("it has no scheme, and there is no base URL to take one from");
    if (!protocol->empty() && protocol->back() == ':') protocol->pop_back();
    if (auto& search = init[slot(Component::search)]; search && !search->empty() && search->front() == '?') {
        search->erase(0, 1);
    }
    if (auto& hash = init[slot(Component::hash)]; hash && !hash->empty() && hash->front() == '#') hash->erase(0, 1);
    // After this loop every slot holds a string, which the dereferences of init below rely on.
    for (auto& component : init) {
        if (!component) component = "*";
    }
    auto& port = *init[slot(Component::port)];
    // A parsed URL never stores its scheme's default port, so a pattern port of "443" for https
    // could not match and is cleared. The comparison needs a literal scheme: with "http{s}?" the
    // port is kept as written.
    if (const auto default_port_number = default_port(*protocol);
        is_special_scheme(*protocol) && default_port_number && port == std::to_string(*default_port_number)) {
        port.clear();
    }

    UrlPattern pattern;
    const auto compile = [&](Component component, const EncodingCallback& encode,
                             const PatternOptions& options) -> Result<Unit> {
        auto compiled = compile_component(*init[slot(component)], encode, options);
        if (!compiled) return Result<Unit>::failure(compiled.error());
        const std::string& written = compiled.value().pattern;
        const bool open_ended = component == Component::search || component == Component::hash;
        // Decided on the canonical text, and before compiled is reassigned, because written refers
        // to the string inside it.
        const bool wildcarded =
            rule == Rule::remote_grant && ((open_ended && written.empty()) ||
                                           (component == Component::pathname && (written.empty() || written == "/")));
        if (wildcarded) compiled = compile_component("*", encode, options);
        pattern.patterns_[slot(component)] = std::move(compiled.value().pattern);
        pattern.matchers_[slot(component)] = std::move(compiled.value().matcher);
        return Unit{};
    };

    // The protocol comes first: whether it can match a special scheme decides how the
    // pathname is canonicalized.
    if (auto done = compile(Component::protocol, canonicalize_protocol, default_options); !done) {
        return fail(done.error());
    }
    const bool special = matches_special_scheme(pattern.matchers_[slot(Component::protocol)]);
    const bool ipv6 = is_ipv6_hostname_pattern(*init[slot(Component::hostname)]);
    struct Step {
        Component component;
        EncodingCallback encode;
        // A reference, so it must be bound to the namespace-level constants and never to a
        // temporary; the conditional for the pathname yields one of those constants.
        const PatternOptions& options;
    };
    const Step steps[] = {
        {Component::username, canonicalize_userinfo, default_options},
        {Component::password, canonicalize_userinfo, default_options},
        {Component::hostname, ipv6 ? canonicalize_ipv6_hostname : canonicalize_hostname, hostname_options},
        {Component::port, canonicalize_port, default_options},
        {Component::pathname, special ? canonicalize_pathname : canonicalize_opaque_pathname,
         special ? pathname_options : default_options},
        {Component::search, canonicalize_search, default_options},
        {Component::hash, canonicalize_hash, default_options},
    };
    // Stops at the first component that fails, and the partly filled pattern is discarded.
    for (const Step& step : steps) {
        if (auto done = compile(step.component, step.encode, step.options); !done) return fail(done.error());
    }
    return pattern;
}

Result<UrlPattern> UrlPattern::parse(std::string_view constructor_string) {
    return build(constructor_string, Rule::standard);
}

Result<UrlPattern> parse_remote_grant_pattern(std::string_view text) {
    return UrlPattern::build(text, UrlPattern::Rule::remote_grant);
}

const std::string& UrlPattern::pattern(Component component) const { return patterns_[slot(component)]; }

bool UrlPattern::matches(const Url& url) const {
    // These must stay in slot order, as each is tested by the matcher with the same index. A
    // missing query or fragment counts as empty, so an empty pattern matches a URL without "?" as
    // well as one that ends in a bare "?".
    const std::array<std::string, component_count> values{
        url.scheme,      url.username,   url.password,           url.hostname(),
        url.port_text(), url.pathname(), url.query.value_or(""), url.fragment.value_or(""),
    };
    for (std::size_t i = 0; i < component_count; ++i) {
        if (!matchers_[i].matches(values[i])) return false;
    }
    return true;
}

}  // namespace dorvatak::url
