#pragma once

#include "desktop/application.hpp"

namespace dorvatak::operations {

// The desktop's image reader where it has one; nullptr where it cannot read images, which the
// image arguments and operations turn into their own answers for the page.
inline desktop::ImageCodec* image_codec_of(desktop::Application& app) {
    return app.facts().image_decoding ? &app.image_codec() : nullptr;
}

}  // namespace dorvatak::operations
