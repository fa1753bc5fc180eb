/*
 * Holds the process's one facts object, built on first use.
 */
#include "ui/CAppFacts.h"

namespace krm {

CAppFacts& CAppFacts::Current() {
    static CAppFacts facts;
    return facts;
}

}  // namespace krm
