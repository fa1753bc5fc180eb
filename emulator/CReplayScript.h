#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/ReplayAction.h"
#include "emulator/TraceLine.h"

namespace krm {

// A recorded trace as the device's part in a replay: the host's reports are matched in order,
// and each matched one releases what the device did after it until the host's next report.
// Where the host sends something else, the replay stops and says where and how it differs.
// One exception keeps a recording replayable: the host reads versions from two threads at once
// (the update's check and the link's own refresh), so whole one-report requests answered only by
// reports may come in another order within a few requests; each still gets its own answer.
class CReplayScript {
  public:
    struct RecordedLine {
        uint32_t ms = 0;  // clock milliseconds since the recording began
        std::string text;
    };

    // Longest pause of the recording that a replay waits out, in clock milliseconds.
    static constexpr uint32_t kLongestDelayMs = 5000;
    // How far ahead of the recorded order a one-report request may be taken.
    static constexpr size_t kReorderWindow = 8;

    // Null with the reason when a line cannot be read, or when the recording does not show the
    // device opened before the host's first report (the trace began too late to replay).
    static std::optional<CReplayScript> Load(const std::vector<RecordedLine>& lines,
                                             std::string* error);

    // What the device does before the host's first report: at least its first appearance.
    std::vector<ReplayAction> Opening();

    // Matches the host's next report (identifier byte first). False, with the difference in
    // `divergence`, when it is not the recorded one; every later report is refused too.
    bool OnHostReport(std::span<const uint8_t> report, std::vector<ReplayAction>* actions,
                      std::string* divergence);

    // Host reports the recording holds, and those matched so far.
    size_t RecordedRequests() const;
    size_t MatchedRequests() const { return matched_; }

  private:
    struct Step {
        TraceLine line;
        uint32_t ms = 0;
        size_t number = 0;  // line number in the recording, from 1
        std::string text;
    };
    // One host report and what the device did after it, until the host's next report.
    struct Block {
        size_t request = 0;  // index of its step
        std::vector<ReplayAction> actions;
        bool taken = false;
    };

    explicit CReplayScript(std::vector<Step> steps);
    std::vector<ReplayAction> ActionsAfter(size_t first) const;
    static bool Matches(const Step& step, std::span<const uint8_t> got);
    bool MayComeEarly(const Block& block) const;
    std::optional<size_t> FindBlock(std::span<const uint8_t> got) const;
    std::string Difference(const Step& step, std::span<const uint8_t> got) const;

    std::vector<Step> steps_;
    std::vector<ReplayAction> opening_;
    std::vector<Block> blocks_;
    size_t next_ = 0;  // the first block not taken
    size_t matched_ = 0;
    bool diverged_ = false;
};

}  // namespace krm
