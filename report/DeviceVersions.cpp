/*
 * Turns component tags and the versions read from the device into UTF-8 text for reports and
 * printed lists.
 */
#include "report/DeviceVersions.h"

#include "report/TextEncoding.h"

namespace krm {

std::vector<std::string> VersionTexts(const CLinkOwner::Versions& versions) {
    std::vector<std::string> texts;
    for (const auto& version : versions) {
        texts.push_back(version ? Latin1ToUtf8(*version) : "---");
    }
    return texts;
}

std::string ComponentName(size_t kind) {
    if (kind >= kComponentKinds) {
        return "?";
    }
    std::string tag(kComponentTag[kind].begin(), kComponentTag[kind].end());
    // In "FQI " the last non-space is at 2, so the cut starts at 3. A tag of spaces alone gives
    // npos, which wraps to 0 when 1 is added, and becomes empty.
    tag.erase(tag.find_last_not_of(' ') + 1);
    return tag;
}

void PrintVersions(std::ostream& out, const CLinkOwner::Versions& versions) {
    const std::vector<std::string> texts = VersionTexts(versions);
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        const std::string tag(kComponentTag[kind].begin(), kComponentTag[kind].end());
        out << "  " << tag << "  " << texts[kind] << "\n";
    }
}

}  // namespace krm
