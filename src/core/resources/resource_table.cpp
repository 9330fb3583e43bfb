/*
 * Keeps the page's objects in two maps: `entries_` owns them by handle, and `by_address_` leads
 * from an object's address back to its handle. `insert` and `close` change both together, so an
 * indexed address belongs to a live entry. `live` is the common gate for lookups and `close`, and
 * it words the failure for a handle with no entry.
 */
#include "resources/resource_table.hpp"

namespace dorvatak::resources {

std::string_view kind_name(ResourceKind kind) {
    switch (kind) {
    case ResourceKind::image: return "an image";
    case ResourceKind::menu: return "a menu";
    case ResourceKind::menu_item: return "a menu item";
    case ResourceKind::tray: return "a tray icon";
    }
    return "a resource";
}

Result<Unit> ResourceTable::room() const {
    if (entries_.size() < max_live_handles) return Unit{};
    return Result<Unit>::failure("the page holds " + std::to_string(max_live_handles) +
                                 " resources, the most it may; release some with resources.close first");
}

Result<Handle> ResourceTable::insert(ResourceKind kind, const void* address, std::any object) {
    // The lookup precedes `room`, so a known object gets its handle back even from a full table.
    // Null addresses are neither matched nor indexed, so two null objects receive two handles.
    if (const auto known = by_address_.find(address); address != nullptr && known != by_address_.end()) {
        return known->second;
    }
    if (auto free = room(); !free) return Result<Handle>::failure(free.error());
    // Taken only after `room` has agreed, so a refused object uses up no number.
    const Handle handle = next_++;
    entries_.emplace(handle, Entry{kind, address, std::move(object)});
    if (address != nullptr) by_address_.emplace(address, handle);
    return handle;
}

Result<Unit> ResourceTable::live(Handle handle) const {
    if (entries_.count(handle)) return Unit{};
    const std::string number = std::to_string(handle);
    // `next_` is the lowest number not yet issued. With `next_` at 4, handles 0 and 9 never
    // existed, while a missing 2 must have been released.
    if (handle == 0 || handle >= next_) return Result<Unit>::failure("there is no resource with the handle " + number);
    return Result<Unit>::failure("the resource with the handle " + number + " has been released");
}

std::string ResourceTable::wrong_kind_text(Handle handle, ResourceKind found, ResourceKind wanted) {
    std::string text = "the resource with the handle " + std::to_string(handle) + " is ";
    text.append(kind_name(found)).append(", not ").append(kind_name(wanted));
    return text;
}

std::string ResourceTable::unusable_text(Handle handle, ResourceKind kind) {
    std::string text = "the resource with the handle " + std::to_string(handle) + " cannot be used as ";
    text.append(kind_name(kind));
    return text;
}

// The pointer refers into the map's entry, so it is valid only until that entry is removed; `get`
// copies the shared pointer out at once.
Result<const std::any*> ResourceTable::find(Handle handle, ResourceKind kind) const {
    if (auto alive = live(handle); !alive) return Result<const std::any*>::failure(alive.error());
    const Entry& entry = entries_.at(handle);
    if (entry.kind != kind) return Result<const std::any*>::failure(wrong_kind_text(handle, entry.kind, kind));
    return &entry.object;
}

Result<ResourceKind> ResourceTable::kind(Handle handle) const {
    if (auto alive = live(handle); !alive) return Result<ResourceKind>::failure(alive.error());
    return entries_.at(handle).kind;
}

Result<Unit> ResourceTable::close(Handle handle) {
    if (auto alive = live(handle); !alive) return alive;
    auto node = entries_.extract(handle);
    // The index entry must go before the object does, since a later object could be allocated at
    // the same address and would be given this dead handle.
    by_address_.erase(node.mapped().address);
    // `node` goes out of scope last: the object dies with the table already consistent.
    return Unit{};
}

void ResourceTable::clear_for_page() {
    auto entries = std::move(entries_);
    // A moved-from map is not guaranteed to be empty, hence the explicit clear. `next_` keeps its
    // value, so a handle from the previous page reads as released and cannot name a new object.
    entries_.clear();
    by_address_.clear();
}

}  // namespace dorvatak::resources
