/*
 * Turns the states of a running update into output, either one line redrawn in place or separate
 * log lines. Show feeds each state to the time estimate, builds a ProgressLine from it and passes
 * that to Draw or Log. Both remember what they wrote last and skip a repeat, so Show may be called
 * as often as the caller likes.
 */
#include "cli/ProgressBar.h"

#include <algorithm>

#include "report/PhaseText.h"

namespace krm {
namespace {

// Keeps the job's order, so a position means the same component in both lists.
std::vector<uint32_t> LengthsOf(const std::vector<ProgressBar::Component>& components) {
    std::vector<uint32_t> lengths;
    for (const ProgressBar::Component& component : components) {
        lengths.push_back(component.length);
    }
    return lengths;
}

// The tag of the entry at `index`, as the line names it.
std::string TagAt(uint32_t index, const std::vector<ProgressBar::Component>& job) {
    return index < job.size() ? job[index].tag : "";
}

}  // namespace

// estimate_ reads the member components_, since the parameter has been moved from. This needs
// components_ to stay declared before estimate_ in the class.
ProgressBar::ProgressBar(std::ostream& out, bool terminal, std::vector<Component> components,
                         WidthSource width)
    : out_(out),
      terminal_(terminal),
      components_(std::move(components)),
      width_(std::move(width)),
      estimate_(LengthsOf(components_)) {}

void ProgressBar::Show(int percent, const UpdateState& state, uint32_t tick) {
    // Comes before LineOf, which asks the estimate for the time left.
    estimate_.Note(state, tick);
    const ProgressLine line = LineOf(percent, state);
    if (terminal_) {
        Draw(FormatProgressLine(line, width_()));
    } else {
        Log(line.percent, line.phase);
    }
}

void ProgressBar::Close() {
    if (terminal_ && anyDrawn_) {
        out_ << "\r" << std::string(drawn_.size(), ' ') << "\r" << std::flush;
    }
}

ProgressLine ProgressBar::LineOf(int percent, const UpdateState& state) const {
    ProgressLine line;
    line.percent = std::clamp(percent, 0, 100);
    line.phase = PhaseText(state.phase, TagAt(state.index, components_));
    // The index is checked before it is used on components_; past the end, the line goes without
    // bytes and time.
    if (state.phase == UpdatePhase::kWriting && state.index < components_.size()) {
        line.bytes = ProgressLine::Bytes{state.bytesWritten, components_[state.index].length};
        line.secondsLeft = estimate_.SecondsLeft();
    }
    return line;
}

// Over the previous line in place; spaces cover what a longer one left behind.
void ProgressBar::Draw(const std::string& line) {
    if (anyDrawn_ && line == drawn_) {
        return;
    }
    // After a 72-character line, one of 60 gets 12 spaces.
    const size_t leftover = drawn_.size() > line.size() ? drawn_.size() - line.size() : 0;
    out_ << "\r" << line << std::string(leftover, ' ') << std::flush;
    drawn_ = line;
    anyDrawn_ = true;
}

void ProgressBar::Log(int percent, const std::string& phase) {
    // From 41 to 49 percent nothing new is logged unless the phase changes. loggedTens_ starts at
    // -1, so the first call is always written.
    if (percent / 10 == loggedTens_ && phase == loggedPhase_) {
        return;
    }
    out_ << "progress " << percent << "%";
    if (!phase.empty()) {
        out_ << ": " << phase;
    }
    out_ << "\n";
    loggedTens_ = percent / 10;
    loggedPhase_ = phase;
}

}  // namespace krm
