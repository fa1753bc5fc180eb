#pragma once

#include <optional>
#include <string>
#include <vector>

#include "emulator/CReplayScript.h"

namespace krm {

// The trace of a report file (docs/report.md) for a replay: the file is untrusted, so its size,
// its JSON and every item of "trace"/"lines" are checked; the lines themselves are read by
// CReplayScript.
class ReportTraceReader {
  public:
    static constexpr size_t kLargestFile = size_t{64} << 20;
    static constexpr size_t kLongestLine = 256;

    static std::optional<std::vector<CReplayScript::RecordedLine>> Read(const std::string& path,
                                                                        std::string* error);
};

}  // namespace krm
