/*
 * Folds the supplies listed under one directory into a single state. Read walks the entries and
 * ReadSupply merges each into the same object by "lowest charge" and "any of them", so their order
 * does not matter. A directory that cannot be listed leaves the defaults, which read as no battery
 * and not on battery.
 */
#include "preflight/PowerState.h"

#include <fstream>
#include <string>
#include <system_error>

namespace krm {
namespace {

constexpr size_t kLongestValue = 32;
constexpr int kFullCapacity = 100;

std::string ReadValue(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    // An overlong value counts as empty, just like a missing file.
    return value.size() > kLongestValue ? std::string() : value;
}

// 0 to 100; -1 when the file says anything else.
int ParseCapacity(const std::string& text) {
    constexpr size_t kLongestPercent = 3;
    if (text.empty() || text.size() > kLongestPercent ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    // Three digits at most, so stoi cannot overflow; "100" passes, "101" gives -1.
    const int value = std::stoi(text);
    return value <= kFullCapacity ? value : -1;
}

}  // namespace

PowerState PowerState::Read(const std::filesystem::path& powerSupplyRoot) {
    PowerState state;
    std::error_code error;
    for (std::filesystem::directory_iterator it(powerSupplyRoot, error), end; !error && it != end;
         it.increment(error)) {
        state.ReadSupply(it->path());
    }
    return state;
}

void PowerState::ReadSupply(const std::filesystem::path& supply) {
    const std::string type = ReadValue(supply / "type");
    if (type == "Mains") {
        mainsSeen_ = true;
        mainsOnline_ = mainsOnline_ || ReadValue(supply / "online") == "1";
        return;
    }
    if (type != "Battery") {
        return;
    }
    // A peripheral's battery (a mouse's) says scope Device; only the computer's counts.
    if (ReadValue(supply / "scope") == "Device") {
        return;
    }
    const int capacity = ParseCapacity(ReadValue(supply / "capacity"));
    // The emptiest battery wins: 80, then 35, leaves 35, and an unreadable -1 never replaces it.
    if (capacity >= 0 && (capacity_ < 0 || capacity < capacity_)) {
        capacity_ = capacity;
    }
    discharging_ = discharging_ || ReadValue(supply / "status") == "Discharging";
}

}  // namespace krm
