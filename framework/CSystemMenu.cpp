/*
 * Keeps the system menu's entries in the order they were appended, with separators as items of id
 * 0, and filters them on request. Lookups by id skip separators, so id 0 matches nothing.
 */
#include "framework/CSystemMenu.h"

namespace krm {

void CSystemMenu::AppendSeparator() {
    items_.push_back(Item{});
}

void CSystemMenu::AppendItem(uint32_t id, const std::string& text) {
    items_.push_back(Item{id, text});
}

void CSystemMenu::EnableItem(uint32_t id, bool enable) {
    for (Item& item : items_) {
        if (item.id != 0 && item.id == id) {
            item.enabled = enable;
        }
    }
}

bool CSystemMenu::Contains(uint32_t id) const {
    for (const Item& item : items_) {
        if (item.id != 0 && item.id == id) {
            return true;
        }
    }
    return false;
}

std::vector<CSystemMenu::Item> CSystemMenu::VisibleItems() const {
    std::vector<Item> visible;
    for (const Item& item : items_) {
        const bool separator = item.id == 0;
        // With the items separator, A, separator, separator, B, separator, this test drops the
        // first and fourth, and the pop below takes the last.
        if (separator && (visible.empty() || visible.back().id == 0)) {
            continue;
        }
        visible.push_back(item);
    }
    if (!visible.empty() && visible.back().id == 0) {
        visible.pop_back();
    }
    return visible;
}

}  // namespace krm
