#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace dorvatak::operations {

// The events that the document in the main window has subscribed to through the bridge.
// The page keeps its handlers itself; the shell only needs to know whether anyone listens,
// so that it can choose between telling the page and acting itself. A new document starts
// with none.
class PageListeners {
public:
    void listen(std::string event, std::int64_t handler) { subscriptions_.emplace(std::move(event), handler); }
    void unlisten(const std::string& event, std::int64_t handler) { subscriptions_.erase({event, handler}); }
    void clear() { subscriptions_.clear(); }

    bool listens(std::string_view event) const {
        const auto it = subscriptions_.lower_bound({std::string(event), INT64_MIN});
        return it != subscriptions_.end() && it->first == event;
    }

private:
    std::set<std::pair<std::string, std::int64_t>> subscriptions_;
};

}  // namespace dorvatak::operations
