/*
 * Parses one udev rule line and judges whether it would open a hidraw node to a user. Parse walks
 * the line with a cursor that the Read helpers advance, and sorts each key by its operator into
 * matches or assignments. Matches tests the first group against the device through Subjects and
 * the glob functions. Grant looks at the assignments alone, so its answer means something for a
 * device only after Matches has said yes.
 */
#include "preflight/UdevRule.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace krm {
namespace {

// "=" must come after "==": tried first, it would take one character of "==" and leave ReadValue
// facing a second "=" where it needs a quote.
constexpr std::array<std::string_view, 6> kOperators = {"==", "!=", "+=", "-=", ":=", "="};
// Other-read and other-write; group-read and group-write.
constexpr unsigned kOtherReadWrite = 06;
constexpr unsigned kGroupReadWrite = 060;
constexpr int kOctal = 8;

bool IsKeyChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

void SkipSpaces(std::string_view text, size_t* at) {
    while (*at < text.size() && std::isspace(static_cast<unsigned char>(text[*at])) != 0) {
        ++*at;
    }
}

// KEY or KEY{attribute}; empty when malformed.
std::string ReadKeyName(std::string_view text, size_t* at) {
    const size_t start = *at;
    while (*at < text.size() && IsKeyChar(text[*at])) {
        ++*at;
    }
    if (*at == start) {
        return {};
    }
    // The attribute stays in the name with its braces, so that "ATTRS{idVendor}" can be compared
    // whole. An unclosed brace gives an empty name, which makes Parse reject the line.
    if (*at < text.size() && text[*at] == '{') {
        const size_t close = text.find('}', *at);
        if (close == std::string_view::npos) {
            return {};
        }
        *at = close + 1;
    }
    return std::string(text.substr(start, *at - start));
}

std::string ReadOperator(std::string_view text, size_t* at) {
    for (const std::string_view op : kOperators) {
        if (text.substr(*at, op.size()) == op) {
            *at += op.size();
            return std::string(op);
        }
    }
    return {};
}

// A double-quoted value; false when the quotes are missing.
bool ReadValue(std::string_view text, size_t* at, std::string* value) {
    if (*at >= text.size() || text[*at] != '"') {
        return false;
    }
    const size_t close = text.find('"', *at + 1);
    if (close == std::string_view::npos) {
        return false;
    }
    *value = std::string(text.substr(*at + 1, close - *at - 1));
    *at = close + 1;
    return true;
}

// fnmatch's subset that rules use: *, ? and [set].
bool GlobMatches(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) {
        return text.empty();
    }
    if (pattern[0] == '*') {
        // The star tries every length, from nothing to the whole rest. For "hidraw*" on "hidraw3",
        // skip 0 leaves "3" against an empty pattern and fails; skip 1 leaves nothing and matches.
        for (size_t skip = 0; skip <= text.size(); ++skip) {
            if (GlobMatches(pattern.substr(1), text.substr(skip))) {
                return true;
            }
        }
        return false;
    }
    if (text.empty()) {
        return false;
    }
    if (pattern[0] == '[') {
        const size_t close = pattern.find(']', 1);
        if (close != std::string_view::npos) {
            const std::string_view set = pattern.substr(1, close - 1);
            return set.find(text[0]) != std::string_view::npos &&
                   GlobMatches(pattern.substr(close + 1), text.substr(1));
        }
    }
    // A '[' without a closing bracket also ends up here and is compared as an ordinary character.
    return (pattern[0] == '?' || pattern[0] == text[0]) &&
           GlobMatches(pattern.substr(1), text.substr(1));
}

// udev's "a|b" alternatives.
bool PatternMatches(std::string_view pattern, std::string_view text) {
    size_t start = 0;
    while (true) {
        const size_t bar = pattern.find('|', start);
        // For the last alternative bar is npos, and substr cuts the oversized count at the end of
        // the pattern.
        if (GlobMatches(pattern.substr(start, bar - start), text)) {
            return true;
        }
        if (bar == std::string_view::npos) {
            return false;
        }
        start = bar + 1;
    }
}

// What the node shows a match key; nothing for keys this reader cannot judge.
std::optional<std::vector<std::string>> Subjects(const std::string& key,
                                                 const UdevRule::Device& device) {
    if (key == "ACTION") {
        return std::vector<std::string>{"add"};
    }
    if (key == "SUBSYSTEM") {
        return std::vector<std::string>{"hidraw"};
    }
    // udev's SUBSYSTEMS looks at the node and its parents, so one hit among these is enough.
    if (key == "SUBSYSTEMS") {
        return std::vector<std::string>{"hidraw", "hid", "usb"};
    }
    if (key == "KERNEL") {
        return std::vector<std::string>{device.nodeName};
    }
    if (key == "ATTRS{idVendor}" || key == "ENV{ID_VENDOR_ID}") {
        return std::vector<std::string>{device.vendorHex};
    }
    if (key == "ATTRS{idProduct}" || key == "ENV{ID_MODEL_ID}") {
        return std::vector<std::string>{device.productHex};
    }
    if (key.starts_with("ATTR{idVendor") || key.starts_with("ATTR{idProduct")) {
        // The hidraw node itself has no such attribute; only its USB parent does.
        return std::vector<std::string>{};
    }
    return std::nullopt;
}

bool KeyHolds(const UdevRule::Key& key, const UdevRule::Device& device) {
    const std::optional<std::vector<std::string>> subjects = Subjects(key.name, device);
    if (!subjects) {
        return true;
    }
    const bool any = std::any_of(subjects->begin(), subjects->end(), [&](const std::string& s) {
        return PatternMatches(key.value, s);
    });
    // An empty subject list makes `any` false, so ATTR{idVendor}=="..." fails, whereas nullopt
    // above lets the key hold. With several subjects, != holds only when none of them matches.
    return key.op == "==" ? any : !any;
}

std::optional<unsigned> ParseMode(const std::string& text) {
    // The digits are checked first because stoul throws on an empty string and stops quietly at a
    // bad character: "066x" would pass as 066.
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("01234567") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<unsigned>(std::stoul(text, nullptr, kOctal));
}

}  // namespace

std::optional<UdevRule> UdevRule::Parse(std::string_view line) {
    UdevRule rule;
    size_t at = 0;
    SkipSpaces(line, &at);
    while (at < line.size()) {
        Key key;
        key.name = ReadKeyName(line, &at);
        SkipSpaces(line, &at);
        key.op = ReadOperator(line, &at);
        SkipSpaces(line, &at);
        // One malformed part rejects the whole line. A pass that gets beyond this point has
        // consumed at least a name, an operator and a quoted value, so the loop always ends.
        if (key.name.empty() || key.op.empty() || !ReadValue(line, &at, &key.value)) {
            return std::nullopt;
        }
        const bool isMatch = key.op == "==" || key.op == "!=";
        (isMatch ? rule.matches_ : rule.assignments_).push_back(std::move(key));
        SkipSpaces(line, &at);
        // A comma is skipped when present but not demanded, and one at the end of the line just
        // ends the loop.
        if (at < line.size() && line[at] == ',') {
            ++at;
            SkipSpaces(line, &at);
        }
    }
    if (rule.matches_.empty() && rule.assignments_.empty()) {
        return std::nullopt;
    }
    return rule;
}

// Only == counts, since != ties a rule to nothing in particular. Without this test a rule with no
// match keys, or only unjudged ones, would pass all_of in Matches and seem to be about the device.
bool UdevRule::NamesDeviceOrHidraw() const {
    return std::any_of(matches_.begin(), matches_.end(), [](const Key& key) {
        return key.op == "==" &&
               (key.name == "SUBSYSTEM" || key.name == "KERNEL" || key.name == "ATTRS{idVendor}" ||
                key.name == "ATTRS{idProduct}" || key.name == "ENV{ID_VENDOR_ID}" ||
                key.name == "ENV{ID_MODEL_ID}");
    });
}

bool UdevRule::Matches(const Device& device) const {
    return NamesDeviceOrHidraw() &&
           std::all_of(matches_.begin(), matches_.end(),
                       [&](const Key& key) { return KeyHolds(key, device); });
}

// Searches from the back, so of MODE="0600", MODE="0666" the later one counts. The pointer refers
// into assignments_ and is valid only as long as the rule itself.
const UdevRule::Key* UdevRule::Assignment(std::string_view name) const {
    const auto found = std::find_if(assignments_.rbegin(), assignments_.rend(),
                                    [&](const Key& key) { return key.name == name; });
    return found == assignments_.rend() ? nullptr : &*found;
}

std::string UdevRule::Grant(const std::vector<std::string>& groups) const {
    for (const Key& key : assignments_) {
        if (key.name == "TAG" && key.op != "-=" && key.value == "uaccess") {
            return "TAG+=\"uaccess\"";
        }
    }
    const Key* mode = Assignment("MODE");
    const std::optional<unsigned> bits = mode != nullptr ? ParseMode(mode->value) : std::nullopt;
    // Both bits are needed: 0666 & 06 is 06 and passes, 0664 & 06 is 04 and does not.
    if (bits && (*bits & kOtherReadWrite) == kOtherReadWrite) {
        return "MODE=\"" + mode->value + "\"";
    }
    // udev makes a node with a group 0660 unless a mode says otherwise.
    const Key* group = Assignment("GROUP");
    // A mode that is present but does not parse rules the group out, as does 0640, which has only
    // 040 of the 060 needed.
    const bool groupMayUse =
        mode == nullptr || (bits && (*bits & kGroupReadWrite) == kGroupReadWrite);
    if (group != nullptr && groupMayUse &&
        std::find(groups.begin(), groups.end(), group->value) != groups.end()) {
        return "GROUP=\"" + group->value + "\"";
    }
    return {};
}

}  // namespace krm
