#include "device/PassThroughCommand.h"

#include <algorithm>
#include <cstring>

#include "device/CommandExchange.h"
#include "device/CommandStatus.h"
#include "device/MessageHeader.h"

namespace krm {
namespace {

// The message must be a whole header followed by the payload its length field announces;
// otherwise Send would go past the caller's bytes into stale buffer content.
size_t RequestTotal(const uint8_t* message, size_t size) {
    if (message == nullptr || size < MessageHeader::kSize || size > kPassThroughMaxSize) {
        return 0;
    }
    const size_t total = MessageHeader::kSize + MessageHeader::Read(message).length;
    return total <= size ? total : 0;
}

}  // namespace

int PassThrough(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block) {
    if (const int status = CheckHandlerArguments(channel, block); status != kStatusOk) {
        return status;
    }
    uint8_t* message = block->pointers.buffer;
    const size_t size = block->U32(kPassThroughSizeAt);
    const size_t total = RequestTotal(message, size);
    if (total == 0) {
        return kStatusBadParameter;
    }
    uint8_t* request = channel->RequestBuffer();
    std::memcpy(request, message, size);
    const int status = channel->Send(request, total, row.timeoutMs);
    if (status != kStatusOk) {
        return status;
    }
    if (!channel->ResponseIsWhole()) {
        return kStatusUnexpectedAnswer;
    }
    const uint8_t* answer = channel->ResponseBuffer();
    const size_t answerTotal = MessageHeader::kSize + MessageHeader::Read(answer).length;
    std::memcpy(message, answer, std::min(size, answerTotal));
    return kStatusOk;
}

}  // namespace krm
