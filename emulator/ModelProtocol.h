#pragma once

#include <cstddef>
#include <cstdint>

namespace krm {

// Wire constants as the emulated device sees them. They carry a "Model" prefix so that the model
// stays independent of the host's device link, which defines its own.

// First byte of every 64-byte report.
enum class ModelReportType : uint8_t {
    RequestFirst = 0x80,
    RequestMiddle = 0x81,
    RequestLast = 0x82,
    ResponseFirst = 0x83,
    ResponseMiddle = 0x84,
    ResponseLast = 0x85,
    Notification = 0x90,
    TextFirst = 0xA0,
    TextMiddle = 0xA1,
    TextLast = 0xA2,
};

// `kind` byte of a message header.
enum class ModelMessageKind : uint8_t {
    WriteRequest = 0,
    WriteAnswer = 1,
    ReadRequest = 2,
    ReadAnswer = 3,
    CompletionNotice = 4,
};

// Why the device refused a request; sent as `statusDetail` next to a refusing status.
enum class ModelRefusal : uint8_t {
    None = 0,
    UnknownRequest = 1,
    BadLength = 2,
    BadArgument = 3,
    BadState = 4,
    BadOffset = 5,
    BadChecksum = 6,
    BadImage = 7,
    Injected = 8,
};

// Report length after the report-identifier byte, and the message segment each report carries.
inline constexpr size_t kModelReportLength = 64;
inline constexpr size_t kModelSegmentLength = kModelReportLength - 1;

// Reassembly stops at the smallest whole number of segments that holds 65,536 bytes.
inline constexpr size_t kModelAssemblyLimit =
    kModelSegmentLength + 65536 - (65536 % kModelSegmentLength);

// A response completes in its first report when its payload is at most this long.
inline constexpr size_t kModelSingleReportPayload = kModelSegmentLength - 8;

// A text completes in its first report when its length field is at most this.
inline constexpr size_t kModelSingleReportText = kModelSegmentLength - 2;

// `status` byte of an answer.
inline constexpr uint8_t kModelStatusAccepted = 0x00;
inline constexpr uint8_t kModelStatusRefused = 0x01;

// Product identifiers by mode.
inline constexpr uint16_t kModelProductNormal = 0x4021;
inline constexpr uint16_t kModelProductNormalAlternate = 0x4026;
inline constexpr uint16_t kModelProductUpdate = 0x4022;

}  // namespace krm
