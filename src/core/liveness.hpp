#pragma once

#include <memory>

namespace dorvatak {

// Tells a task that runs later whether the object that queued it still exists: the object
// holds the token, the task a watcher, which expires when the object goes. This is how the
// shell's own objects are asked whether they still exist, in the core and the backends alike;
// a window is named by its label, which the desktop answers for.
class Liveness {
public:
    Liveness() = default;
    // Not copyable: a copy would share the token, and its watchers would outlive the object
    // they watch.
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;

    std::weak_ptr<const bool> watcher() const { return token_; }

private:
    std::shared_ptr<const bool> token_ = std::make_shared<const bool>(true);
};

}  // namespace dorvatak
