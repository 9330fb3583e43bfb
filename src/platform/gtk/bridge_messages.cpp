/*
 * Packs the fields of each bridge message into a GVariant tuple and reads them back in the other
 * process. A decode first checks the type of the parameters through is_of and gives nothing on a
 * mismatch, since g_variant_get needs a format that fits the value. The texts in a decoded message
 * point into the parameters and live no longer than they do, except in a Desktop, which holds
 * copies. reads_desktop then matches a document's address against such a message's origins.
 */
#include "platform/gtk/bridge_messages.hpp"

#include "platform/gtk/glib_ptr.hpp"

namespace dorvatak::bridge {

namespace {

bool is_of(GVariant* parameters, const char* signature) {
    return parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(signature));
}

}  // namespace

GVariant* encode_invoke(const Invoke& call) {
    // The array is a copy of the span, so the caller's bytes are not needed once this returns. In
    // the format below, @ay takes this finished value, where a plain ay would expect a builder.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, call.bytes.data(), call.bytes.size(), 1);
    return g_variant_new("(ssbs@ay)", call.address, call.command, call.is_bytes ? TRUE : FALSE, call.json, bytes);
}

std::optional<Invoke> decode_invoke(GVariant* parameters) {
    if (!is_of(parameters, invoke_signature)) return std::nullopt;
    const char* address = nullptr;
    const char* command = nullptr;
    gboolean is_bytes = FALSE;
    const char* json = nullptr;
    // &s borrows a text without copying it, and the null skips the byte array, which is fetched on
    // its own below.
    g_variant_get(parameters, "(&s&sb&s@ay)", &address, &command, &is_bytes, &json, nullptr);
    // The byte array is read in place: the child shares the parameters' memory, which the
    // message keeps for as long as the view is used.
    const gtk::GVariantPtr bytes(g_variant_get_child_value(parameters, 4));
    gsize length = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes.get(), &length, 1));
    return Invoke{address, command, is_bytes != FALSE, json, {data, length}};
}

GVariant* encode_reply(const ReplyFields& reply) {
    // Variable arguments are not converted to the type the signature names, so each must already
    // have its width: h reads 32 bits and t reads 64.
    return g_variant_new(reply_signature, reply.resolved ? TRUE : FALSE, reply.is_json ? TRUE : FALSE, reply.value,
                         gint32{reply.stream_index}, guint64{reply.stream_length});
}

std::optional<ReplyFields> decode_reply(GVariant* parameters) {
    if (!is_of(parameters, reply_signature)) return std::nullopt;
    gboolean resolved = FALSE;
    gboolean is_json = TRUE;
    const char* value = nullptr;
    gint32 stream_index = -1;
    guint64 stream_length = 0;
    g_variant_get(parameters, "(bb&sht)", &resolved, &is_json, &value, &stream_index, &stream_length);
    return ReplyFields{resolved != FALSE, is_json != FALSE, value, stream_index, stream_length};
}

GVariant* encode_event(const Event& event) { return g_variant_new(event_signature, event.name, event.payload); }

std::optional<Event> decode_event(GVariant* parameters) {
    if (!is_of(parameters, event_signature)) return std::nullopt;
    const char* name = nullptr;
    const char* payload = nullptr;
    g_variant_get(parameters, "(&s&s)", &name, &payload);
    return Event{name, payload};
}

GVariant* encode_badge(const Badge& badge) {
    return g_variant_new(badge_signature, badge.address, static_cast<guchar>(badge.kind), guint64{badge.count});
}

std::optional<Badge> decode_badge(GVariant* parameters) {
    if (!is_of(parameters, badge_signature)) return std::nullopt;
    const char* address = nullptr;
    guchar kind = 0;
    guint64 count = 0;
    g_variant_get(parameters, "(&syt)", &address, &kind, &count);
    // The kinds run without a gap from 0 to count, which is 2, so a byte of 3 or more is refused
    // before the cast to the enum.
    if (kind > static_cast<guchar>(Badge::Kind::count)) return std::nullopt;
    return Badge{address, static_cast<Badge::Kind>(kind), count};
}

GVariant* encode_desktop(const Desktop& desktop) {
    GVariantBuilder origins;
    g_variant_builder_init(&origins, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& origin : desktop.origins) g_variant_builder_add(&origins, "s", origin.c_str());
    // g_variant_new ends the builder itself. Without origins the array is empty but still valid,
    // because its type was named at init.
    return g_variant_new(desktop_signature, desktop.record.c_str(), &origins);
}

std::optional<Desktop> decode_desktop(GVariant* parameters) {
    if (!is_of(parameters, desktop_signature)) return std::nullopt;
    const char* record = nullptr;
    g_variant_get_child(parameters, 0, "&s", &record);
    Desktop desktop{record, {}};
    const gtk::GVariantPtr origins(g_variant_get_child_value(parameters, 1));
    const gsize count = g_variant_n_children(origins.get());
    for (gsize i = 0; i < count; ++i) {
        const char* origin = nullptr;
        g_variant_get_child(origins.get(), i, "&s", &origin);
        desktop.origins.emplace_back(origin);
    }
    return desktop;
}

bool reads_desktop(std::string_view address, const std::vector<std::string>& origins) {
    for (const auto& origin : origins) {
        // An empty origin is a prefix of every address and would match one that is empty or starts
        // with a slash.
        if (origin.empty() || !address.starts_with(origin)) continue;
        const std::string_view rest = address.substr(origin.size());
        // The origin must end where the address's host and port end. A rest of /chat is a path on
        // the same origin, while :8443/ means another port and so another origin.
        if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return true;
    }
    return false;
}

}  // namespace dorvatak::bridge
