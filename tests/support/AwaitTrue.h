#pragma once

#include <chrono>
#include <thread>

namespace krm::test {

// Polls `done` every real millisecond until it holds or `limit` of real time has passed; says
// whether it held. A limit in real time rather than a count of sleeps: where a short sleep is
// rounded down to none (a sped-up clock under Windows), a count would run out at once.
template <typename Done>
bool AwaitTrue(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace krm::test
