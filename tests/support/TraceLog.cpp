/*
 * Stores reports in the order they crossed the bus and joins them into messages. Both Add
 * overloads leave the same form in `reports_`, a type byte and a 63-byte segment, so Messages need
 * not know whether a report came from text or from the bus. Requests and Answers each rebuild
 * their list from all reports on every call.
 */
#include "tests/support/TraceLog.h"

#include <algorithm>
#include <sstream>

namespace krm::test {

std::vector<uint8_t> TracedMessage::Bytes() const {
    // Length() is what the header claims and may exceed what was collected: a length of 100 gives
    // a total of 108, yet one segment holds 63 bytes. The smaller value keeps the iterator in
    // range.
    const size_t end = std::min(Total(), segments.size());
    return {segments.begin(), segments.begin() + static_cast<std::ptrdiff_t>(end)};
}

std::vector<uint8_t> TracedMessage::Payload() const {
    std::vector<uint8_t> bytes = Bytes();
    return bytes.size() <= 8 ? std::vector<uint8_t>{}
                             : std::vector<uint8_t>(bytes.begin() + 8, bytes.end());
}

std::vector<uint8_t> TracedMessage::Padding() const {
    if (Total() >= segments.size()) {
        return {};
    }
    return {segments.begin() + static_cast<std::ptrdiff_t>(Total()), segments.end()};
}

TraceLog TraceLog::Parse(const std::string& text) {
    TraceLog log;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        log.Add(line);
    }
    return log;
}

bool TraceLog::Add(const std::string& line) {
    if (line.empty() || (line[0] != '>' && line[0] != '<')) {
        return true;
    }
    Report report{line[0], {}};
    std::istringstream pairs(line.substr(1));
    for (std::string pair; pairs >> pair;) {
        if (pair.size() != 2) {
            return false;
        }
        report.bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    if (report.bytes.size() != kSegment + 1) {
        return false;
    }
    reports_.push_back(std::move(report));
    return true;
}

bool TraceLog::Add(char direction, const uint8_t* report, size_t length, uint32_t tick) {
    // 65 bytes: identifier, type and segment. The identifier is left out when storing, as the text
    // form has none.
    if (length != kSegment + 2) {
        return false;
    }
    reports_.push_back(Report{direction, {report + 1, report + length}, tick});
    return true;
}

size_t TraceLog::ReportsTo() const {
    size_t count = 0;
    for (const Report& report : reports_) {
        count += report.direction == '>' ? 1 : 0;
    }
    return count;
}

std::vector<TracedMessage> TraceLog::Requests() const {
    return Messages('>', 0x80, 0x81, 0x82);
}

std::vector<TracedMessage> TraceLog::Answers() const {
    return Messages('<', 0x83, 0x84, 0x85);
}

std::vector<TracedMessage> TraceLog::Messages(char direction, uint8_t first, uint8_t middle,
                                              uint8_t last) const {
    std::vector<TracedMessage> messages;
    bool collecting = false;
    for (const Report& report : reports_) {
        const uint8_t type = report.bytes[0];
        // A middle or last segment without an open message is dropped. A first segment is taken
        // even while collecting; it starts a new message and leaves the one before it incomplete.
        if (report.direction != direction || (type != first && !collecting)) {
            continue;
        }
        if (type != first && type != middle && type != last) {
            continue;
        }
        if (type == first) {
            messages.emplace_back();
            messages.back().tick = report.tick;
        }
        TracedMessage& message = messages.back();
        message.reportTypes.push_back(type);
        message.segments.insert(message.segments.end(), report.bytes.begin() + 1,
                                report.bytes.end());
        // A first segment is the whole message when the message fits in it.
        message.complete = type == last || (type == first && message.Total() <= kSegment);
        // A length of 55 makes a total of 63, so the first segment completes the message; 56 makes
        // 64, and collecting goes on until a last segment.
        collecting = !message.complete;
    }
    return messages;
}

}  // namespace krm::test
