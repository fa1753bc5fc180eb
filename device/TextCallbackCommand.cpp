#include "device/TextCallbackCommand.h"

#include "device/CommandExchange.h"
#include "device/CommandStatus.h"
#include "device/CommonCommand.h"

namespace krm {

int SetTextCallback(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block) {
    if (const int status = CheckHandlerArguments(channel, block); status != kStatusOk) {
        return status;
    }
    // One store: the receive thread may be reading the slot right now.
    channel->SetTextCallback(block->Value() != 0 ? block->pointers.text : nullptr);
    return RunCommonCommand(row, channel, block);
}

}  // namespace krm
