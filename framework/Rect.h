#pragma once

namespace krm {

// A rectangle in pixels: a control's place in its window, or a window's on the screen.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

}  // namespace krm
