#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "firmware/ComponentKind.h"

namespace krm {

// Where and why SplitPackage refused a package: the first bytes it could not place.
struct PackageFault {
    enum class Reason {
        kCutShort,           // the package ends inside a component, or where one must start
        kUnknownTag,         // no recognised tag where a component must start
        kBadLength,          // a length no component of that kind can have
        kTrailingBytes,      // after the last component, too few bytes for a header and no tag
        kRepeatedComponent,  // a second component of a kind already placed
        kCheckFailed,        // CFirmFile::Check refused the component (-5 or -7 in `check`)
        kOutOfMemory,        // the component's copy could not be allocated
    };

    size_t offset = 0;                  // where the unplaced bytes start
    std::optional<ComponentKind> kind;  // the kind its tag names; none without a tag
    std::optional<uint64_t> declared;   // the component length, when its header holds it
    size_t available = 0;               // bytes from `offset` to the end of the package
    Reason reason = Reason::kUnknownTag;
    int32_t check = 0;  // CFirmFile::Check's result, for kCheckFailed

    // The tag as written ("UAMC", "FQI "), or "no tag".
    std::string TagText() const;
    // "cut short", "unknown tag", "bad length", "trailing bytes", "repeated component",
    // "check failed", "out of memory".
    std::string ReasonText() const;
    // One line for people: the component (or "bytes with no tag"), offset, declared and available
    // length, then the reason: "component FWUP at offset 2740312, declared length 290336, available
    // length 159688: cut short".
    std::string Describe() const;
};

}  // namespace krm
