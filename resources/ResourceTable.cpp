#include "resources/ResourceTable.h"

// Symbols of Embedded.S: the bytes of each resource, put into the executable by .incbin.
extern "C" {
extern const uint8_t krm_resource_bin131[];
extern const uint8_t krm_resource_bin131_end[];
}

namespace krm {
namespace {

// One row per embedded resource. Strings, dialog templates and licence texts join here.
const ResourceEntry kTable[] = {
    {"BIN", 131, krm_resource_bin131, krm_resource_bin131_end},
};

}  // namespace

std::span<const ResourceEntry> EmbeddedResources() {
    return kTable;
}

}  // namespace krm
