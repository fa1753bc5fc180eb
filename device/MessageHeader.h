#pragma once

#include <cstddef>
#include <cstdint>

namespace krm {

// The 8-byte header of every request and response, little-endian on the wire.
struct MessageHeader {
    static constexpr size_t kSize = 8;

    uint8_t kind = 0;
    uint16_t opcode = 0;
    uint8_t value = 0;
    uint8_t target = 0;  // `status` in a response
    uint8_t statusDetail = 0;
    uint16_t length = 0;

    // `bytes` holds at least kSize bytes.
    static MessageHeader Read(const uint8_t* bytes);
    void Write(uint8_t* bytes) const;
};

// Header kinds.
inline constexpr uint8_t kKindWrite = 0;
inline constexpr uint8_t kKindWriteAnswer = 1;
inline constexpr uint8_t kKindRead = 2;
inline constexpr uint8_t kKindReadAnswer = 3;
inline constexpr uint8_t kKindCompletion = 4;

// Report types (the first byte after the report identifier).
inline constexpr uint8_t kRequestFirst = 0x80;
inline constexpr uint8_t kRequestMiddle = 0x81;
inline constexpr uint8_t kRequestLast = 0x82;
inline constexpr uint8_t kResponseFirst = 0x83;
inline constexpr uint8_t kResponseMiddle = 0x84;
inline constexpr uint8_t kResponseLast = 0x85;
inline constexpr uint8_t kNotification = 0x90;
inline constexpr uint8_t kTextFirst = 0xA0;
inline constexpr uint8_t kTextMiddle = 0xA1;
inline constexpr uint8_t kTextLast = 0xA2;

// Notification kind whose payload is a completion notice rather than a notification.
inline constexpr uint8_t kNotificationCompletion = 4;
// Notification kind of the link-lost notice the channel raises itself.
inline constexpr int kLinkLostNotification = 255;

}  // namespace krm
