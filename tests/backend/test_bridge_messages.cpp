// Each message as one process encodes it and the other decodes it, after the trip through
// the serialized form that WebKit carries between the processes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gtk/bridge_messages.hpp"
#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::bridge {
namespace {

using gtk::GVariantPtr;

// What the receiving process gets: the sender's floating parameters, serialized and read
// back from their bytes alone, as untrusted data.
GVariantPtr across(GVariant* floating) {
    // Sinking turns the floating reference into one that `sent` owns and releases on return.
    const GVariantPtr sent(g_variant_ref_sink(floating));
    GBytes* data = g_variant_get_data_as_bytes(sent.get());
    // FALSE marks the bytes as untrusted, so GLib does not assume that they are in normal form.
    // The new variant keeps its own reference to the bytes, which lets `data` and `sent` go before
    // the caller reads the result.
    GVariantPtr received(g_variant_ref_sink(g_variant_new_from_bytes(g_variant_get_type(sent.get()), data, FALSE)));
    g_bytes_unref(data);
    return received;
}

// Compares the encoders' real output types with the signature constants, without a trip through
// bytes, so a field added to only one of the two shows up here.
TEST(BridgeMessages, EachEncodingCarriesItsDeclaredSignature) {
    // An array cannot have zero elements, so it holds one byte and the call passes it with length
    // 0.
    const std::uint8_t none[] = {0};
    const struct {
        const char* signature;
        GVariant* parameters;
    } cases[] = {
        {invoke_signature, encode_invoke(Invoke{"https://a.example/", "\"app.version\"", false, "{}", {none, 0}})},
        {reply_signature, encode_inline_reply(true, true, "1")},
        {reply_signature, encode_streamed_reply(false, 0, 70000)},
        {event_signature, encode_event(Event{"dt-menu-item", "{\"id\":\"a\"}"})},
        {badge_signature, encode_badge(Badge{"https://a.example/", Badge::Kind::count, 3})},
        {desktop_signature, encode_desktop(Desktop{"{}", {"https://a.example"}})},
    };
    for (const auto& c : cases) {
        // The encoders already ran when the table was built; each result stays floating until it
        // is sunk here, and is freed at the end of its round.
        const GVariantPtr owned(g_variant_ref_sink(c.parameters));
        EXPECT_STREQ(g_variant_get_type_string(owned.get()), c.signature);
    }
}

TEST(BridgeMessages, AJsonCallArrivesAsThePageMadeIt) {
    const std::string address = "https://app.example/path?q=1#frag";
    const std::string command = "\"window.set_title\"";
    // The title has letters that take several bytes in UTF-8, so a length counted in characters
    // would cut the text short.
    const std::string json = "{\"title\":\"Yeni başlık ✓\"}";
    const auto parameters = across(encode_invoke(Invoke{address.c_str(), command.c_str(), false, json.c_str(), {}}));
    const auto call = decode_invoke(parameters.get());
    // The assertion ends the test on an empty result, which the lines below would otherwise
    // dereference.
    ASSERT_TRUE(call);
    // Both sides are compared as strings, by their text and not by address.
    EXPECT_EQ(std::string(call->address), address);
    EXPECT_EQ(std::string(call->command), command);
    EXPECT_FALSE(call->is_bytes);
    EXPECT_EQ(std::string(call->json), json);
    EXPECT_TRUE(call->bytes.empty());
}

TEST(BridgeMessages, AByteCallArrivesWithEveryByte) {
    // NULs and bytes that are no UTF-8, at both ends, and a payload large enough to be
    // stored apart from the message's other fields.
    std::vector<std::uint8_t> bytes(300000);
    // Since 7 is odd, the low byte of i * 7 takes all 256 values before it repeats (0, 7, ... 252,
    // 3, ...), so a lost or shifted byte changes the sequence.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    // Index 0 gives 0 by the formula anyway, but the last index, 299999, would give 25, so 0xff
    // has to be set by hand.
    bytes.front() = 0;
    bytes.back() = 0xff;
    const auto parameters =
        across(encode_invoke(Invoke{"https://app.example/", "\"image.from_bytes\"", true, "", bytes}));
    const auto call = decode_invoke(parameters.get());
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->is_bytes);
    EXPECT_EQ(std::string(call->json), "");
    EXPECT_EQ(std::vector<std::uint8_t>(call->bytes.begin(), call->bytes.end()), bytes);
}

TEST(BridgeMessages, RepliesArriveInlineOrAsAStream) {
    // An inline reply has stream index -1 and length 0; a streamed one has an empty value and says
    // where its bytes are and how many. Both ways are tried with a resolved and a rejected reply,
    // and the last length is one byte over the inline limit.
    const struct {
        ReplyFields sent;
    } cases[] = {
        {{true, true, "{\"a\":[1,2]}", -1, 0}},
        {{false, false, "Command x not allowed by ACL", -1, 0}},
        {{true, false, "", 0, 5u * 1024 * 1024}},
        {{false, false, "", 3, inline_reply_limit + 1}},
    };
    for (const auto& c : cases) {
        const auto parameters = across(encode_reply(c.sent));
        const auto reply = decode_reply(parameters.get());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->resolved, c.sent.resolved);
        EXPECT_EQ(reply->is_json, c.sent.is_json);
        EXPECT_EQ(std::string(reply->value), c.sent.value);
        EXPECT_EQ(reply->stream_index, c.sent.stream_index);
        EXPECT_EQ(reply->stream_length, c.sent.stream_length);
    }
}

TEST(BridgeMessages, AnEventArrivesWithItsPayload) {
    const auto parameters = across(encode_event(Event{"dt-download", "{\"name\":\"ç.txt\",\"received\":12}"}));
    const auto event = decode_event(parameters.get());
    ASSERT_TRUE(event);
    EXPECT_EQ(std::string(event->name), "dt-download");
    EXPECT_EQ(std::string(event->payload), "{\"name\":\"ç.txt\",\"received\":12}");
}

// The large count is 2^53 - 1: if any step narrowed it to 32 bits, it would arrive as 4294967295.
TEST(BridgeMessages, ABadgeArrivesWithItsKindAndCount) {
    const Badge cases[] = {
        {"https://app.example/", Badge::Kind::none, 0},
        {"https://app.example/", Badge::Kind::dot, 0},
        {"dorvatak://localhost/index.html", Badge::Kind::count, 9007199254740991ULL},
    };
    for (const auto& sent : cases) {
        const auto parameters = across(encode_badge(sent));
        const auto badge = decode_badge(parameters.get());
        ASSERT_TRUE(badge);
        EXPECT_EQ(std::string(badge->address), sent.address);
        EXPECT_EQ(badge->kind, sent.kind);
        EXPECT_EQ(badge->count, sent.count);
    }
    // A kind that neither side defines is no badge.
    const GVariantPtr unknown(g_variant_ref_sink(g_variant_new(badge_signature, "a", guchar{7}, guint64{1})));
    // The variant was built with the badge signature itself, so its shape is right and only the
    // kind, 7, can be the reason for the refusal.
    EXPECT_FALSE(decode_badge(unknown.get()));
}

// A decoder has to check the type before it takes fields out. The samples are tuples of other
// messages, a bare string that is no tuple at all, and null for a message without parameters.
TEST(BridgeMessages, ParametersOfAnotherShapeDecodeToNothing) {
    const GVariantPtr event(g_variant_ref_sink(encode_event(Event{"e", "null"})));
    const GVariantPtr reply(g_variant_ref_sink(encode_inline_reply(true, true, "null")));
    const GVariantPtr text(g_variant_ref_sink(g_variant_new_string("dorvatak.invoke")));
    // An invoke of the older spelling whose bytes were a string.
    const GVariantPtr older(g_variant_ref_sink(g_variant_new("(ssbss)", "a", "\"b\"", FALSE, "{}", "")));
    EXPECT_FALSE(decode_invoke(nullptr));
    EXPECT_FALSE(decode_invoke(event.get()));
    EXPECT_FALSE(decode_invoke(text.get()));
    EXPECT_FALSE(decode_invoke(older.get()));
    EXPECT_FALSE(decode_reply(nullptr));
    EXPECT_FALSE(decode_reply(event.get()));
    EXPECT_FALSE(decode_event(reply.get()));
    EXPECT_FALSE(decode_event(text.get()));
    EXPECT_FALSE(decode_badge(event.get()));
    EXPECT_FALSE(decode_badge(nullptr));
}

TEST(BridgeMessages, TheDesktopArrivesWithItsOrigins) {
    // The origins differ in form, one with a port and one with a scheme of its own, and the
    // comparison below also holds them to their order.
    const Desktop sent{R"({"session":"x11","tray":"sni","notifications":{"name":"Bildirim ✓"}})",
                       {"https://app.example:8443", "dorvatak://localhost"}};
    const auto parameters = across(encode_desktop(sent));
    const auto received = decode_desktop(parameters.get());
    ASSERT_TRUE(received);
    EXPECT_EQ(received->record, sent.record);
    EXPECT_EQ(received->origins, sent.origins);

    const auto none = across(encode_desktop(Desktop{"null", {}}));
    // An empty list of origins is still a record, unlike the refusals further down, where nothing
    // is decoded.
    ASSERT_TRUE(decode_desktop(none.get()));
    EXPECT_TRUE(decode_desktop(none.get())->origins.empty());
    // Parameters of another message, or none (a process started before any record), are no
    // record.
    const auto event = across(encode_event(Event{"dt-desktop", "{}"}));
    EXPECT_FALSE(decode_desktop(event.get()));
    EXPECT_FALSE(decode_desktop(nullptr));
}

TEST(BridgeMessages, OnlyDocumentsOfTheNamedOriginsReadTheDesktop) {
    const std::vector<std::string> origins{"https://app.example:8443", "dorvatak://localhost"};
    const struct {
        const char* address;
        bool reads;
    } cases[] = {
        {"https://app.example:8443/", true},
        {"https://app.example:8443/inbox?folder=1#top", true},
        {"https://app.example:8443", true},
        {"https://app.example:8443?x", true},
        {"dorvatak://localhost/offline.html", true},
        {"https://app.example:8443.evil.example/", false},
        {"https://app.example:84430/", false},
        {"https://app.example/", false},
        {"http://app.example:8443/", false},
        {"https://other.example/", false},
        {"about:blank", false},
        {"", false},
    };
    // The address is added to the failure message, since the two booleans alone would not tell
    // which row failed.
    for (const auto& c : cases) EXPECT_EQ(reads_desktop(c.address, origins), c.reads) << c.address;
    EXPECT_FALSE(reads_desktop("https://app.example:8443/", {}));
    // An empty origin is a prefix of every address, so it must not open the record to all of them.
    EXPECT_FALSE(reads_desktop("https://app.example/", {""}));
}

}  // namespace
}  // namespace dorvatak::bridge
