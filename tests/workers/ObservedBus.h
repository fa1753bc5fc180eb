#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/HidBus.h"

namespace krm::test {

// Passes a bus through, counting enumerations. It can also show, per enumeration, only the
// interfaces of one scripted product, and hold one enumeration until the test releases it.
class ObservedBus : public HidBus {
  public:
    static constexpr uint16_t kNoProduct = 0;

    explicit ObservedBus(HidBus& inner);

    // Enumeration k shows only products[k] (kNoProduct: nothing); the last entry repeats.
    void Script(std::vector<uint16_t> products);

    // Enumeration number `count` (from 1) blocks until Release.
    void HoldAt(int count);
    void Release();
    bool WaitUntilHeld(std::chrono::milliseconds limit);

    bool WaitForEnumerations(int count, std::chrono::milliseconds limit);
    int Enumerations() const;

    // Asks `openNow` at each enumeration, the start of a probe cycle, how many connections are
    // open; a connection one cycle left open is still open when the next begins.
    void CountOpenAtEnumerations(std::function<int()> openNow);
    int MostOpenAtAnEnumeration() const;

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;

  private:
    std::vector<HidInterfaceInfo> Shown(int enumeration, std::vector<HidInterfaceInfo> all) const;

    HidBus& inner;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint16_t> script;
    int enumerations = 0;
    std::function<int()> countOpen;
    int mostOpen = 0;
    int holdAt = 0;
    bool held = false;
    bool released = false;
};

}  // namespace krm::test
