#pragma once

#include <string>

#include "reply.hpp"

namespace dorvatak {

// One call from the page: an operation name, its arguments and the responder that carries
// the one reply back. The page bridge builds it; the gate and then a handler consume it.
struct Invocation {
    std::string command;
    Payload payload;
    Responder responder;
};

}  // namespace dorvatak
