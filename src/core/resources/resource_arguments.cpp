/*
 * Resolves the resource arguments of a page command: numeric handles, and images named by handle
 * or by file path. The two image functions only locate the JSON member, each with its own rule for
 * absence, and both pass it to `image_from`, which picks the route by JSON type. A number ends in
 * a lookup in the resource table, while a string goes through the codec and then the table's image
 * budget.
 */
#include "resources/resource_arguments.hpp"

namespace dorvatak::resources {

namespace {

using ImagePtr = std::shared_ptr<const RgbaImage>;

Result<ImagePtr> image_from(const Json& value, std::string_view command, std::string_view key, ResourceTable& table,
                            desktop::ImageCodec* codec) {
    if (value.is_number_integer()) {
        // `resource_argument` reads from a payload by key, so the bare number is wrapped in a
        // one-member object; 0 or -3 then meets the check in `handle_argument`.
        Json one = Json::object();
        one[std::string(key)] = value;
        return resource_argument<const RgbaImage>(Payload(std::move(one)), command, key, table, ResourceKind::image);
    }
    if (value.is_string()) {
        if (codec == nullptr) {
            return Result<ImagePtr>::failure(
                dispatch::invalid_args_text(command, key, "this desktop cannot read image files"));
        }
        auto image = codec->load(value.get<std::string>());
        if (!image) return Result<ImagePtr>::failure(dispatch::invalid_args_text(command, key, image.error()));
        // `hold` can refuse an image that was read correctly, so its result needs a check of its
        // own.
        auto held = table.image_budget().hold(std::move(image).value());
        if (!held) return Result<ImagePtr>::failure(dispatch::invalid_args_text(command, key, held.error()));
        return held;
    }
    return Result<ImagePtr>::failure(dispatch::invalid_args_text(
        command, key, dispatch::type_mismatch_reason(value, "an image handle or the path of an image file")));
}

}  // namespace

Result<Handle> handle_argument(const Payload& payload, std::string_view command, std::string_view key) {
    auto number = dispatch::integer_argument(payload, command, key);
    if (!number) return Result<Handle>::failure(number.error());
    // Checked before the cast to the unsigned `Handle`, where -1 would become 18446744073709551615
    // and the failure would name that number.
    if (number.value() < 1) {
        return Result<Handle>::failure(dispatch::invalid_args_text(
            command, key, "there is no resource with the handle " + std::to_string(number.value())));
    }
    return static_cast<Handle>(number.value());
}

Result<ImagePtr> image_argument(const Payload& payload, std::string_view command, std::string_view key,
                                ResourceTable& table, desktop::ImageCodec* codec) {
    auto member = dispatch::json_argument(payload, command, key);
    if (!member) return Result<ImagePtr>::failure(member.error());
    return image_from(*member.value(), command, key, table, codec);
}

Result<ImagePtr> optional_image_argument(const Payload& payload, std::string_view command, std::string_view key,
                                         ResourceTable& table, desktop::ImageCodec* codec) {
    // The bytes-payload and not-an-object rules are those of every optional argument.
    if (std::holds_alternative<Bytes>(payload)) {
        return Result<ImagePtr>::failure(
            dispatch::invalid_args_text(command, key, dispatch::bytes_payload_reason(command, key)));
    }
    // `std::get` throws on a bytes payload, so the check above has to come first.
    const Json& document = std::get<Json>(payload);
    if (!document.is_object()) return ImagePtr();
    const auto found = document.find(key);
    if (found == document.end() || found->is_null()) return ImagePtr();
    return image_from(*found, command, key, table, codec);
}

}  // namespace dorvatak::resources
