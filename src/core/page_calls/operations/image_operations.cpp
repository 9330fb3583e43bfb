/*
 * Answers the page's image calls. Pixels arrive as raw RGBA values, as encoded bytes or as a path.
 * All three ways end in one RgbaImage, which add_image() charges to the image budget and stores as
 * a resource, and the page gets its handle with the width and height. The calls that read an image
 * back start from that handle. When take() comes back empty, a handler returns at once without
 * answering a second time.
 */
#include "music/base64.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "page_calls/operations/image_codec_of.hpp"
#include "page_calls/operations/operation_replies.hpp"
#include "page_calls/operations/operation_table.hpp"
#include "resources/byte_arguments.hpp"
#include "resources/resource_arguments.hpp"

namespace dorvatak::operations {

namespace {

using desktop::Application;

using resources::RgbaImage;

Json created(resources::Handle handle, const RgbaImage& image) {
    return Json{{"handle", handle}, {"width", image.width}, {"height", image.height}};
}

// `key` names the argument the pixels came from, for a refusal of the image budget.
void add_image(Invocation& invocation, OperationContext& context, RgbaImage image, std::string_view key) {
    // The image is moved into the budget, so from here on the pixels are reached only through the
    // shared result, which is also what the resource table stores.
    auto shared = context.resources.image_budget().hold(std::move(image));
    if (!shared) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(invocation.command, key, shared.error()));
    }
    // A refusal here comes from the resource table and not from what the page sent, hence `failed`
    // where the budget's refusal is `invalid_args`.
    const auto handle =
        take(invocation, context.resources.add(resources::ResourceKind::image, shared.value()), FailureCode::failed);
    if (!handle) return;
    resolve(invocation, created(*handle, *shared.value()));
}

// On nullptr the call has already been rejected, so the caller must only return; another answer
// would be a second one to the same call.
desktop::ImageCodec* codec_or_reject(Invocation& invocation, desktop::Application& app) {
    auto* codec = image_codec_of(app);
    if (!codec)
        reject(invocation, FailureCode::failed, "`" + invocation.command + "` is not available on this desktop");
    return codec;
}

void create(Invocation& invocation, Application&, OperationContext& context) {
    const auto& command = invocation.command;
    auto rgba = take(invocation, resources::byte_array_argument(invocation.payload, command, "rgba"));
    if (!rgba) return;
    const auto width = take(invocation, dispatch::integer_argument(invocation.payload, command, "width"));
    if (!width) return;
    const auto height = take(invocation, dispatch::integer_argument(invocation.payload, command, "height"));
    if (!height) return;
    // When the pair is refused, the width is tried alone with a height of 1. If it passes, the
    // error names the height, otherwise the width, so with both out of range the page hears of the
    // width first. A width that passes alone but not together with the height also counts against
    // the height.
    if (auto size = resources::check_image_size(*width, *height); !size) {
        const bool width_fits = resources::check_image_size(*width, 1).ok();
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(command, width_fits ? "height" : "width", size.error()));
    }
    // The dimensions have passed by now, so whatever is refused here is reported against the pixel
    // data.
    auto image = resources::make_rgba_image(std::move(*rgba), *width, *height);
    if (!image) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(command, "rgba", image.error()));
    }
    add_image(invocation, context, std::move(image).value(), "rgba");
}

void from_bytes(Invocation& invocation, Application& app, OperationContext& context) {
    auto bytes = take(invocation, resources::byte_array_argument(invocation.payload, invocation.command, "bytes"));
    if (!bytes) return;
    // Looked up after the argument is read, so a malformed `bytes` is reported as such even on a
    // desktop that cannot decode images.
    auto* codec = codec_or_reject(invocation, app);
    if (!codec) return;
    auto image = codec->decode(*bytes);
    if (!image) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(invocation.command, "bytes", image.error()));
    }
    add_image(invocation, context, std::move(image).value(), "bytes");
}

void from_path(Invocation& invocation, Application& app, OperationContext& context) {
    const auto path = take(invocation, dispatch::string_argument(invocation.payload, invocation.command, "path"));
    if (!path) return;
    auto* codec = codec_or_reject(invocation, app);
    if (!codec) return;
    // The codec opens the path itself. Its failure is told as an invalid `path`, whether the
    // trouble lies in the file or in its contents.
    auto image = codec->load(*path);
    if (!image) {
        return reject(invocation, FailureCode::invalid_args,
                      dispatch::invalid_args_text(invocation.command, "path", image.error()));
    }
    add_image(invocation, context, std::move(image).value(), "path");
}

// The pixels come back as base64 text: a JSON array would cost the page several times
// the bytes. The page-side helper turns it into a Uint8Array.
void rgba(Invocation& invocation, Application&, OperationContext& context) {
    const auto image = take(
        invocation, resources::resource_argument<const RgbaImage>(invocation.payload, invocation.command, "handle",
                                                                  context.resources, resources::ResourceKind::image));
    if (!image) return;
    resolve_text(invocation, ReplyValue::text(music::base64_encode((*image)->rgba)));
}

// Answers from the stored dimensions alone, so the page can ask for the size without paying for
// the base64 text of the pixels.
void size(Invocation& invocation, Application&, OperationContext& context) {
    const auto image = take(
        invocation, resources::resource_argument<const RgbaImage>(invocation.payload, invocation.command, "handle",
                                                                  context.resources, resources::ResourceKind::image));
    if (!image) return;
    resolve(invocation, size_json({(*image)->width, (*image)->height}));
}

// clang-format off
constexpr bridge::GroupCallWith<OperationContext> image_calls[] = {
    {"image.new", create},
    {"image.from_bytes", from_bytes},
    {"image.from_path", from_path},
    {"image.rgba", rgba},
    {"image.size", size},
};
// clang-format on

}  // namespace

// The context given here is the one the handlers above receive as their third parameter, and with
// it the resource table that all image handles belong to.
void add_image_operations(bridge::CallRegistry& registry, OperationContext& context) {
    registry.add_operations(image_calls, context);
}

}  // namespace dorvatak::operations
