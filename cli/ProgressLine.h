#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace krm {

// What one progress line shows.
struct ProgressLine {
    struct Bytes {
        uint32_t written = 0;
        uint32_t total = 0;
    };

    int percent = 0;
    std::string phase;
    std::optional<Bytes> bytes;
    std::optional<uint32_t> secondsLeft;
};

// The line for a terminal `width` columns wide, at most width - 1 characters so that the cursor
// never wraps. The bar needs room for the longest text beside it; the text loses the time left
// first, then the bytes, then the end of the phase.
std::string FormatProgressLine(const ProgressLine& line, size_t width);

}  // namespace krm
