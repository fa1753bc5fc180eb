/*
 * Takes the names from uname(); if the call fails, the defaults of "unknown" stay.
 */
#include "report/SystemNames.h"

#include <sys/utsname.h>

namespace krm {

SystemNames SystemNames::OfThisSystem() {
    SystemNames names;
    struct utsname system {};
    if (uname(&system) == 0) {
        names.sysname = system.sysname;
        names.release = system.release;
        names.machine = system.machine;
    }
    return names;
}

}  // namespace krm
