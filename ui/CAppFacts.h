#pragma once

#include <QString>

#include "ui/LanguageRule.h"

namespace krm {

// What the application object learns at start-up and the dialogs read: the language, and the
// program's name and version from its version information.
struct CAppFacts {
    int languageIndex = LanguageRule::kNotChosen;
    QString productName;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionBuild = 0;

    // The process's facts; the application object writes them once at start-up.
    static CAppFacts& Current();
};

}  // namespace krm
