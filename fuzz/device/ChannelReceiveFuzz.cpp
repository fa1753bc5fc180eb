// The channel's receive path on any sequence of input reports. A command is sent; the device
// answers it with the input cut into 64-byte reports (type byte, then the segment) and leaves the
// bus. The command must end with 0 or a negative status, an answer it accepted must lie within
// the bytes the device sent, and the texts handed on must be the whole ones the reports carry, in
// order, each terminated.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/CommandBlock.h"
#include "device/CommandTable.h"
#include "device/MessageHeader.h"
#include "fuzz/device/ReplayLink.h"

namespace {

// Commands whose answers carry payload back to the caller: block copies, caller buffers and the
// raw pass-through.
constexpr std::array<int, 7> kCommands = {11, 10, 44, 106, 117, 121, 166};
constexpr size_t kSegment = krm::fuzz::ReplayDevice::kSegment;
constexpr size_t kReportBytes = 1 + kSegment;
constexpr size_t kCallerBuffer = 1024;
constexpr uint16_t kAddressedCount = 64;

// Tag and text of each text handed on, written by the receive thread and read after it ended.
std::vector<std::string> delivered;

// The channel hands a text of n bytes on with its terminator in place of the last one.
void CheckText(int tag, const char* text, int length) {
    if (length < 0 || (length > 0 && text[length - 1] != 0)) {
        __builtin_trap();
    }
    delivered.push_back(static_cast<char>(tag) +
                        std::string(text, static_cast<size_t>(std::max(length - 1, 0))));
}

// The texts the reports carry whole, as tag and text: a first segment starts a text, middles and
// a last add to one under way, and a complete text counts only when every byte its length field
// declares came. A text beyond `limit` bytes is dropped.
std::vector<std::string> WholeTexts(const std::vector<std::vector<uint8_t>>& reports,
                                    size_t limit) {
    std::vector<std::string> whole;
    std::string text;
    bool underWay = false;
    for (const std::vector<uint8_t>& report : reports) {
        const uint8_t type = report[0];
        if (type == krm::kTextFirst) {
            text.clear();
        } else if (!underWay || (type != krm::kTextMiddle && type != krm::kTextLast)) {
            continue;
        }
        text.append(report.begin() + 1, report.end());
        const size_t length =
            static_cast<uint8_t>(text[0]) | static_cast<size_t>(static_cast<uint8_t>(text[1])) << 8;
        const bool complete =
            type == krm::kTextFirst ? 2 + length <= kSegment : type == krm::kTextLast;
        underWay = !complete && text.size() <= limit;
        if (complete && text.size() <= limit && text.size() >= 2 + length) {
            // A text of length 0 is handed on with its tag alone.
            whole.push_back(text.substr(2, std::max<size_t>(length, 1)));
        }
    }
    return whole;
}

std::vector<std::vector<uint8_t>> Reports(std::span<const uint8_t> input) {
    std::vector<std::vector<uint8_t>> reports;
    for (size_t at = 0; at < input.size(); at += kReportBytes) {
        const auto bytes = input.subspan(at, std::min(kReportBytes, input.size() - at));
        std::vector<uint8_t> report(kReportBytes, 0);
        std::copy(bytes.begin(), bytes.end(), report.begin());
        reports.push_back(std::move(report));
    }
    return reports;
}

// The caller's side: a buffer for the commands that fill one, and for the pass-through a read
// request of no payload in it.
void Prepare(int code, krm::CommandBlock& block, std::vector<uint8_t>& buffer) {
    block.pointers.buffer = buffer.data();
    block.SetU16(8, kAddressedCount);
    if (code == 166) {
        krm::MessageHeader request;
        request.kind = krm::kKindRead;
        request.opcode = 0x0777;
        request.Write(buffer.data());
        block.SetU32(4, static_cast<uint32_t>(buffer.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const int code = kCommands[data[0] % kCommands.size()];
    const std::vector<std::vector<uint8_t>> reports = Reports(std::span(data + 1, size - 1));
    std::vector<std::string> whole;
    delivered.clear();
    {
        krm::fuzz::ReplayLink link;
        link.Device().AddBatch(reports);
        if (!link.Open()) {
            __builtin_trap();
        }
        whole = WholeTexts(reports, link.Channel().AssemblyLimit());
        link.Channel().SetTextCallback(CheckText);
        krm::CommandBlock block;
        std::vector<uint8_t> buffer(kCallerBuffer, 0);  // exact size: ASan guards its end
        Prepare(code, block, buffer);

        const int status = krm::CommandTable::Run(code, &link.Channel(), &block);

        if (status > 0) {
            __builtin_trap();
        }
        if (status == 0) {
            const size_t received = link.Channel().ResponseReceived();
            const size_t declared =
                krm::MessageHeader::kSize +
                krm::MessageHeader::Read(link.Channel().ResponseBuffer()).length;
            if (declared > received || received > link.Device().Delivered() * kSegment) {
                __builtin_trap();
            }
        }
    }
    // The link closed, so its receive thread has ended; it may have stopped before the last
    // reports, so the texts handed on are the first of the whole ones.
    if (delivered.size() > whole.size() ||
        !std::equal(delivered.begin(), delivered.end(), whole.begin())) {
        __builtin_trap();
    }
    return 0;
}
