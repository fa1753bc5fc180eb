#include "platform/TracingHidBus.h"

#include "platform/TracingHidConnection.h"

namespace krm {

TracingHidBus::TracingHidBus(HidBus& inner, LineSink sink)
    : inner_(inner), sink_(std::move(sink)) {}

std::vector<HidInterfaceInfo> TracingHidBus::Enumerate() {
    return inner_.Enumerate();
}

std::unique_ptr<HidConnection> TracingHidBus::Open(const std::string& path) {
    std::unique_ptr<HidConnection> connection = inner_.Open(path);
    if (!connection) {
        return nullptr;
    }
    return std::make_unique<TracingHidConnection>(std::move(connection), sink_);
}

std::string TracingHidBus::FormatLine(char direction, const uint8_t* report, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line(1, direction);
    for (size_t i = 1; i < length; ++i) {
        line += ' ';
        line += kDigits[report[i] >> 4];
        line += kDigits[report[i] & 0x0F];
    }
    return line;
}

}  // namespace krm
