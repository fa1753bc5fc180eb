// Every handler of the command table on any answers. The input names the command and its block
// (code, value byte, auxiliary count) and then the device's answers, one per request, each as a
// 16-bit little-endian size (top bit: its middle segments are lost) followed by the message. The
// handler must end with 0 or a negative status, report progress only upwards within 21..100,
// and accept only an answer that lies within the bytes the device sent.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/CommandBlock.h"
#include "device/CommandTable.h"
#include "device/MessageHeader.h"
#include "fuzz/device/ReplayLink.h"
#include "platform/LittleEndian.h"
#include "resources/ComponentBuilder.h"
#include "resources/SubFile.h"

namespace {

constexpr size_t kPrefix = 3;  // code, value byte, auxiliary count
constexpr uint16_t kMiddlesLost = 0x8000;
constexpr size_t kCallerBuffer = 1024;
constexpr size_t kCallerData = 256;
constexpr uint32_t kStepSlots = 9;  // 0 to 8 steps

const std::vector<uint8_t>& Component() {
    static const std::vector<uint8_t> component =
        krm::ComponentBuilder(krm::PackageKind::Fwup, 600).Build();
    return component;
}

const std::vector<uint8_t>& SubFile() {
    static const std::vector<uint8_t> subFile =
        krm::BuildSubFile(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    return subFile;
}

// Progress only grows, within one transfer's range.
void CheckProgress(int value, uint32_t /*acceptedBytes*/, uintptr_t context) {
    int& last = *reinterpret_cast<int*>(context);
    if (value <= last || value < 21 || value > 100) {
        __builtin_trap();
    }
    last = value;
}

void CheckText(int /*tag*/, const char* text, int length) {
    if (length < 0 || (length > 0 && text[length - 1] != 0)) {
        __builtin_trap();
    }
}

// Hands each answer of the input to the device; a cut last answer goes as far as it came.
void AddAnswers(krm::fuzz::ReplayDevice& device, std::span<const uint8_t> input) {
    size_t at = 0;
    while (input.size() - at >= 2) {
        const uint16_t prefix = krm::ReadU16(input, at);
        at += 2;
        const size_t count = std::min<size_t>(prefix & ~kMiddlesLost, input.size() - at);
        device.AddResponse(input.subspan(at, count), (prefix & kMiddlesLost) != 0);
        at += count;
    }
}

struct Caller {
    krm::CommandBlock block;
    std::vector<uint8_t> data = std::vector<uint8_t>(kCallerData, 0x5A);
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kCallerBuffer, 0);  // exact: ASan guards it
    int lastProgress = 0;
};

void Prepare(int code, uint8_t value, uint8_t aux, Caller& caller) {
    krm::CommandBlock& block = caller.block;
    block.bytes[krm::CommandBlock::kValue] = value;
    block.SetU16(8, aux);
    block.pointers.data = caller.data.data();
    block.pointers.buffer = caller.buffer.data();
    block.pointers.progress = CheckProgress;
    block.pointers.context = reinterpret_cast<uintptr_t>(&caller.lastProgress);
    block.pointers.text = CheckText;
    if (code == 138) {
        block.pointers.data = Component().data();
        block.SetU32(4, static_cast<uint32_t>(Component().size()));
    } else if (code == 161) {
        block.pointers.data = SubFile().data();
        block.SetU32(4, static_cast<uint32_t>(SubFile().size()));
        block.SetU32(16, aux % kStepSlots);
    } else if (code == 166) {
        krm::MessageHeader request;
        request.kind = krm::kKindRead;
        request.opcode = 0x0777;
        request.Write(caller.buffer.data());
        block.SetU32(4, static_cast<uint32_t>(caller.buffer.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kPrefix) {
        return 0;
    }
    const int code = data[0] % krm::CommandTable::kCodeCount;
    krm::fuzz::ReplayLink link;
    AddAnswers(link.Device(), std::span(data + kPrefix, size - kPrefix));
    if (!link.Open()) {
        __builtin_trap();
    }
    Caller caller;
    Prepare(code, data[1], data[2], caller);

    const int status = krm::CommandTable::Run(code, &link.Channel(), &caller.block);

    if (status > 0) {
        __builtin_trap();
    }
    // A completion notice carries no length; every other accepted answer is whole.
    const uint8_t* answer = link.Channel().ResponseBuffer();
    if (status == 0 && link.Device().Delivered() > 0 && answer[0] != krm::kKindCompletion) {
        const size_t received = link.Channel().ResponseReceived();
        const size_t declared = krm::MessageHeader::kSize + krm::MessageHeader::Read(answer).length;
        if (declared > received ||
            received > link.Device().Delivered() * krm::fuzz::ReplayDevice::kSegment) {
            __builtin_trap();
        }
    }
    return 0;
}
