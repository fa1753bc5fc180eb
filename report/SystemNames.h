#pragma once

#include <string>

namespace krm {

// The operating system's name, release and machine, as a report gives them; never the host's
// name. "unknown" where the system does not say.
struct SystemNames {
    std::string sysname = "unknown";
    std::string release = "unknown";
    std::string machine = "unknown";

    static SystemNames OfThisSystem();
};

}  // namespace krm
