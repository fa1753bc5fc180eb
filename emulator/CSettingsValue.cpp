/*
 * Checks and converts the text of single settings. Rule, UnplugPoint and StallPoint cut their text
 * at fixed marks and pass the pieces to Number, so their numbers may be decimal or hexadecimal.
 * Malformed text comes back as an empty optional or false, and output pointers are written only on
 * success.
 */
#include "emulator/CSettingsValue.h"

#include <algorithm>
#include <charconv>

namespace krm {

namespace {

constexpr size_t kMaxVersionLength = 16;
constexpr size_t kMaxPortNameLength = 32;
constexpr std::string_view kBlockPrefix = "block:";

}  // namespace

std::optional<uint32_t> CSettingsValue::Number(std::string_view text, uint32_t maximum) {
    int base = 10;
    // from_chars does not accept a "0x" prefix itself, so it is removed and only selects the base.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    // Parsing must reach the end of the text, so "12x" is refused, as is a bare "0x". from_chars
    // also reports an error for a sign or for a number beyond 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        number > maximum) {
        return std::nullopt;
    }
    return number;
}

std::optional<bool> CSettingsValue::Flag(std::string_view text) {
    if (text == "1" || text == "true" || text == "yes") {
        return true;
    }
    if (text == "0" || text == "false" || text == "no") {
        return false;
    }
    return std::nullopt;
}

std::optional<ModelAnswerFaultRule> CSettingsValue::Rule(ModelAnswerFault fault,
                                                         std::string_view text) {
    ModelAnswerFaultRule rule;
    rule.fault = fault;
    const size_t at = text.find('@');
    // Without '@' the position is npos, and substr then yields the whole text.
    const auto opcode = Number(text.substr(0, at), UINT16_MAX);
    if (!opcode) {
        return std::nullopt;
    }
    rule.opcode = static_cast<uint16_t>(*opcode);
    if (at == std::string_view::npos) {
        return rule;
    }
    std::string_view attempts = text.substr(at + 1);
    const bool endless = attempts.ends_with('+');
    if (endless) {
        attempts.remove_suffix(1);
    }
    const size_t star = attempts.find('*');
    const bool counted = star != std::string_view::npos;
    const auto first = Number(attempts.substr(0, star));
    const auto count = counted ? Number(attempts.substr(star + 1)) : std::optional<uint32_t>(1);
    // "0x10@2*3" gives opcode 16, attempt 2, count 3; "0x10@2" gives count 1. "0x10@2+" gives
    // count 0, which marks an endless rule, so a written count of 0 is refused. Attempts are
    // numbered from 1.
    if ((endless && counted) || !first || *first == 0 || !count || *count == 0) {
        return std::nullopt;
    }
    rule.attempt = *first;
    rule.count = endless ? 0 : *count;
    return rule;
}

std::optional<ModelUnplugPoint> CSettingsValue::UnplugPoint(std::string_view text,
                                                            uint32_t* block) {
    if (text.starts_with(kBlockPrefix)) {
        // "block:" alone leaves an empty text, which Number refuses.
        const auto index = Number(text.substr(kBlockPrefix.size()));
        if (!index) {
            return std::nullopt;
        }
        *block = *index;
        return ModelUnplugPoint::AtBlock;
    }
    if (text == "none") {
        return ModelUnplugPoint::None;
    }
    if (text == "before-restart") {
        return ModelUnplugPoint::BeforeRestart;
    }
    if (text == "restart") {
        return ModelUnplugPoint::DuringRestart;
    }
    if (text == "ramp") {
        return ModelUnplugPoint::DuringRamp;
    }
    if (text == "finish") {
        return ModelUnplugPoint::DuringFinish;
    }
    return std::nullopt;
}

// Success is a separate bool because an empty `block` is itself a valid result. On malformed text
// `block` keeps its former value.
bool CSettingsValue::StallPoint(std::string_view text, std::optional<uint32_t>* block) {
    if (text == "none") {
        block->reset();
        return true;
    }
    const auto index =
        text.starts_with(kBlockPrefix) ? Number(text.substr(kBlockPrefix.size())) : std::nullopt;
    if (index) {
        *block = *index;
    }
    return index.has_value();
}

bool CSettingsValue::IsVersionText(std::string_view text) {
    // An empty text passes, since all_of holds for no characters.
    return text.size() <= kMaxVersionLength && std::all_of(text.begin(), text.end(), [](char c) {
               return c >= ' ' && c <= '~' && c != ',';
           });
}

bool CSettingsValue::IsPortName(std::string_view text) {
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    };
    // Here emptiness is tested separately, because all_of alone would let an empty name through.
    return !text.empty() && text.size() <= kMaxPortNameLength &&
           std::all_of(text.begin(), text.end(), allowed);
}

}  // namespace krm
