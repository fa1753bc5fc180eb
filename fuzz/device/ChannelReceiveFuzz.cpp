// The channel's receive path on any sequence of input reports. A command is sent; the device
// answers it with the input cut into 64-byte reports (type byte, then the segment) and leaves the
// bus. The command must end with 0 or a negative status, and an answer it accepted must lie
// within the bytes the device sent.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/CommandBlock.h"
#include "device/CommandTable.h"
#include "device/MessageHeader.h"
#include "fuzz/device/ReplayLink.h"

namespace {

// Commands whose answers carry payload back to the caller: block copies, caller buffers and the
// raw pass-through.
constexpr std::array<int, 7> kCommands = {11, 10, 44, 106, 117, 121, 166};
constexpr size_t kReportBytes = 1 + krm::fuzz::ReplayDevice::kSegment;
constexpr size_t kCallerBuffer = 1024;
constexpr uint16_t kAddressedCount = 64;

// The channel hands a text of n bytes on with its terminator in place of the last one.
void CheckText(int /*tag*/, const char* text, int length) {
    if (length < 0 || (length > 0 && text[length - 1] != 0)) {
        __builtin_trap();
    }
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
    krm::fuzz::ReplayLink link;
    link.Device().AddBatch(Reports(std::span(data + 1, size - 1)));
    if (!link.Open()) {
        __builtin_trap();
    }
    link.Channel().textCallback = CheckText;
    krm::CommandBlock block;
    std::vector<uint8_t> buffer(kCallerBuffer, 0);  // exact size: ASan guards its end
    Prepare(code, block, buffer);

    const int status = krm::CommandTable::Run(code, &link.Channel(), &block);

    if (status > 0) {
        __builtin_trap();
    }
    if (status == 0) {
        const size_t received = link.Channel().ResponseReceived();
        const size_t declared = krm::MessageHeader::kSize +
                                krm::MessageHeader::Read(link.Channel().ResponseBuffer()).length;
        if (declared > received ||
            received > link.Device().Delivered() * krm::fuzz::ReplayDevice::kSegment) {
            __builtin_trap();
        }
    }
    return 0;
}
