/*
 * Keeps emulated HID ports under generated paths and passes opens, input reports and state queries
 * on to them. The bus mutex guards the path map and the plug order, while each port's mutex guards
 * its connections, flags and open count. Methods look the port up through Find, which lets the bus
 * mutex go before the port's is taken, so the two are not nested. Shared ownership keeps a port
 * alive for a call that overlaps its unplugging.
 */
#include "platform/EmulatedHidBus.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/EmulatedHidConnection.h"
#include "platform/EmulatedHidPort.h"

namespace krm {
namespace {

// A process's own places carry its identifier ("emulated/<pid>/<n>"); named ones have no '/' in
// their name, so the two kinds never meet.
constexpr std::string_view kPlacePrefix = "emulated/";

}  // namespace

EmulatedHidBus::EmulatedHidBus() = default;

EmulatedHidBus::~EmulatedHidBus() {
    // Walks a copy, because Unplug erases from order_ as it goes.
    for (const std::string& path : std::vector<std::string>(order_)) {
        Unplug(path);
    }
}

std::string EmulatedHidBus::Plug(const HidInterfaceInfo& info,
                                 std::shared_ptr<EmulatedHidEndpoint> endpoint, bool openable) {
    auto port = std::make_shared<EmulatedHidPort>();
    port->info = info;
    port->endpoint = std::move(endpoint);
    port->openable = openable;
    if (port->info.place.empty()) {
        port->info.place = NewPlace();
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // The number advances with each plug, so a device plugged in again gets a new path and its old
    // one finds nothing.
    port->info.path = "emulated/hid" + std::to_string(nextPort_++);
    ports_[port->info.path] = port;
    order_.push_back(port->info.path);
    return port->info.path;
}

std::string EmulatedHidBus::NewPlace() {
    // Shared by all buses in the process, so two of them cannot hand out the same place.
    static std::atomic<unsigned> next{0};
    return std::string(kPlacePrefix) + std::to_string(getpid()) + "/" + std::to_string(next++);
}

std::string EmulatedHidBus::NamedPlace(std::string_view port) {
    return std::string(kPlacePrefix) + std::string(port);
}

bool EmulatedHidBus::Unplug(const std::string& path) {
    std::shared_ptr<EmulatedHidPort> port;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = ports_.find(path);
        if (found == ports_.end()) {
            return false;
        }
        // Holds the port past its removal from the map, so its connections can be told once the
        // bus mutex is free.
        port = found->second;
        ports_.erase(found);
        order_.erase(std::remove(order_.begin(), order_.end(), path), order_.end());
    }
    std::lock_guard<std::mutex> guard(port->mutex);
    // An Open that found the port just before the erase checks this flag under the same mutex and
    // fails.
    port->present = false;
    for (EmulatedHidConnection* connection : port->connections) {
        connection->MarkGone();
    }
    return true;
}

void EmulatedHidBus::SendInput(const std::string& path, std::span<const uint8_t> report) {
    const std::shared_ptr<EmulatedHidPort> port = Find(path);
    if (!port) {
        return;
    }
    std::lock_guard<std::mutex> guard(port->mutex);
    // Every open connection gets the report, not just the first.
    for (EmulatedHidConnection* connection : port->connections) {
        connection->Deliver(report);
    }
}

int EmulatedHidBus::OpenConnections(const std::string& path) const {
    const std::shared_ptr<EmulatedHidPort> port = Find(path);
    if (!port) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(port->mutex);
    return static_cast<int>(port->connections.size());
}

int EmulatedHidBus::OpensSincePlug(const std::string& path) const {
    const std::shared_ptr<EmulatedHidPort> port = Find(path);
    if (!port) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(port->mutex);
    // Counts successful opens and does not fall when a connection closes, unlike OpenConnections.
    return port->opens;
}

size_t EmulatedHidBus::QueuedInput(const std::string& path) const {
    const std::shared_ptr<EmulatedHidPort> port = Find(path);
    if (!port) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(port->mutex);
    size_t queued = 0;
    for (EmulatedHidConnection* connection : port->connections) {
        // Sums over connections: a report waiting in two of them counts twice.
        queued += connection->Queued();
    }
    return queued;
}

bool EmulatedHidBus::ReaderIdle(const std::string& path) const {
    const std::shared_ptr<EmulatedHidPort> port = Find(path);
    if (!port) {
        return false;
    }
    std::lock_guard<std::mutex> guard(port->mutex);
    // One idle reader is enough; with no connection open the answer is false.
    return std::any_of(port->connections.begin(), port->connections.end(),
                       [](EmulatedHidConnection* connection) { return connection->ReaderIdle(); });
}

void EmulatedHidBus::SetOpenable(const std::string& path, bool openable) {
    if (const std::shared_ptr<EmulatedHidPort> port = Find(path)) {
        std::lock_guard<std::mutex> guard(port->mutex);
        // Affects later opens only; connections already open stay as they are.
        port->openable = openable;
    }
}

std::vector<HidInterfaceInfo> EmulatedHidBus::Enumerate() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<HidInterfaceInfo> present;
    present.reserve(order_.size());
    for (const std::string& path : order_) {
        // The map and order_ change together under this mutex, so at() finds each path.
        present.push_back(ports_.at(path)->info);
    }
    return present;
}

std::unique_ptr<HidConnection> EmulatedHidBus::Open(const std::string& path) {
    const std::shared_ptr<EmulatedHidPort> port = Find(path);
    if (!port) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(port->mutex);
    if (!port->present || !port->openable) {
        return nullptr;
    }
    auto connection = std::make_unique<EmulatedHidConnection>(port);
    // The port keeps a plain pointer while the caller owns the connection.
    port->connections.push_back(connection.get());
    ++port->opens;
    return connection;
}

std::shared_ptr<EmulatedHidPort> EmulatedHidBus::Find(const std::string& path) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = ports_.find(path);
    // The shared pointer is copied while the lock is still held, so a concurrent Unplug cannot
    // free the port in between.
    return found == ports_.end() ? nullptr : found->second;
}

}  // namespace krm
