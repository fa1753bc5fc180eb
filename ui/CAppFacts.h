#pragma once

#include <string>

#include "platform/CTraceRecorder.h"
#include "ui/LanguageRule.h"

namespace krm {

// What the application object learns at start-up and the dialogs read: the language, the
// program's name and version from its version information, and the trace of its HID bus.
struct CAppFacts {
    int languageIndex = LanguageRule::kNotChosen;
    std::string productName;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionBuild = 0;
    // The last reports that crossed the bus, for a support report; null when none is kept.
    const CTraceRecorder* trace = nullptr;

    // The process's facts; the application object writes them once at start-up.
    static CAppFacts& Current();
};

}  // namespace krm
