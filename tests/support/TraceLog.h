#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"

namespace krm::test {

// One message put back together from the reports of a trace: the whole 63-byte segments as they
// crossed the bus, so the padding behind the message can be checked too.
struct TracedMessage {
    std::vector<uint8_t> reportTypes;  // type byte of each report, in order
    std::vector<uint8_t> segments;     // 63 bytes per report
    bool complete = false;
    uint32_t tick = 0;  // the clock's tick as its first report crossed, when recorded

    uint8_t Kind() const { return At(0); }
    uint16_t Opcode() const { return ReadU16(segments, 1); }
    uint8_t Value() const { return At(3); }
    uint8_t TargetOrStatus() const { return At(4); }
    uint8_t ReservedOrDetail() const { return At(5); }
    uint16_t Length() const { return ReadU16(segments, 6); }
    size_t Total() const { return 8 + size_t{Length()}; }

    // Header and payload, as far as the segments hold them.
    std::vector<uint8_t> Bytes() const;
    std::vector<uint8_t> Payload() const;
    // The segment bytes behind the message.
    std::vector<uint8_t> Padding() const;

  private:
    uint8_t At(size_t i) const { return i < segments.size() ? segments[i] : 0; }
};

// Reads the lines of a report trace: '>' to the device, '<' from it, then the 64 bytes after
// the report identifier in hex. Other lines are skipped.
class TraceLog {
  public:
    static constexpr size_t kSegment = 63;

    struct Report {
        char direction = 0;
        std::vector<uint8_t> bytes;  // type byte, then the segment
        uint32_t tick = 0;
    };

    static TraceLog Parse(const std::string& text);
    // False when the line is a report line that cannot be read.
    bool Add(const std::string& line);
    // A report as it crossed the bus (identifier byte first) at clock tick `tick`; false when it
    // is not a whole report.
    bool Add(char direction, const uint8_t* report, size_t length, uint32_t tick);

    const std::vector<Report>& Reports() const { return reports_; }
    size_t ReportsTo() const;

    // Requests from 0x80/0x81/0x82 reports and answers from 0x83/0x84/0x85 reports, in order;
    // the last one may be incomplete.
    std::vector<TracedMessage> Requests() const;
    std::vector<TracedMessage> Answers() const;

  private:
    std::vector<TracedMessage> Messages(char direction, uint8_t first, uint8_t middle,
                                        uint8_t last) const;

    std::vector<Report> reports_;
};

}  // namespace krm::test
