#pragma once

#include <map>
#include <string>

namespace krm {

// How one preflight check came out. Only kBlocking stops an update; kUnknown is a check that
// could not be made or does not apply (the emulated device).
enum class Verdict { kOk, kWarning, kBlocking, kUnknown };

// One finding before an update: what was checked (a stable id), how it came out, what was found
// and, when it failed, what to do. `facts` holds the values the words were made from, so that a
// caller can word them in its own language: "holders" (names and pids), "hubs", "speed",
// "capacity".
struct PreflightCheck {
    std::string id;
    Verdict verdict = Verdict::kUnknown;
    std::string found;
    std::string fix;
    std::map<std::string, std::string> facts;

    bool Failed() const { return verdict == Verdict::kWarning || verdict == Verdict::kBlocking; }

    // "ok", "warning", "blocking" or "unknown".
    static const char* VerdictName(Verdict verdict);
};

}  // namespace krm
