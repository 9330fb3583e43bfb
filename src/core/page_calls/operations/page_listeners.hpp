#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "result.hpp"

namespace dorvatak::operations {

// The events that the document in the main window has subscribed to through the bridge.
// The page keeps its handlers itself; the shell only needs to know whether anyone listens,
// so that it can choose between telling the page and acting itself. A new document starts
// with none.
class PageListeners {
public:
    // How many subscriptions one document may hold; each is kept until the page takes it
    // back or the document goes.
    static constexpr std::size_t max_subscriptions = 10000;

    // Fails, keeping what there is, when the document holds max_subscriptions already:
    //   the page listens 10000 times already, the most it may; stop listening with event.unlisten first
    // A subscription it holds already is no new one.
    Result<Unit> listen(std::string event, std::int64_t handler) {
        if (subscriptions_.size() >= max_subscriptions && !subscriptions_.contains({event, handler})) {
            return Result<Unit>::failure("the page listens " + std::to_string(max_subscriptions) +
                                         " times already, the most it may; stop listening with event.unlisten first");
        }
        subscriptions_.emplace(std::move(event), handler);
        return Unit{};
    }
    void unlisten(const std::string& event, std::int64_t handler) { subscriptions_.erase({event, handler}); }
    void clear() { subscriptions_.clear(); }

    std::size_t size() const { return subscriptions_.size(); }

    bool listens(std::string_view event) const {
        const auto it = subscriptions_.lower_bound({std::string(event), INT64_MIN});
        return it != subscriptions_.end() && it->first == event;
    }

private:
    std::set<std::pair<std::string, std::int64_t>> subscriptions_;
};

}  // namespace dorvatak::operations
