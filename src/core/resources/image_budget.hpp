#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "resources/image.hpp"
#include "result.hpp"

namespace dorvatak::resources {

// How many bytes of pixels the page's images may take together: four of the largest images
// it may make, 256 MiB.
inline constexpr std::uint64_t max_image_bytes = std::uint64_t{256} << 20;

// Counts the pixels of every image the page made for as long as anything holds the image: a
// handle, a menu item's icon, a tray icon. An image that no longer fits is refused, so that
// a page cannot hold unbounded memory through images it released the handles of but still
// shows somewhere.
class ImageBudget {
public:
    ImageBudget() = default;
    ImageBudget(const ImageBudget&) = delete;
    ImageBudget& operator=(const ImageBudget&) = delete;

    // The image, counted until its last holder lets go; or, when it does not fit:
    //   the page's images would take more than 268435456 bytes (256 MiB) in all; release some with resources.close
    //   first
    Result<std::shared_ptr<const RgbaImage>> hold(RgbaImage image);

    std::uint64_t held() const { return held_->load(); }

private:
    // Shared with every image's deleter, which may run after the budget is gone.
    std::shared_ptr<std::atomic<std::uint64_t>> held_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace dorvatak::resources
