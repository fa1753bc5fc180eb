/*
 * Wraps another bus so a test can watch and steer the code that enumerates it. Enumerate asks the
 * inner bus, samples the open connections, counts itself, blocks if it is the chosen one, and
 * filters the list by the script. One mutex guards the shared state, and one condition variable
 * serves both the test's waits and the held enumeration.
 */
#include "tests/workers/ObservedBus.h"

#include <algorithm>

namespace krm::test {

ObservedBus::ObservedBus(HidBus& innerBus) : inner(innerBus) {}

void ObservedBus::Script(std::vector<uint16_t> products) {
    std::lock_guard<std::mutex> guard(mutex);
    script = std::move(products);
}

void ObservedBus::HoldAt(int count) {
    std::lock_guard<std::mutex> guard(mutex);
    holdAt = count;
}

void ObservedBus::Release() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        released = true;
    }
    changed.notify_all();
}

bool ObservedBus::WaitUntilHeld(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [this] { return held; });
}

bool ObservedBus::WaitForEnumerations(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [this, count] { return enumerations >= count; });
}

int ObservedBus::Enumerations() const {
    std::lock_guard<std::mutex> guard(mutex);
    return enumerations;
}

void ObservedBus::CountOpenAtEnumerations(std::function<int()> openNow) {
    std::lock_guard<std::mutex> guard(mutex);
    countOpen = std::move(openNow);
}

int ObservedBus::MostOpenAtAnEnumeration() const {
    std::lock_guard<std::mutex> guard(mutex);
    return mostOpen;
}

std::vector<HidInterfaceInfo> ObservedBus::Enumerate() {
    // Done before locking, so the test's calls are not blocked while the inner bus works.
    std::vector<HidInterfaceInfo> all = inner.Enumerate();
    std::unique_lock<std::mutex> lock(mutex);
    if (countOpen) {
        // The callback runs with the mutex held, so it must not call back into this object.
        mostOpen = std::max(mostOpen, countOpen());
    }
    const int count = ++enumerations;
    // Counts start at 1, so the default holdAt of 0 holds nothing. The wait gives up the mutex,
    // which lets Release get in.
    if (count == holdAt) {
        held = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    changed.notify_all();
    return Shown(count, std::move(all));
}

std::unique_ptr<HidConnection> ObservedBus::Open(const std::string& path) {
    return inner.Open(path);
}

std::vector<HidInterfaceInfo> ObservedBus::Shown(int enumeration,
                                                 std::vector<HidInterfaceInfo> all) const {
    if (script.empty()) {
        return all;
    }
    // With two products, enumerations 1, 2 and 3 take steps 0, 1 and 1.
    const size_t step = std::min(static_cast<size_t>(enumeration - 1), script.size() - 1);
    const uint16_t product = script[step];
    std::erase_if(all, [product](const HidInterfaceInfo& info) {
        return product == kNoProduct || info.productId != product;
    });
    return all;
}

}  // namespace krm::test
