#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "resources/image_budget.hpp"
#include "result.hpp"

namespace dorvatak::resources {

// What a page can create and later refer to by number.
enum class ResourceKind { image, menu, menu_item, tray };

// "an image", "a menu", "a menu item", "a tray icon": how rejections name a kind.
std::string_view kind_name(ResourceKind kind);

// Handles count up from 1 and are never issued twice, so a handle that was released stays
// recognisably released instead of coming to mean something else.
using Handle = std::uint64_t;

// How many handles a page may hold at once. Every object behind a handle can hold others
// (a menu its items, a tray icon its menu), so the count bounds what a page keeps alive.
inline constexpr std::size_t max_live_handles = 10000;

// The objects that the page created: images, menus, menu items, tray icons. The table holds
// one reference to each, under a numeric handle that the page receives and passes back;
// whatever else refers to an object (a menu to its items, a window to its menu bar) keeps it
// alive on its own terms.
//
// Each kind is stored as one C++ type, by convention of the operations that create it:
//   image      std::shared_ptr<const RgbaImage>
//   menu       std::shared_ptr<Menu>
//   menu_item  std::shared_ptr<MenuItem>
//   tray       std::shared_ptr<desktop::Tray>
// Asking for another type than the one stored is treated like asking for the wrong kind.
class ResourceTable {
public:
    ResourceTable() = default;
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;
    ~ResourceTable() { clear_for_page(); }

    // Registers `object` and returns its handle. An object that is in the table already
    // keeps the handle it has, so listing a menu's items twice names each item the same way.
    // A new object fails with the text of `room` while the table is full.
    template <typename T>
    Result<Handle> add(ResourceKind kind, std::shared_ptr<T> object) {
        const void* address = object.get();
        return insert(kind, address, std::any(std::move(object)));
    }

    // Whether one more object can be registered; otherwise the text that says so:
    //   the page holds 10000 resources, the most it may; release some with resources.close first
    Result<Unit> room() const;

    // The object behind `handle` if it is of `kind`; otherwise a text that says why not:
    //   there is no resource with the handle 7
    //   the resource with the handle 7 has been released
    //   the resource with the handle 7 is a menu, not an image
    template <typename T>
    Result<std::shared_ptr<T>> get(Handle handle, ResourceKind kind) const {
        auto entry = find(handle, kind);
        if (!entry) return Result<std::shared_ptr<T>>::failure(entry.error());
        const auto* object = std::any_cast<std::shared_ptr<T>>(entry.value());
        if (object == nullptr) return Result<std::shared_ptr<T>>::failure(unusable_text(handle, kind));
        return *object;
    }

    // The kind of a live handle, or the same texts as `get`.
    Result<ResourceKind> kind(Handle handle) const;

    // Drops the table's reference. A handle that is not live fails with the texts of `get`.
    Result<Unit> close(Handle handle);

    // The page went away: every handle is released. Objects are destroyed after the table
    // is already empty, so a destructor that looks at the table finds a consistent one.
    void clear_for_page();

    std::size_t size() const { return entries_.size(); }

    // Every image of the page is made through this, whoever ends up holding it.
    ImageBudget& image_budget() { return image_budget_; }

private:
    struct Entry {
        ResourceKind kind;
        const void* address;
        std::any object;
    };

    Result<Handle> insert(ResourceKind kind, const void* address, std::any object);
    Result<const std::any*> find(Handle handle, ResourceKind kind) const;
    Result<Unit> live(Handle handle) const;
    static std::string wrong_kind_text(Handle handle, ResourceKind found, ResourceKind wanted);
    static std::string unusable_text(Handle handle, ResourceKind kind);

    std::map<Handle, Entry> entries_;
    std::map<const void*, Handle> by_address_;
    Handle next_ = 1;
    ImageBudget image_budget_;
};

}  // namespace dorvatak::resources
