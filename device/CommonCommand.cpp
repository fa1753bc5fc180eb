/*
 * Runs one table row by chaining three helpers: the argument check, the exchange with the device,
 * then storing the results. Each step is reached only when the one before it returned kStatusOk.
 */
#include "device/CommonCommand.h"

#include "device/CommandExchange.h"
#include "device/CommandStatus.h"

namespace krm {

int RunCommonCommand(const CommandRow& row, CDeviceChannel* channel, CommandBlock* block) {
    if (const int status = CheckHandlerArguments(channel, block); status != kStatusOk) {
        return status;
    }
    const int status = ExchangeRow(row, *channel, *block, {}, row.answerLength);
    if (status != kStatusOk) {
        return status;
    }
    StoreResults(row, *channel, *block);
    return kStatusOk;
}

int RejectUnsupported(const CommandRow&, CDeviceChannel*, CommandBlock*) {
    return kStatusUnsupported;
}

}  // namespace krm
