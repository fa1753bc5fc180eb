/*
 * Turns a comma-separated settings string into changes on the caller's settings, applied item by
 * item from left to right, so a later item overrides an earlier one, except that answer faults
 * pile up. An item is split into key and value, and the key is tried against the general settings,
 * then versions, timing and faults. An unknown key and a value that does not parse both come back
 * as false, which stops the parse without undoing the items already applied.
 */
#include "emulator/CModelSettingsParser.h"

#include <algorithm>
#include <array>
#include <utility>

#include "emulator/CSettingsValue.h"

namespace krm {

namespace {

// Component names in settings keys, by component kind.
constexpr std::array<std::string_view, kComponentKinds> kComponentNames = {"tipa", "uamc", "fwup",
                                                                           "fqi", "agpf"};

constexpr std::array<std::pair<std::string_view, ModelAnswerFault>, 5> kAnswerFaultKeys = {{
    {"nak", ModelAnswerFault::Nak},
    {"drop", ModelAnswerFault::Drop},
    {"bad-length", ModelAnswerFault::BadLength},
    {"bad-kind", ModelAnswerFault::BadKind},
    {"bad-opcode", ModelAnswerFault::BadOpcode},
}};

std::string_view Trim(std::string_view text) {
    // Only spaces are stripped; a tab stays part of the key or value.
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Writes the target only when the text parses, so a rejected number leaves the earlier value in
// place.
bool SetNumber(std::string_view text, uint32_t* target) {
    const auto number = CSettingsValue::Number(text);
    if (number) {
        *target = *number;
    }
    return number.has_value();
}

bool SetFlag(std::string_view text, bool* target) {
    const auto flag = CSettingsValue::Flag(text);
    if (flag) {
        *target = *flag;
    }
    return flag.has_value();
}

}  // namespace

bool CModelSettingsParser::Parse(std::string_view text, ModelSettings* settings,
                                 std::string* error) {
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = Trim(text.substr(0, comma));
        // The npos case ends the loop after the last item: npos + 1 wraps to 0, so substr would
        // hand back the same text forever.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Empty items are skipped, so a trailing or doubled comma is accepted.
        if (item.empty()) {
            continue;
        }
        // The first equals sign splits the item, so a value may hold further ones: "replay=a=b"
        // gives the value "a=b". It cannot hold a comma.
        const size_t equals = item.find('=');
        const bool applied =
            equals != std::string_view::npos &&
            ApplyItem(Trim(item.substr(0, equals)), Trim(item.substr(equals + 1)), settings);
        if (!applied) {
            if (error != nullptr) {
                *error = "invalid setting '" + std::string(item) + "'";
            }
            return false;
        }
    }
    return true;
}

bool CModelSettingsParser::ApplyItem(std::string_view key, std::string_view value,
                                     ModelSettings* settings) {
    if (key == "mode") {
        const bool valid = value == "normal" || value == "update";
        if (valid) {
            settings->mode = value == "normal" ? ModelMode::Normal : ModelMode::Update;
        }
        return valid;
    }
    if (key == "product") {
        const auto product = CSettingsValue::Number(value);
        // A value that does not parse leaves the optional empty, which equals neither constant, so
        // it is rejected here and the dereference below is reached only with a number.
        const bool valid =
            product == kModelProductNormal || product == kModelProductNormalAlternate;
        if (valid) {
            settings->normalProductId = static_cast<uint16_t>(*product);
        }
        return valid;
    }
    if (key == "access") {
        return ApplyHostAccess(value, &settings->hostAccess);
    }
    if (key == "port") {
        const bool valid = CSettingsValue::IsPortName(value);
        if (valid) {
            settings->busPort = std::string(value);
        }
        return valid;
    }
    if (key == "serial") {
        const bool valid = CSettingsValue::IsPortName(value);
        if (valid) {
            settings->serialNumber = std::string(value);
        }
        return valid;
    }
    if (key == "replay") {
        settings->replayFile = std::string(value);
        return !value.empty();
    }
    if (key == "versions-in-update") {
        return SetFlag(value, &settings->versionsInUpdateMode);
    }
    // A helper returns false both for a key it does not know and for a bad value, so a bad version
    // still runs through the other two, which find no match because the three share no key.
    return ApplyVersion(key, value, settings) || ApplyTiming(key, value, &settings->timing) ||
           ApplyFault(key, value, &settings->faults);
}

bool CModelSettingsParser::ApplyTiming(std::string_view key, std::string_view value,
                                       ModelTiming* timing) {
    if (key == "report-ms") {
        return SetNumber(value, &timing->reportMs);
    }
    if (key == "restart-ms") {
        return SetNumber(value, &timing->restartMs);
    }
    if (key == "step-ms") {
        return SetNumber(value, &timing->stepMs);
    }
    if (key == "ramp-unplug-ms") {
        return SetNumber(value, &timing->rampUnplugMs);
    }
    if (key == "finish-ms") {
        // Parsed into a local first, so a bad number changes none of the kinds. Order matters:
        // "finish-ms=5,finish-fqi-ms=9" leaves 9 for fqi and 5 for the rest, while the reverse
        // order leaves 5 for all.
        uint32_t finish = 0;
        if (!SetNumber(value, &finish)) {
            return false;
        }
        timing->finishMs.fill(finish);
        return true;
    }
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        if (key == "finish-" + std::string(kComponentNames[kind]) + "-ms") {
            return SetNumber(value, &timing->finishMs[kind]);
        }
    }
    return false;
}

bool CModelSettingsParser::ApplyFault(std::string_view key, std::string_view value,
                                      ModelFaultSettings* faults) {
    for (const auto& [name, fault] : kAnswerFaultKeys) {
        if (key == name) {
            const auto rule = CSettingsValue::Rule(fault, value);
            if (rule) {
                // Rules keep the order given, and CFaultPlan::OnRequest takes the first that
                // covers an attempt, so a narrow rule must come before a broad one for the same
                // opcode.
                faults->answerFaults.push_back(*rule);
            }
            return rule.has_value();
        }
    }
    if (key == "last-block-result") {
        const auto result = CSettingsValue::Number(value, UINT8_MAX);
        // A result of 0 is stored but overrides nothing, since CFaultPlan::LastBlockResult then
        // keeps the natural byte.
        if (result) {
            faults->lastBlockResult = static_cast<uint8_t>(*result);
        }
        return result.has_value();
    }
    if (key == "unplug") {
        const auto point = CSettingsValue::UnplugPoint(value, &faults->unplugBlock);
        if (point) {
            faults->unplugAt = *point;
        }
        return point.has_value();
    }
    if (key == "stall") {
        return CSettingsValue::StallPoint(value, &faults->stallBlock);
    }
    if (key == "no-update-mode") {
        return SetFlag(value, &faults->neverReturnInUpdateMode);
    }
    if (key == "versions-fail") {
        return SetFlag(value, &faults->versionsFail);
    }
    if (key == "keep-old") {
        return SetFlag(value, &faults->keepOld);
    }
    return false;
}

bool CModelSettingsParser::ApplyHostAccess(std::string_view value, ModelHostAccess* access) {
    static constexpr std::array<std::pair<std::string_view, ModelHostAccess>, 3> kNames = {{
        {"granted", ModelHostAccess::Granted},
        {"denied", ModelHostAccess::Denied},
        {"normal-only", ModelHostAccess::NormalModeOnly},
    }};
    for (const auto& [name, named] : kNames) {
        if (value == name) {
            *access = named;
            return true;
        }
    }
    return false;
}

bool CModelSettingsParser::ApplyVersion(std::string_view key, std::string_view value,
                                        ModelSettings* settings) {
    const bool all = key == "version";
    const auto* named = std::find(kComponentNames.begin(), kComponentNames.end(), key);
    if ((!all && named == kComponentNames.end()) || !CSettingsValue::IsVersionText(value)) {
        return false;
    }
    if (all) {
        settings->versions.fill(std::string(value));
    } else {
        // The position of the name is also the index into the versions: "fqi" is entry 3, so it
        // sets versions[3].
        settings->versions[static_cast<size_t>(named - kComponentNames.begin())] =
            std::string(value);
    }
    return true;
}

}  // namespace krm
