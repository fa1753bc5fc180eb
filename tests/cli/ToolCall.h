#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/TraceLog.h"

namespace krm::test {

// One in-process run of krm2468-tool with its exit code and both output streams.
struct ToolCall {
    int exitCode = -1;
    std::string out;
    std::string err;

    static ToolCall Run(const std::vector<std::string>& args, bool terminal = false);
    // The same, with `input` as what a person types in answer to questions.
    static ToolCall Answering(const std::vector<std::string>& args, const std::string& input,
                              bool terminal);

    // The last line of standard output read as JSON; a discarded value when it is not JSON.
    nlohmann::json LastJson() const;
    // The --trace lines on standard error.
    TraceLog Trace() const { return TraceLog::Parse(err); }
};

}  // namespace krm::test
