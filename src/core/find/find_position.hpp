#pragma once

#include <string>

namespace dorvatak::find {

// Where the find bar stands among the page's matches, and what it shows: "3 / 12". The engine
// reports how many matches there are; which one is selected follows from the steps taken,
// since every step moves the selection by one match, wrapping at either end.
class FindPosition {
public:
    // A new search found `count` matches and selected the first (none when `count` is 0).
    void searched(unsigned count);
    void next();
    void previous();

    unsigned count() const { return count_; }
    // 1-based; 0 when nothing matched.
    unsigned current() const { return current_; }
    std::string label() const;

private:
    unsigned count_ = 0;
    unsigned current_ = 0;
};

}  // namespace dorvatak::find
