#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/HidBus.h"

namespace krm {

// Passes everything to another bus and reports every report that crosses it, in both
// directions, as one line: '>' to the device, '<' from it, then the bytes after the report
// identifier as lower-case hex pairs. Two more kinds of line show the device restarting: '+'
// and the product identifier in four hex digits when the host opens a device it did not have
// open last ("+ 4022": another path or product, or the first open after the device left), and
// '-' alone when a read ends because the device left the bus rather than because the host
// stopped reading. The watcher's opens of the same device every probe cycle are not repeated.
class TracingHidBus : public HidBus {
  public:
    using LineSink = std::function<void(const std::string& line)>;

    TracingHidBus(HidBus& inner, LineSink sink);

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;

    // "> 80 00 ..." for `report` (identifier byte first).
    static std::string FormatLine(char direction, const uint8_t* report, size_t length);
    // "+ 4022" for an open of the device showing product 0x4022.
    static std::string FormatOpenLine(uint16_t productId);
    static constexpr const char* kLeftLine = "-";

  private:
    // The device opened last, forgotten when one leaves; shared with the connections, which may
    // outlive the bus.
    struct LastOpen {
        std::mutex mutex;
        std::string key;
    };

    bool IsNewOpen(const std::string& path, uint16_t productId);

    HidBus& inner_;
    LineSink sink_;
    std::shared_ptr<LastOpen> lastOpen_ = std::make_shared<LastOpen>();
};

}  // namespace krm
