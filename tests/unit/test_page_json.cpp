#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_calls/page_json.hpp"

namespace dorvatak {
namespace {

using bridge::parse_page_json;
using bridge::with_lone_surrogates_replaced;

TEST(PageJson, LoneSurrogatesBecomeReplacementCharacters) {
    struct Case {
        std::string sent;
        std::string read;  // the text's one string member, as UTF-8
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases{
        {R"({"t":"a\ud800"})", "a" + fffd},
        {R"({"t":"\uDBFFz"})", fffd + "z"},
        {R"({"t":"\udc00"})", fffd},
        // A whole pair is a character; the half before or after it is not.
        {R"({"t":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
        {R"({"t":"\ud800\ud83d\ude00"})", fffd + "\xF0\x9F\x98\x80"},
        {R"({"t":"\ud83d\ude00\ude00"})", "\xF0\x9F\x98\x80" + fffd},
        {R"({"t":"\ude00\ud83d"})", fffd + fffd},
        {R"({"t":"\ud83d\u0041"})", fffd + "A"},
        {R"({"t":"\ud83d\n"})", fffd + "\n"},
        // An escaped backslash before letters is no escape of a surrogate; one after it is.
        {R"({"t":"\\ud800"})", "\\ud800"},
        {R"({"t":"\\\ud800"})", "\\" + fffd},
        {R"({"t":"\"\ud800\""})", "\"" + fffd + "\""},
        {R"({"t":"caf\u00e9 \ufffd"})", "café " + fffd},
    };
    for (const auto& [sent, read] : cases) {
        const Json parsed = parse_page_json(sent);
        ASSERT_TRUE(parsed.is_object()) << sent;
        EXPECT_EQ(parsed["t"].get<std::string>(), read) << sent;
    }
}

TEST(PageJson, EverythingElseIsLeftAsItIs) {
    const std::vector<std::string> texts{
        R"({"label":"main","n":[1,2.5,-3e2,null,true,false],"o":{"k":"\u0000\t\/"}})",
        R"("show_window")",
        // Texts that are no JSON stay so, a half-written escape included.
        R"({"t":"\ud8)",
        R"({"t":"\u)",
        R"({label: 'main'})",
        "",
    };
    for (const auto& text : texts) EXPECT_EQ(with_lone_surrogates_replaced(text), text) << text;
    EXPECT_TRUE(parse_page_json(R"({"t":"\ud8)").is_discarded());
    EXPECT_TRUE(parse_page_json("{label: 'main'}").is_discarded());
    EXPECT_EQ(parse_page_json(R"({"n":[1,2.5]})"), Json::parse(R"({"n":[1,2.5]})"));
    // The replacement keeps the text's length, so a parser's error offsets still hold.
    EXPECT_EQ(with_lone_surrogates_replaced(R"(["\ud800","\udfff"])"), R"(["\ufffd","\ufffd"])");
    // A command name travels the same way.
    EXPECT_EQ(parse_page_json(R"("show_window\ud800")").get<std::string>(), "show_window\xEF\xBF\xBD");
}

}  // namespace
}  // namespace dorvatak
