/*
 * Runs the tool inside the test process against in-memory string streams, then keeps its exit code
 * and captured text for later parsing.
 */
#include "tests/cli/ToolCall.h"

#include <sstream>

#include "cli/Tool.h"

namespace krm::test {

ToolCall ToolCall::Run(const std::vector<std::string>& args, bool terminal) {
    // With empty input, a question the tool reads an answer to meets end-of-file at once.
    return Answering(args, "", terminal);
}

ToolCall ToolCall::Answering(const std::vector<std::string>& args, const std::string& input,
                             bool terminal) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    ToolCall call;
    call.exitCode = Tool::Run(args, in, out, err, terminal);
    call.out = out.str();
    call.err = err.str();
    return call;
}

nlohmann::json ToolCall::LastJson() const {
    std::istringstream lines(out);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            last = line;
        }
    }
    // With exceptions off, bad JSON, or no output at all, yields a discarded value.
    return nlohmann::json::parse(last, nullptr, false);
}

}  // namespace krm::test
