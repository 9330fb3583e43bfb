#pragma once

#include <memory>
#include <string_view>

#include "desktop/images.hpp"
#include "page_calls/arguments/arguments.hpp"
#include "reply.hpp"
#include "resources/image.hpp"
#include "resources/resource_table.hpp"
#include "result.hpp"

namespace dorvatak::resources {

// Arguments that name a resource. Failures are complete rejection texts, in the form of
// every other argument failure:
//   invalid args `handle` for command `image.size`: the resource with the handle 4 is a menu, not an image

// A JSON integer under `key`. Zero and negative numbers name no resource.
Result<Handle> handle_argument(const Payload& payload, std::string_view command, std::string_view key);

template <typename T>
Result<std::shared_ptr<T>> resource_argument(const Payload& payload, std::string_view command, std::string_view key,
                                             const ResourceTable& table, ResourceKind kind) {
    auto handle = handle_argument(payload, command, key);
    if (!handle) return Result<std::shared_ptr<T>>::failure(handle.error());
    auto object = table.get<T>(handle.value(), kind);
    if (!object) return Result<std::shared_ptr<T>>::failure(dispatch::invalid_args_text(command, key, object.error()));
    return object;
}

// An image given either by the handle of an image the page made (a number) or by the path
// of a PNG or JPEG file (a string); `codec` reads the file, and without one a path fails. An
// image read from a file counts against the table's image budget.
Result<std::shared_ptr<const RgbaImage>> image_argument(const Payload& payload, std::string_view command,
                                                        std::string_view key, ResourceTable& table,
                                                        desktop::ImageCodec* codec);

// The same, where the image may be left out: an absent member or JSON null yields nullptr.
Result<std::shared_ptr<const RgbaImage>> optional_image_argument(const Payload& payload, std::string_view command,
                                                                 std::string_view key, ResourceTable& table,
                                                                 desktop::ImageCodec* codec);

}  // namespace dorvatak::resources
