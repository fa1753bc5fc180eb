/*
 * Converts preflight checks to JSON whose keys keep the order in which they are inserted.
 */
#include "report/PreflightJson.h"

namespace krm {

nlohmann::ordered_json PreflightJson::Of(const PreflightCheck& check) {
    // Created as an object explicitly, so a check without facts gives {} and not null.
    nlohmann::ordered_json facts = nlohmann::ordered_json::object();
    for (const auto& [name, value] : check.facts) {
        facts[name] = value;
    }
    return {{"id", check.id},
            {"verdict", PreflightCheck::VerdictName(check.verdict)},
            {"found", check.found},
            {"fix", check.fix},
            {"facts", facts}};
}

nlohmann::ordered_json PreflightJson::Of(const std::vector<PreflightCheck>& checks) {
    // For the same reason an empty list of checks gives [].
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const PreflightCheck& check : checks) {
        array.push_back(Of(check));
    }
    return array;
}

}  // namespace krm
