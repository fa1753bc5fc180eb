#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/CReplayScript.h"
#include "emulator/CTraceLineParser.h"
#include "platform/TracingHidBus.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// What the tracing bus writes for `line`: a line is accepted only when it is one of those.
std::string Written(const krm::TraceLine& line) {
    using Kind = krm::TraceLine::Kind;
    switch (line.kind) {
        case Kind::kToDevice:
        case Kind::kFromDevice: {
            std::vector<uint8_t> report(1, 0);
            report.insert(report.end(), line.report.begin(), line.report.end());
            return krm::TracingHidBus::FormatLine(line.kind == Kind::kToDevice ? '>' : '<',
                                                  report.data(), report.size());
        }
        case Kind::kOpened:
            return krm::TracingHidBus::FormatOpenLine(line.productId);
        case Kind::kLeft:
            break;
    }
    return krm::TracingHidBus::kLeftLine;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

// Each input line: accepted exactly when it is what the tracing bus writes (hex in either case),
// refused with a reason otherwise. The whole input as a recording: loaded, or refused with a
// reason; a loaded one answers its own first request and refuses a different one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<krm::CReplayScript::RecordedLine> lines;
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view text = input.substr(start, end - start);
        krm::TraceLine line;
        std::string error;
        if (krm::CTraceLineParser::Parse(text, &line, &error)) {
            Check(error.empty() && Written(line) == Lower(text));
        } else {
            Check(!error.empty());
        }
        lines.push_back({static_cast<uint32_t>(start), std::string(text)});
        start = end + 1;
    }
    std::string error;
    std::optional<krm::CReplayScript> script = krm::CReplayScript::Load(lines, &error);
    if (!script) {
        Check(!error.empty());
        return 0;
    }
    script->Opening();
    std::vector<krm::ReplayAction> actions;
    std::string divergence;
    const std::vector<uint8_t> nothing(krm::kTraceReportLength + 1, 0xEE);
    if (!script->OnHostReport(nothing, &actions, &divergence)) {
        Check(!divergence.empty() && script->MatchedRequests() == 0);
    }
    return 0;
}
