#include "resources/ResourceTable.h"

// The symbols of Embedded.S and the rows that name them, generated at configure time.
#include "EmbeddedTable.inc"

namespace krm {
namespace {

const ResourceEntry kTable[] = {KRM_EMBEDDED_ROWS};

}  // namespace

std::span<const ResourceEntry> EmbeddedResources() {
    return kTable;
}

}  // namespace krm
