/*
 * Reserves an image's bytes in a shared atomic counter before handing the image out, and gives
 * them back in the shared pointer's deleter.
 */
#include "resources/image_budget.hpp"

#include <algorithm>
#include <string>

namespace dorvatak::resources {

Result<std::shared_ptr<const RgbaImage>> ImageBudget::hold(RgbaImage image) {
    const std::uint64_t bytes = image.rgba.size();
    std::uint64_t held = held_->load();
    // A failed exchange reloads held, so the limit is checked again against the newest total.
    do {
        // The min keeps the subtraction from wrapping. With 200 MiB held, 56 MiB remain, so an
        // image of 64 MiB is refused.
        if (bytes > max_image_bytes - std::min(held, max_image_bytes)) {
            return Result<std::shared_ptr<const RgbaImage>>::failure(
                "the page's images would take more than " + std::to_string(max_image_bytes) + " bytes (" +
                std::to_string(max_image_bytes >> 20) + " MiB) in all; release some with resources.close first");
        }
    } while (!held_->compare_exchange_weak(held, held + bytes));
    // Weak, so that an image outliving the budget skips the subtraction.
    std::weak_ptr<std::atomic<std::uint64_t>> counter = held_;
    return std::shared_ptr<const RgbaImage>(new RgbaImage(std::move(image)), [counter, bytes](const RgbaImage* gone) {
        delete gone;
        if (auto total = counter.lock()) *total -= bytes;
    });
}

}  // namespace dorvatak::resources
