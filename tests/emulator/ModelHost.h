#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/CDeviceModel.h"

namespace krm {

// An answer as the host reassembles it.
struct HostAnswer {
    uint8_t kind = 0;
    uint16_t opcode = 0;
    uint8_t value = 0;
    uint8_t status = 0;
    uint8_t statusDetail = 0;
    std::vector<uint8_t> payload;
    uint32_t at = 0;  // tick of the report that completed it
};

// What the host saw, in order: an answer, a notification report, a text or a bus action.
struct HostEvent {
    enum class Type { Answer, Notification, Text, Unplug, Replug };

    Type type = Type::Answer;
    uint32_t at = 0;
    HostAnswer answer;
    std::vector<uint8_t> notification;  // the 63 bytes after the report type
    uint8_t textTag = 0;
    std::string text;
    uint16_t productId = 0;
};

// The host end of the wire, written independently of the model's own framing: cuts requests
// into reports as the device link does, and runs a fake clock that jumps to each output the
// model announces.
class ModelHost {
  public:
    // A request's kind: the host writes or reads.
    static constexpr uint8_t kWrite = 0;
    static constexpr uint8_t kRead = 2;

    explicit ModelHost(CDeviceModel& model, uint32_t startTick = 1000);

    // Frames `message` into 0x80/0x81/0x82 reports; false when the model refused one.
    bool Write(std::span<const uint8_t> message);
    bool Request(uint8_t kind, uint16_t opcode, uint8_t value, std::span<const uint8_t> payload,
                 uint16_t declaredLength);
    bool Request(uint8_t kind, uint16_t opcode, uint8_t value,
                 std::span<const uint8_t> payload = {});

    // Sends a request and runs the clock until its answer arrived or nothing more is queued.
    std::optional<HostAnswer> Exchange(uint8_t kind, uint16_t opcode, uint8_t value,
                                       std::span<const uint8_t> payload = {});

    // Takes the next output, moving the clock to its due time; false when nothing is queued.
    bool Step();
    // Steps until nothing is queued.
    void Drain();

    static std::vector<std::vector<uint8_t>> Frame(std::span<const uint8_t> message);

    std::vector<HostEvent> events;
    uint32_t now;

  private:
    void OnReport(const ModelInputReport& report);
    void OnResponseSegment(uint8_t type, std::span<const uint8_t> segment);
    void OnTextSegment(uint8_t type, std::span<const uint8_t> segment);
    void CompleteResponse();
    void CompleteText();

    CDeviceModel& model_;
    std::vector<uint8_t> response_;
    bool collectingResponse_ = false;
    std::vector<uint8_t> textBytes_;
    bool collectingText_ = false;
};

}  // namespace krm
