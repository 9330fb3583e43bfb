#pragma once

#include <string>
#include <vector>

#include "reply.hpp"

namespace dorvatak::desktop {

// What the documents that may call the bridge read as the desktop they run on, from now on:
// the record, and the origins of the documents that read it (a document of any other origin
// gets none of it).
struct PageDesktop {
    Json record;
    std::vector<std::string> origins;
};

}  // namespace dorvatak::desktop
