/*
 * Turns a recorded trace into blocks, each one host report with the device actions that follow it,
 * and plays them against the reports a host sends now. Load parses and checks the lines, and the
 * constructor splits them into the opening and the blocks. OnHostReport finds a block through
 * FindBlock, marks it taken and hands out its actions; the first report without a match sets
 * diverged_, which is not cleared again. The steps must stay in place, since blocks refer to them
 * by index and Difference quotes their text.
 */
#include "emulator/CReplayScript.h"

#include <algorithm>
#include <cstdio>

#include "emulator/CTraceLineParser.h"

namespace krm {
namespace {

std::string HexByte(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

}  // namespace

std::optional<CReplayScript> CReplayScript::Load(const std::vector<RecordedLine>& lines,
                                                 std::string* error) {
    std::vector<Step> steps;
    bool opened = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        Step step{{}, lines[i].ms, i + 1, lines[i].text};
        std::string reason;
        if (!CTraceLineParser::Parse(lines[i].text, &step.line, &reason)) {
            *error = "trace line " + std::to_string(i + 1) + ": " + reason;
            return std::nullopt;
        }
        // Only host reports need an earlier open; device reports and a leave may stand before it.
        if (step.line.kind == TraceLine::Kind::kToDevice && !opened) {
            *error = "trace line " + std::to_string(i + 1) +
                     ": the host writes before the recording shows the device opened ('+'); "
                     "the trace began too late to replay";
            return std::nullopt;
        }
        opened = opened || step.line.kind == TraceLine::Kind::kOpened;
        steps.push_back(std::move(step));
    }
    if (!opened) {
        *error = "the recording never shows the device opened ('+')";
        return std::nullopt;
    }
    return CReplayScript(std::move(steps));
}

CReplayScript::CReplayScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    size_t first = 0;
    // Without any host report this runs to the end, and the script has an opening but no blocks.
    while (first < steps_.size() && steps_[first].line.kind != TraceLine::Kind::kToDevice) {
        ++first;
    }
    opening_ = ActionsAfter(0);
    for (size_t i = first; i < steps_.size(); ++i) {
        if (steps_[i].line.kind == TraceLine::Kind::kToDevice) {
            // Two host reports in a row leave the first with no actions, which also keeps it from
            // being taken early.
            blocks_.push_back({i, ActionsAfter(i + 1), false});
        }
    }
}

std::vector<ReplayAction> CReplayScript::Opening() {
    return opening_;
}

bool CReplayScript::OnHostReport(std::span<const uint8_t> report,
                                 std::vector<ReplayAction>* actions, std::string* divergence) {
    if (diverged_) {
        *divergence = "the replay stopped at an earlier difference";
        return false;
    }
    // The recorded bytes start after the identifier, so it is cut off here; subspan(1) needs at
    // least one byte.
    const std::span<const uint8_t> got = report.empty() ? report : report.subspan(1);
    // Must come before FindBlock, which reads blocks_[next_] without a check.
    if (next_ == blocks_.size()) {
        diverged_ = true;
        *divergence = "request " + std::to_string(matched_ + 1) +
                      ": the recording ends after request " + std::to_string(matched_);
        return false;
    }
    const std::optional<size_t> found = FindBlock(got);
    if (!found) {
        diverged_ = true;
        *divergence = Difference(steps_[blocks_[next_].request], got);
        return false;
    }
    blocks_[*found].taken = true;
    // Steps over blocks taken ahead of order. If block 5 was taken while next_ was 4, next_ stays
    // at 4 until block 4 is taken and then moves to 6.
    while (next_ < blocks_.size() && blocks_[next_].taken) {
        ++next_;
    }
    ++matched_;
    *actions = blocks_[*found].actions;
    return true;
}

size_t CReplayScript::RecordedRequests() const {
    return blocks_.size();
}

bool CReplayScript::Matches(const Step& step, std::span<const uint8_t> got) {
    // The length is compared first because std::equal reads as many recorded bytes as `got` holds.
    return got.size() == kTraceReportLength &&
           std::equal(got.begin(), got.end(), step.line.report.begin());
}

// A whole request in one report (its first and last at once), answered by reports only.
bool CReplayScript::MayComeEarly(const Block& block) const {
    constexpr uint8_t kWholeRequest = 0x80;
    // all_of is true for an empty list, so a request without any answer has to be ruled out
    // separately.
    return steps_[block.request].line.report[0] == kWholeRequest && !block.actions.empty() &&
           std::ranges::all_of(block.actions, [](const ReplayAction& action) {
               return action.type == ReplayAction::Type::kSend;
           });
}

// The next block in order, or a one-report request a little ahead when the next one is one too.
std::optional<size_t> CReplayScript::FindBlock(std::span<const uint8_t> got) const {
    if (Matches(steps_[blocks_[next_].request], got)) {
        return next_;
    }
    // A request that must keep its place also holds back those behind it.
    if (!MayComeEarly(blocks_[next_])) {
        return std::nullopt;
    }
    // With next_ at 10 and a window of 8, end is at most 19, so blocks 11 to 18 are tried.
    const size_t end = std::min(blocks_.size(), next_ + 1 + kReorderWindow);
    for (size_t i = next_ + 1; i < end; ++i) {
        if (blocks_[i].taken) {
            continue;
        }
        // Ends the search instead of skipping, so no request overtakes one that must keep its
        // place.
        if (!MayComeEarly(blocks_[i])) {
            break;
        }
        // Of several equal requests the earliest one not taken wins, so their answers come out in
        // recorded order.
        if (Matches(steps_[blocks_[i].request], got)) {
            return i;
        }
    }
    return std::nullopt;
}

// Everything from `first` up to the host's next report. An open shows the device on the bus in
// that mode; the time it took since the line before is the device's restart, which the replay
// keeps.
std::vector<ReplayAction> CReplayScript::ActionsAfter(size_t first) const {
    std::vector<ReplayAction> actions;
    for (size_t i = first; i < steps_.size() && steps_[i].line.kind != TraceLine::Kind::kToDevice;
         ++i) {
        const Step& step = steps_[i];
        ReplayAction action;
        switch (step.line.kind) {
            case TraceLine::Kind::kFromDevice:
                action.type = ReplayAction::Type::kSend;
                action.report = step.line.report;
                break;
            case TraceLine::Kind::kLeft:
                action.type = ReplayAction::Type::kLeave;
                break;
            // The loop stops at host reports, so of the kinds the parser sets only an open arrives
            // here.
            default:
                action.type = ReplayAction::Type::kAppear;
                action.productId = step.line.productId;
                // The first line has none before it to measure from; later a gap of 7000 ms is cut
                // to 5000.
                action.delayMs = i == 0 ? 0 : std::min(step.ms - steps_[i - 1].ms, kLongestDelayMs);
                break;
        }
        actions.push_back(action);
    }
    return actions;
}

std::string CReplayScript::Difference(const Step& step, std::span<const uint8_t> got) const {
    std::string text = "request " + std::to_string(matched_ + 1) + " differs from trace line " +
                       std::to_string(step.number) + " (" + step.text.substr(0, 40) + " ...)";
    if (got.size() != kTraceReportLength) {
        return text + ": " + std::to_string(got.size()) + " bytes after the identifier, expected " +
               std::to_string(kTraceReportLength);
    }
    // FindBlock has already compared this step, so with equal lengths some byte differs and both
    // iterators can be dereferenced.
    const auto [expected, actual] = std::ranges::mismatch(step.line.report, got);
    const size_t offset = static_cast<size_t>(expected - step.line.report.begin());
    return text + ": first difference at byte " + std::to_string(offset) + ", expected " +
           HexByte(*expected) + ", got " + HexByte(*actual);
}

}  // namespace krm
