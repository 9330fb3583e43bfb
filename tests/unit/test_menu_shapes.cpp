#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/menu.hpp"

namespace dorvatak {
namespace {

using resources::Menu;
using resources::MenuItem;
using resources::MenuItemKind;
using resources::MenuNode;
using NodePtr = std::shared_ptr<MenuNode>;
using ItemPtr = std::shared_ptr<MenuItem>;

ItemPtr leaf(const std::string& id) { return std::make_shared<MenuItem>(MenuItemKind::normal, id, id); }
ItemPtr submenu(const std::string& id) { return std::make_shared<MenuItem>(MenuItemKind::submenu, id, id); }

// What a shape leaves behind: every node made, the one to look at, and the result of the
// last insert that was tried.
struct Built {
    std::vector<NodePtr> nodes;
    NodePtr top;
    Result<Unit> last = Unit{};
};

// A chain of `length` submenus, each inside the next, the first holding one plain item;
// built from the bottom up (each new submenu takes the one before) and stopped at the
// first refusal.
Built chain_bottom_up(std::size_t length) {
    Built built;
    ItemPtr below = leaf("bottom");
    built.nodes.push_back(below);
    for (std::size_t i = 0; i < length; ++i) {
        auto next = submenu("c" + std::to_string(i));
        built.last = next->insert(below, 0);
        if (!built.last) break;
        built.nodes.push_back(next);
        below = next;
    }
    built.top = built.nodes.back();
    return built;
}

// The same chain grown at its bottom: each new submenu goes into the deepest one so far.
Built chain_top_down(std::size_t length) {
    Built built;
    auto top = submenu("c0");
    built.nodes.push_back(top);
    built.top = top;
    ItemPtr bottom = top;
    for (std::size_t i = 1; i < length; ++i) {
        auto next = submenu("c" + std::to_string(i));
        built.last = bottom->insert(next, 0);
        if (!built.last) break;
        built.nodes.push_back(next);
        bottom = next;
    }
    if (built.last) built.last = bottom->insert(leaf("bottom"), 0);
    return built;
}

// Layers of two submenus, each listing both submenus of the layer below; layer 0 is two
// plain items. Stops at the first refusal.
Built layered(std::size_t layers) {
    Built built;
    std::vector<ItemPtr> below{leaf("x"), leaf("y")};
    built.nodes.assign(below.begin(), below.end());
    for (std::size_t layer = 1; layer <= layers && built.last; ++layer) {
        std::vector<ItemPtr> current;
        for (const char* name : {"a", "b"}) {
            auto node = submenu(name + std::to_string(layer));
            for (std::size_t i = 0; i < below.size() && built.last; ++i) built.last = node->insert(below[i], i);
            if (!built.last) break;
            current.push_back(node);
            built.nodes.push_back(node);
        }
        if (built.last) below = current;
    }
    built.top = built.nodes.back();
    return built;
}

// top lists left and right, which both list bottom, which holds one item.
Built diamond() {
    Built built;
    auto top = std::make_shared<Menu>("top");
    auto left = submenu("left");
    auto right = submenu("right");
    auto bottom = submenu("bottom");
    auto x = leaf("x");
    for (auto [node, item] : std::vector<std::pair<NodePtr, ItemPtr>>{
             {bottom, x}, {left, bottom}, {right, bottom}, {top, left}, {top, right}}) {
        built.last = node->insert(item, node->items().size());
    }
    built.nodes = {x, bottom, left, right, top};
    built.top = top;
    return built;
}

// The node of `built` with this id.
NodePtr named(const Built& built, const std::string& id) {
    for (const auto& node : built.nodes) {
        if (node->id() == id) return node;
    }
    ADD_FAILURE() << "no node " << id;
    return nullptr;
}

ItemPtr item_named(const Built& built, const std::string& id) {
    return std::dynamic_pointer_cast<MenuItem>(named(built, id));
}

struct Shape {
    const char* name;
    std::function<Built()> build;
    std::size_t entries;  // of the top node, after the shape is built
    std::size_t depth;
    std::string refusal;  // of the last insert; empty when it succeeded
};

TEST(MenuShapes, SizesAndRefusalsOnATableOfShapes) {
    const std::string too_deep = "menus may nest at most 64 levels deep; this would make 65";
    const std::vector<Shape> shapes{
        {"chain of 64 from the bottom", [] { return chain_bottom_up(64); }, 64, 64, ""},
        {"chain of 65 from the bottom", [] { return chain_bottom_up(65); }, 64, 64, too_deep},
        {"chain of 100000 from the bottom", [] { return chain_bottom_up(100000); }, 64, 64, too_deep},
        {"chain of 64 from the top", [] { return chain_top_down(64); }, 64, 64, ""},
        {"chain of 100000 from the top", [] { return chain_top_down(100000); }, 64, 64, too_deep},
        {"diamond", diamond, 6, 3, ""},
        // A layer-k submenu shows 2^(k+1) - 2 entries: 8190 at layer 12, 16382 at layer 13.
        {"layered graph of 12 layers", [] { return layered(12); }, 8190, 12, ""},
        {"layered graph of 40 layers", [] { return layered(40); }, 8190, 12,
         "a menu may show at most 10000 entries, a submenu's counted wherever it is listed; this would make 16382"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const Built built = shape.build();
        EXPECT_EQ(built.last ? std::string() : built.last.error(), shape.refusal);
        EXPECT_EQ(built.top->entries(), shape.entries);
        EXPECT_EQ(built.top->depth(), shape.depth);
        for (const auto& node : built.nodes) {
            EXPECT_LE(node->entries(), resources::max_menu_entries) << node->id();
            EXPECT_LE(node->depth(), resources::max_menu_depth) << node->id();
        }
    }
}

TEST(MenuShapes, CycleAttemptsAreRefused) {
    const Built d = diamond();
    const std::vector<std::pair<std::string, std::string>> attempts{
        {"bottom", "bottom"},  // into itself
        {"bottom", "left"},    // into a submenu that it lists
        {"bottom", "right"},   // the other way round the diamond
        {"left", "left"},
    };
    for (const auto& [into, item] : attempts) {
        SCOPED_TRACE(item + " into " + into);
        EXPECT_EQ(named(d, into)->insert(item_named(d, item), 0).error(), "a submenu cannot be put inside itself");
    }
    const Built layers = layered(6);
    EXPECT_EQ(item_named(layers, "a1")->insert(std::static_pointer_cast<MenuItem>(layers.top), 0).error(),
              "a submenu cannot be put inside itself");
    // Nothing changed on the way.
    EXPECT_EQ(d.top->entries(), 6u);
    EXPECT_EQ(item_named(layers, "a1")->items().size(), 2u);
    EXPECT_EQ(layers.top->entries(), 126u);
}

TEST(MenuShapes, AGrowthOverTheBoundAtAnyContainerChangesNothing) {
    const Built layers = layered(12);
    Menu root("root");
    ASSERT_TRUE(root.insert(std::static_pointer_cast<MenuItem>(layers.top), 0));
    auto wide = submenu("wide");
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_TRUE(wide->insert(leaf("w" + std::to_string(i)), i));
    ASSERT_TRUE(root.insert(wide, 1));
    EXPECT_EQ(root.entries(), 8191u + 1001u);
    // a1 is listed 2^10 times below the top layer: one more item there is 1024 more entries
    // wherever the top is shown. The top takes them, the root cannot.
    auto a1 = item_named(layers, "a1");
    EXPECT_EQ(
        a1->insert(leaf("z"), 2).error(),
        "a menu may show at most 10000 entries, a submenu's counted wherever it is listed; this would make 10216");
    EXPECT_EQ(a1->items().size(), 2u);
    EXPECT_EQ(a1->entries(), 2u);
    EXPECT_EQ(layers.top->entries(), 8190u);
    EXPECT_EQ(root.entries(), 9192u);
    ASSERT_TRUE(root.remove(*wide));
    ASSERT_TRUE(a1->insert(leaf("z"), 2));
    EXPECT_EQ(layers.top->entries(), 9214u);
    EXPECT_EQ(root.entries(), 9215u);
}

TEST(MenuShapes, RemovalsShrinkEveryContainer) {
    Built d = diamond();
    ASSERT_NE(named(d, "bottom")->remove_at(0), nullptr);
    EXPECT_EQ(named(d, "bottom")->entries(), 0u);
    EXPECT_EQ(d.top->entries(), 4u);
    EXPECT_EQ(d.top->depth(), 2u);
    const Built chain = chain_bottom_up(64);
    auto middle = item_named(chain, "c31");
    ASSERT_TRUE(middle->remove_at(0));
    EXPECT_EQ(chain.top->depth(), 32u);
    EXPECT_EQ(chain.top->entries(), 32u);
    // The room it made can be used again, up to the bound.
    auto longer = chain_bottom_up(31);
    EXPECT_TRUE(middle->insert(std::static_pointer_cast<MenuItem>(longer.top), 0));
    EXPECT_EQ(chain.top->depth(), 64u);
    EXPECT_EQ(chain.top->entries(), 64u);
    auto extra = submenu("extra");
    ASSERT_TRUE(extra->insert(leaf("deeper"), 0));
    EXPECT_EQ(item_named(longer, "c0")->insert(extra, 1).error(),
              "menus may nest at most 64 levels deep; this would make 65");
}

TEST(MenuShapes, EveryNodeHearsOfAChangeOnce) {
    for (const auto& [name, built] : std::vector<std::pair<std::string, Built>>{
             {"diamond", diamond()}, {"layered graph", layered(12)}, {"chain", chain_bottom_up(64)}}) {
        SCOPED_TRACE(name);
        std::map<std::string, int> heard;
        std::vector<resources::MenuSubscription> subscriptions;
        for (const auto& node : built.nodes) {
            subscriptions.push_back(node->observe([&heard, id = node->id()] { ++heard[id]; }));
        }
        // The first node is a plain item at the bottom: every node is above it.
        std::static_pointer_cast<MenuItem>(built.nodes.front())->set_text("changed");
        std::map<std::string, int> once;
        for (const auto& node : built.nodes) {
            if (node == built.nodes.front() || node->find(built.nodes.front()->id())) once[node->id()] = 1;
        }
        EXPECT_EQ(heard, once);
    }
}

TEST(MenuShapes, FindReturnsTheFirstMatchInTheOrderShown) {
    const Built layers = layered(12);
    EXPECT_EQ(layers.top->find("x"), named(layers, "x"));
    EXPECT_EQ(layers.top->find("b1"), named(layers, "b1"));
    EXPECT_EQ(layers.top->find("nowhere"), nullptr);
    // In a diamond the first listing wins, whichever way it is reached.
    Built d = diamond();
    auto twin = leaf("x");
    ASSERT_TRUE(item_named(d, "right")->insert(twin, 0));
    EXPECT_EQ(d.top->find("x"), named(d, "x"));
    ASSERT_TRUE(item_named(d, "left")->remove_at(0));
    EXPECT_EQ(d.top->find("x"), twin);
    const Built chain = chain_bottom_up(64);
    EXPECT_EQ(chain.top->find("bottom"), named(chain, "bottom"));
}

}  // namespace
}  // namespace dorvatak
