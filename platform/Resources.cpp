/*
 * Looks up resource bytes by type name and number in the installed table, or in the embedded one
 * when none is installed. The first matching entry wins, and no match gives an empty span.
 */
#include "platform/Resources.h"

#include <mutex>
#include <optional>
#include <string>

namespace krm {
namespace {

std::mutex tableMutex;
std::optional<std::span<const ResourceEntry>> installedTable;

}  // namespace

std::span<const uint8_t> Resources::Find(std::string_view type, uint32_t id) {
    std::span<const ResourceEntry> table;
    {
        std::lock_guard lock(tableMutex);
        // Only the span is copied under the lock; the entries are read after it, so an installed
        // table must outlive its lookups.
        table = installedTable.value_or(EmbeddedResources());
    }
    for (const ResourceEntry& entry : table) {
        if (entry.id == id && entry.type != nullptr && type == entry.type) {
            return {entry.begin, entry.end};
        }
    }
    return {};
}

std::span<const uint8_t> Resources::Find(uint16_t numberedType, uint32_t id) {
    return Find("#" + std::to_string(numberedType), id);
}

void Resources::Install(std::span<const ResourceEntry> table) {
    std::lock_guard lock(tableMutex);
    installedTable = table;
}

void Resources::InstallEmbedded() {
    std::lock_guard lock(tableMutex);
    installedTable.reset();
}

}  // namespace krm
