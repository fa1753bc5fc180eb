/*
 * Turns the record of a refused package into text: Describe builds one line out of the fields and
 * the texts of the other two methods, changing nothing.
 */
#include "firmware/PackageFault.h"

namespace krm {

std::string PackageFault::TagText() const {
    if (!kind) {
        return "no tag";
    }
    // The kind serves directly as the index, so it must lie in 0 to 4.
    const auto& tag = kComponentTag[static_cast<size_t>(*kind)];
    return std::string(tag.begin(), tag.end());
}

std::string PackageFault::ReasonText() const {
    switch (reason) {
        case Reason::kCutShort:
            return "cut short";
        case Reason::kUnknownTag:
            return "unknown tag";
        case Reason::kBadLength:
            return "bad length";
        case Reason::kTrailingBytes:
            return "trailing bytes";
        case Reason::kRepeatedComponent:
            return "repeated component";
        case Reason::kCheckFailed:
            return "check failed";
        case Reason::kOutOfMemory:
            return "out of memory";
    }
    // Reached only with a value outside the enumerators, since each of them returns above.
    return "unknown reason";
}

std::string PackageFault::Describe() const {
    std::string where = "bytes with no tag";
    if (kind) {
        where = "component " + TagText();
        // "FQI " is named without its blank, as elsewhere in texts for people.
        where.erase(where.find_last_not_of(' ') + 1);
    }
    std::string text = where + " at offset " + std::to_string(offset) + ", declared length ";
    text += declared ? std::to_string(*declared) : "unknown";
    text += ", available length " + std::to_string(available) + ": " + ReasonText();
    // Only this reason carries a result worth showing; with -7 the line ends in "check failed with
    // -7".
    if (reason == Reason::kCheckFailed) {
        text += " with " + std::to_string(check);
    }
    return text;
}

}  // namespace krm
