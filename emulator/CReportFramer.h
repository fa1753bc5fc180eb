#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "emulator/ModelOutput.h"

namespace krm {

// Cuts what the device sends into 64-byte input reports.
class CReportFramer {
  public:
    // A response message (header and payload): one 0x83 report when its payload is at most 55
    // bytes, otherwise 0x83, any 0x84 and a closing 0x85. Empty for a message shorter than a
    // header.
    static std::vector<ModelInputReport> Response(std::span<const uint8_t> message);

    // A text message (length field, tag, text): one 0xA0 report when the length field is at most
    // 61, otherwise 0xA0, any 0xA1 and a closing 0xA2. Empty when the text does not fit the
    // 16-bit length field.
    static std::vector<ModelInputReport> Text(uint8_t tag, std::span<const uint8_t> text);

    // A 0x90 notification: kind 3 carries `value` big-endian in two bytes, every other kind its
    // low byte in one.
    static ModelInputReport Notification(uint8_t kind, uint16_t value);

    // A 0x90 report carrying a completion notice whose result byte is `result`.
    static ModelInputReport CompletionNotice(uint8_t result);

  private:
    static std::vector<ModelInputReport> Segments(std::span<const uint8_t> message, bool single,
                                                  uint8_t firstType);
};

}  // namespace krm
