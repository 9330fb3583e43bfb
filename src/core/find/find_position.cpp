/*
 * Keeps the selection within 1 and the match count, or at 0 when nothing matched.
 */
#include "find/find_position.hpp"

namespace dorvatak::find {

void FindPosition::searched(unsigned count) {
    count_ = count;
    current_ = count == 0 ? 0 : 1;
}

void FindPosition::next() {
    if (count_ == 0) return;
    // Of 3 matches, the one after 3 is 1.
    current_ = current_ == count_ ? 1 : current_ + 1;
}

void FindPosition::previous() {
    if (count_ == 0) return;
    current_ = current_ <= 1 ? count_ : current_ - 1;
}

std::string FindPosition::label() const { return std::to_string(current_) + " / " + std::to_string(count_); }

}  // namespace dorvatak::find
