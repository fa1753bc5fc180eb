#pragma once

#include <functional>
#include <string>

#include "platform/HidBus.h"

namespace krm {

// Passes everything to another bus and reports every report that crosses it, in both
// directions, as one line: '>' to the device, '<' from it, then the bytes after the report
// identifier as lower-case hex pairs.
class TracingHidBus : public HidBus {
  public:
    using LineSink = std::function<void(const std::string& line)>;

    TracingHidBus(HidBus& inner, LineSink sink);

    std::vector<HidInterfaceInfo> Enumerate() override;
    std::unique_ptr<HidConnection> Open(const std::string& path) override;

    // "> 80 00 ..." for `report` (identifier byte first).
    static std::string FormatLine(char direction, const uint8_t* report, size_t length);

  private:
    HidBus& inner_;
    LineSink sink_;
};

}  // namespace krm
