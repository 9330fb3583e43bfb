// The pattern matcher against the URL Pattern standard's own definition of a match: the
// standard turns a part list into a regular expression, and the matcher must accept exactly
// the strings that expression accepts. The expression is built here as the standard writes
// it and run with PCRE2 under a backtracking limit; an input on which PCRE2 gives up proves
// nothing and is skipped.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <fuzzer/FuzzedDataProvider.h>
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "text/utf8.hpp"
#include "url/pattern_matcher.hpp"
#include "url/pattern_string.hpp"

using namespace dorvatak;

namespace {

std::string escape_regexp(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string modifier_text(url::Part::Modifier modifier) {
    switch (modifier) {
    case url::Part::Modifier::optional: return "?";
    case url::Part::Modifier::zero_or_more: return "*";
    case url::Part::Modifier::one_or_more: return "+";
    case url::Part::Modifier::none: break;
    }
    return "";
}

// "generate a regular expression and name list", without the names. "[^]" and "." become
// "[\s\S]", which is what they mean in the standard's expressions (no line terminator can
// appear in a component, and the inputs here have none).
std::string generate_regexp(const std::vector<url::Part>& parts, const url::PatternOptions& options) {
    using Modifier = url::Part::Modifier;
    std::string result = "^";
    for (const auto& part : parts) {
        const std::string modifier = modifier_text(part.modifier);
        if (part.type == url::Part::Type::fixed_text) {
            result += part.modifier == Modifier::none ? escape_regexp(part.value)
                                                      : "(?:" + escape_regexp(part.value) + ")" + modifier;
            continue;
        }
        std::string value;
        if (part.type == url::Part::Type::segment_wildcard) {
            value = options.delimiter.empty() ? "[\\s\\S]+?" : "[^" + escape_regexp(options.delimiter) + "]+?";
        } else {
            value = "[\\s\\S]*";
        }
        const bool single = part.modifier == Modifier::none || part.modifier == Modifier::optional;
        if (part.prefix.empty() && part.suffix.empty()) {
            result += single ? "(" + value + ")" + modifier : "((?:" + value + ")" + modifier + ")";
            continue;
        }
        const std::string prefix = escape_regexp(part.prefix);
        const std::string suffix = escape_regexp(part.suffix);
        if (single) {
            result += "(?:" + prefix + "(" + value + ")" + suffix + ")" + modifier;
            continue;
        }
        result += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
        if (part.modifier == Modifier::zero_or_more) result += "?";
    }
    return result + "$";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    static const url::PatternOptions all_options[] = {{"", ""}, {".", ""}, {"/", "/"}};
    const url::PatternOptions& options = all_options[input.ConsumeIntegralInRange<int>(0, 2)];
    const std::string pattern = input.ConsumeRandomLengthString(48);
    std::string candidate = input.ConsumeRandomLengthString(20);
    std::erase_if(candidate, [](char c) { return c == '\n' || c == '\r'; });
    if (!text::is_valid_utf8(candidate)) return 0;

    const auto identity = [](std::string_view text) { return Result<std::string>(std::string(text)); };
    const auto parts = url::parse_pattern_string(pattern, options, identity);
    if (!parts) return 0;
    for (const auto& part : parts.value()) {
        if (part.type == url::Part::Type::regexp) return 0;  // refused by the shell's patterns
    }

    const std::string expression = generate_regexp(parts.value(), options);
    int error = 0;
    PCRE2_SIZE offset = 0;
    const std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> oracle(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), PCRE2_DOLLAR_ENDONLY, &error,
                      &offset, nullptr),
        pcre2_code_free);
    fuzz::expect(oracle != nullptr, "the standard's expression does not compile", expression);
    const std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> limits(
        pcre2_match_context_create(nullptr), pcre2_match_context_free);
    pcre2_set_match_limit(limits.get(), 200000);
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(oracle.get(), nullptr), pcre2_match_data_free);
    const int found = pcre2_match(oracle.get(), reinterpret_cast<PCRE2_SPTR>(candidate.data()), candidate.size(), 0, 0,
                                  match.get(), limits.get());
    if (found == PCRE2_ERROR_MATCHLIMIT || found == PCRE2_ERROR_DEPTHLIMIT) return 0;
    fuzz::expect(found > 0 || found == PCRE2_ERROR_NOMATCH, "the oracle failed", expression);
    const bool expected = found > 0;
    const bool matched = url::PatternMatcher::compile(parts.value(), options).matches(candidate);
    fuzz::expect(matched == expected, expected ? "the matcher refuses a match" : "the matcher accepts a non-match",
                 pattern + " / " + expression + " / " + candidate);
    return 0;
}
