/*
 * Checks the counter that turns a number of matches and a series of steps into a label such as 3 /
 * 12, starting at the first match and wrapping at both ends.
 */
#include "find/find_position.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvatak::find {
namespace {

TEST(FindPosition, StepsWrapAtBothEnds) {
    struct Case {
        unsigned count;
        std::string steps;  // n = next, p = previous
        std::string label;
    };
    const std::vector<Case> cases = {
        {12, "", "1 / 12"},   {12, "nn", "3 / 12"}, {12, "p", "12 / 12"}, {12, "pn", "1 / 12"}, {3, "nnn", "1 / 3"},
        {3, "nnnn", "2 / 3"}, {1, "n", "1 / 1"},    {1, "p", "1 / 1"},    {0, "", "0 / 0"},     {0, "npnp", "0 / 0"},
    };
    for (const auto& c : cases) {
        FindPosition position;
        position.searched(c.count);
        // With zero matches both steps must leave the position at 0.
        for (char step : c.steps) step == 'n' ? position.next() : position.previous();
        EXPECT_EQ(position.label(), c.label) << c.count << " " << c.steps;
    }
}

TEST(FindPosition, ANewSearchStartsAtItsFirstMatch) {
    FindPosition position;
    position.searched(5);
    position.next();
    position.next();
    // Two steps have moved the position to 3, beyond the 2 matches of the new search, so it has to
    // be reset.
    position.searched(2);
    EXPECT_EQ(position.label(), "1 / 2");
    position.searched(0);
    EXPECT_EQ(position.current(), 0u);
}

}  // namespace
}  // namespace dorvatak::find
