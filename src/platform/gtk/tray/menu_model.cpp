#include "platform/gtk/tray/menu_model.hpp"

namespace dorvatak::gtk {

std::string literal_menu_label(std::string_view text) {
    std::string label;
    label.reserve(text.size());
    for (const char c : text) {
        if (c == '_') label += '_';
        label += c;
    }
    return label;
}

}  // namespace dorvatak::gtk
