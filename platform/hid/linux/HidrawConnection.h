#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HidConnection.h"

namespace krm {

// One open /dev/hidrawN node. Blocks in poll() on the node and an eventfd that AbortRead signals.
class HidrawConnection : public HidConnection {
  public:
    // Opens a hidraw node; null when it cannot be opened or its report descriptor is unusable,
    // since the descriptor decides whether reads carry the report identifier.
    static std::unique_ptr<HidrawConnection> Open(const std::string& path);

    // Takes ownership of `fd`, a stream that keeps report boundaries, and makes it non-blocking.
    // `numbered`: the device declares report identifiers, so reads already start with one.
    // Open builds on this; tests pass one end of a SOCK_SEQPACKET pair instead of a hidraw node.
    // Null (with `fd` closed) when the abort eventfd cannot be created.
    static std::unique_ptr<HidrawConnection> Adopt(int fd, bool numbered, std::string path = {});

    ~HidrawConnection() override;
    HidrawConnection(const HidrawConnection&) = delete;
    HidrawConnection& operator=(const HidrawConnection&) = delete;

    bool GetInfo(HidInterfaceInfo* info) override;
    int ReadReport(uint8_t* report, size_t capacity) override;
    void AbortRead() override;
    bool WriteReport(const uint8_t* report, size_t length, int timeoutMs) override;

  private:
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;

    HidrawConnection(int fd, int abortFd, bool numbered, std::string path);

    bool WaitReadable() const;
    bool WaitWritable(const Deadline& deadline) const;
    int CopyReport(size_t received, uint8_t* report, size_t capacity) const;

    const int fd_;
    const int abortFd_;
    const bool numbered_;
    const std::string path_;
    std::atomic<bool> aborted_{false};
    std::vector<uint8_t> readBuffer_;  // used by the one reading thread only
};

}  // namespace krm
