#include "cli/ProgressLine.h"

#include <algorithm>
#include <cstdio>

namespace krm {
namespace {

constexpr size_t kMaxBar = 40;
constexpr size_t kMinBar = 10;
constexpr uint32_t kKiB = 1024;
constexpr uint32_t kMiB = 1024 * 1024;
constexpr const char* kGap = "  ";
// Brackets, percentage and the longest details: a component in MiB with minutes left.
constexpr size_t kBesideBar = 3 + 6 + 39;

// Tenths of a unit, rounded down: a figure never claims more than was written.
std::string Tenths(uint32_t bytes, uint32_t unit) {
    const uint64_t tenths = uint64_t{bytes} * 10 / unit;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string BytesText(const ProgressLine::Bytes& bytes) {
    if (bytes.total >= kMiB) {
        return Tenths(bytes.written, kMiB) + " / " + Tenths(bytes.total, kMiB) + " MiB";
    }
    if (bytes.total >= kKiB) {
        return Tenths(bytes.written, kKiB) + " / " + Tenths(bytes.total, kKiB) + " KiB";
    }
    return std::to_string(bytes.written) + " / " + std::to_string(bytes.total) + " bytes";
}

std::string TimeLeftText(uint32_t seconds) {
    char text[32];
    const uint32_t hours = seconds / 3600;
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%u:%02u:%02u left", hours, seconds / 60 % 60,
                      seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%u:%02u left", seconds / 60, seconds % 60);
    }
    return text;
}

std::string PercentText(int percent) {
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", std::clamp(percent, 0, 100));
    return text;
}

std::string Bar(int percent, size_t width) {
    const size_t filled = static_cast<size_t>(std::clamp(percent, 0, 100)) * width / 100;
    return "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] ";
}

// The phase with whichever of bytes and time left are given.
std::string Joined(const std::string& phase, const std::optional<std::string>& bytes,
                   const std::optional<std::string>& timeLeft) {
    std::string text = phase;
    for (const auto& part : {bytes, timeLeft}) {
        if (part) {
            text += kGap + *part;
        }
    }
    return text;
}

// The most that fits in `room`: the time left goes first, then the bytes, then the phase's end.
std::string Details(const ProgressLine& line, size_t room) {
    std::optional<std::string> bytes;
    if (line.bytes) {
        bytes = BytesText(*line.bytes);
    }
    std::optional<std::string> timeLeft;
    if (line.secondsLeft) {
        timeLeft = TimeLeftText(*line.secondsLeft);
    }
    const std::optional<std::string> none;
    for (const std::string& details :
         {Joined(line.phase, bytes, timeLeft), Joined(line.phase, bytes, none)}) {
        if (details.size() <= room) {
            return details;
        }
    }
    return line.phase.substr(0, room);
}

}  // namespace

std::string FormatProgressLine(const ProgressLine& line, size_t width) {
    const size_t budget = width > 0 ? width - 1 : 0;
    // The bar's width follows the terminal's alone, so that it stays put as the text changes.
    const size_t barWidth = budget > kBesideBar ? std::min(kMaxBar, budget - kBesideBar) : 0;
    std::string text = barWidth >= kMinBar ? Bar(line.percent, barWidth) : "";
    text += PercentText(line.percent) + kGap;
    const size_t room = budget > text.size() ? budget - text.size() : 0;
    return (text + Details(line, room)).substr(0, budget);
}

}  // namespace krm
