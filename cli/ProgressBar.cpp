#include "cli/ProgressBar.h"

#include <algorithm>
#include <string>

namespace krm {
namespace {

constexpr int kWidth = 40;

}  // namespace

void ProgressBar::Show(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == shown_) {
        return;
    }
    if (terminal_) {
        const int filled = percent * kWidth / 100;
        out_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
             << std::string(static_cast<size_t>(kWidth - filled), ' ') << "] " << percent << "%"
             << std::flush;
    } else if (percent / 10 != shown_ / 10 || shown_ < 0) {
        out_ << "progress " << percent << "%\n";
    }
    shown_ = percent;
}

void ProgressBar::Close() {
    if (terminal_ && shown_ >= 0) {
        out_ << "\n";
    }
}

}  // namespace krm
