/*
 * Appends parts end to end and records where each one starts.
 */
#include "resources/PackageBuilder.h"

namespace krm {

PackageBuilder& PackageBuilder::Add(const ComponentBuilder& component) {
    const std::vector<uint8_t> bytes = component.Build();
    return Add(std::span<const uint8_t>(bytes));
}

PackageBuilder& PackageBuilder::Add(std::span<const uint8_t> bytes) {
    // Taken before the insert: after a first part of 8192 bytes, the second gets 8192.
    offsets_.push_back(bytes_.size());
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

}  // namespace krm
