/*
 * Wraps an inner bus so that each opened connection is wrapped in turn, with both layers writing
 * text lines to one sink. Enumeration passes through untraced. Bus and connections share the key
 * of the last open under a mutex: a new open sets it, and the line for a departed device clears
 * it, so the same device is announced again when it returns.
 */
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
    HidInterfaceInfo info;
    // When GetInfo fails, no open line appears and the remembered key stays as it was.
    if (connection->GetInfo(&info) && IsNewOpen(path, info.productId)) {
        sink_(FormatOpenLine(info.productId));
    }
    auto connectionSink = [sink = sink_, lastOpen = lastOpen_](const std::string& line) {
        if (line == kLeftLine) {
            std::lock_guard<std::mutex> guard(lastOpen->mutex);
            lastOpen->key.clear();
        }
        sink(line);
    };
    return std::make_unique<TracingHidConnection>(std::move(connection), connectionSink);
}

bool TracingHidBus::IsNewOpen(const std::string& path, uint16_t productId) {
    const std::string key = path + '\n' + std::to_string(productId);
    std::lock_guard<std::mutex> guard(lastOpen_->mutex);
    if (lastOpen_->key == key) {
        return false;
    }
    lastOpen_->key = key;
    return true;
}

std::string TracingHidBus::FormatLine(char direction, const uint8_t* report, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line(1, direction);
    // Starting at 1 skips the identifier: 00 80 0a with '>' becomes "> 80 0a", and length 0 leaves
    // just the direction.
    for (size_t i = 1; i < length; ++i) {
        line += ' ';
        line += kDigits[report[i] >> 4];
        line += kDigits[report[i] & 0x0F];
    }
    return line;
}

std::string TracingHidBus::FormatOpenLine(uint16_t productId) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line = "+ ";
    for (int shift = 12; shift >= 0; shift -= 4) {
        line += kDigits[(productId >> shift) & 0x0F];
    }
    return line;
}

}  // namespace krm
