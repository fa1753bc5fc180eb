#include <cstdlib>

#include "platform/UserLocale.h"

namespace krm {

uint32_t UserLocale::DefaultLcid() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // Read at start-up, and nothing in the program changes its environment.
        const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe)
        if (value != nullptr && value[0] != '\0') {
            return LcidFromPosixName(value);
        }
    }
    return kEnglishUs;
}

}  // namespace krm
