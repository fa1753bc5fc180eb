/*
 * Lists the interfaces found once, at construction, however the bus changes later, while Open
 * still goes to the bus itself.
 */
#include "workers/CBusSnapshot.h"

namespace krm {

CBusSnapshot::CBusSnapshot(HidBus& bus) : source(bus), present(bus.Enumerate()) {}

std::vector<HidInterfaceInfo> CBusSnapshot::Enumerate() {
    return present;
}

std::unique_ptr<HidConnection> CBusSnapshot::Open(const std::string& path) {
    return source.Open(path);
}

}  // namespace krm
