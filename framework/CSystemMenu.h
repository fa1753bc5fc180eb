#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krm {

// The items a program adds to its window's system menu. Linux window managers keep their window
// menu to themselves, so these items appear in the window's context menu instead, and the About
// item also answers F1.
class CSystemMenu {
  public:
    struct Item {
        uint32_t id = 0;  // 0: a separator
        std::string text;
        bool enabled = true;
    };

    void AppendSeparator();
    void AppendItem(uint32_t id, const std::string& text);

    // Greys an item out, or makes it choosable again.
    void EnableItem(uint32_t id, bool enable);

    bool Contains(uint32_t id) const;
    // The items without leading, trailing or doubled separators.
    std::vector<Item> VisibleItems() const;

  private:
    std::vector<Item> items_;
};

}  // namespace krm
