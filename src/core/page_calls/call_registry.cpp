/*
 * Stores call entries under their exact names and finds them again, answering an unknown name with
 * a null pointer.
 */
#include "page_calls/call_registry.hpp"

#include <utility>

namespace dorvatak::bridge {

void CallRegistry::add(std::string_view group, std::string name, CallHandler handler) {
    // Copied because `name` is moved into the new entry even when the key turns out to be taken.
    const auto key = name;
    const bool added =
        entries_.try_emplace(key, CallEntry{std::move(name), std::string(group), std::move(handler)}).second;
    if (!added) repeated_names_.push_back(key);
}

const CallEntry* CallRegistry::find(std::string_view name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace dorvatak::bridge
