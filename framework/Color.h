#pragma once

#include <cstdint>

namespace krm {

// A text colour, as red, green and blue.
struct Color {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Color&) const = default;
};

}  // namespace krm
