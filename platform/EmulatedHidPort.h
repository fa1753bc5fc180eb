#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/EmulatedHidEndpoint.h"
#include "platform/HidInterfaceInfo.h"

namespace krm {

class EmulatedHidConnection;

// One plugged device of the emulated bus, shared by the bus and the connections open on it.
struct EmulatedHidPort {
    HidInterfaceInfo info;
    std::shared_ptr<EmulatedHidEndpoint> endpoint;

    std::mutex mutex;  // guards the fields below
    bool present = true;
    bool openable = true;
    int opens = 0;
    std::vector<EmulatedHidConnection*> connections;
};

}  // namespace krm
