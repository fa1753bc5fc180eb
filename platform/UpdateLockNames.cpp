/*
 * Turns a place into a lock name and keeps one process-wide set of claimed names, with a single
 * mutex held around every access to the set.
 */
#include "platform/UpdateLockNames.h"

#include <cstdint>
#include <mutex>
#include <set>

namespace krm {
namespace {

constexpr std::string_view kPrefix = "krm2468-update-";
constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

std::mutex& ClaimsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& Claims() {
    static std::set<std::string> claims;
    return claims;
}

}  // namespace

std::string UpdateLockNames::Of(std::string_view place) {
    uint64_t hash = kFnvOffset;
    for (const char c : place) {
        // The cast keeps a negative char from sign-extending into the upper hash bits; the product
        // wraps modulo 2^64.
        hash = (hash ^ static_cast<uint8_t>(c)) * kFnvPrime;
    }
    std::string name(kPrefix);
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += "0123456789abcdef"[(hash >> shift) & 0xF];
    }
    return name;
}

bool UpdateLockNames::Claim(const std::string& name) {
    std::lock_guard<std::mutex> guard(ClaimsMutex());
    // A duplicate insert changes nothing: claims are not counted, so one Unclaim frees the name.
    return Claims().insert(name).second;
}

void UpdateLockNames::Unclaim(const std::string& name) {
    std::lock_guard<std::mutex> guard(ClaimsMutex());
    Claims().erase(name);
}

bool UpdateLockNames::Claimed(const std::string& name) {
    std::lock_guard<std::mutex> guard(ClaimsMutex());
    return Claims().contains(name);
}

}  // namespace krm
