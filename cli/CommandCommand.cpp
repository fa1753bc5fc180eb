/*
 * Sends one raw device command chosen by number and prints its status, the parameter block and the
 * buffer afterwards. ReadRequest turns the arguments into a CommandRequest and rejects a buffer
 * smaller than the command would use, before a bus is opened. RunCommand then opens the session,
 * probes the device's mode, takes the link under the update lock and lets DispatchRequest run the
 * command on the block shared with CDeviceCommApp. Lock and link are given up before the result is
 * printed.
 */
#include <charconv>
#include <nlohmann/json.hpp>

#include "cli/BusSession.h"
#include "cli/HexText.h"
#include "cli/Subcommands.h"
#include "device/CDeviceCommApp.h"
#include "device/CallerBufferCommands.h"
#include "device/CommandStatus.h"
#include "device/CommandTable.h"
#include "device/PassThroughCommand.h"
#include "platform/CUpdateLock.h"
#include "workers/CDeviceWatcher.h"
#include "workers/CLinkOwner.h"

namespace krm {
namespace {

constexpr int kLastCode = 166;
constexpr size_t kLargestBuffer = 1 << 20;

// The whole text must be a decimal number: `12x`, `+5`, an empty text and a value too large for
// int all give nullopt. A minus sign passes, so callers check the range themselves.
std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

constexpr size_t kDataLengthAt = 4;  // commands 138 and 161: length of the data they read

// Bytes the command moves through the caller's buffer: a smaller one would be overrun.
size_t BufferBytesUsed(int code, const std::vector<uint8_t>& given) {
    CommandBlock block;
    // The copy has no bound of its own; ReadRequest has already limited `given` to
    // CommandBlock::kSize.
    std::copy(given.begin(), given.end(), block.bytes.begin());
    // Some codes carry their length inside the block, so the answer depends on the bytes given;
    // the others have a fixed count in the command table, and a code without a row needs 0.
    switch (code) {
        case 120:
        case 121:
        case 124:
        case 125:
            return block.U16(kAddressedCountAt);
        case 138:
        case 161:
            return block.U32(kDataLengthAt);
        case 166:
            return block.U32(kPassThroughSizeAt);
        default: {
            const CommandRow* row = CommandTable::Find(code);
            return row != nullptr ? row->toBuffer.count : 0;
        }
    }
}

struct CommandRequest {
    int code = 0;
    std::vector<uint8_t> block;
    std::vector<uint8_t> buffer;
};

// Reads CODE, --block, --buffer and --buffer-size; a usage message when something is off.
std::optional<std::string> ReadRequest(ArgList& args, CommandRequest* request) {
    // Options first: an option's value must never be taken for the code.
    const std::optional<std::string> block = args.TakeOption("--block");
    const std::optional<std::string> buffer = args.TakeOption("--buffer");
    const std::optional<std::string> bufferSize = args.TakeOption("--buffer-size");
    const std::optional<std::string> code = args.TakePositional();
    const std::optional<int> number = code ? ParseNumber(*code) : std::nullopt;
    if (!number || *number < 0 || *number > kLastCode) {
        return "command takes a CODE from 0 to 166";
    }
    request->code = *number;
    if (block) {
        const auto bytes = ParseHex(*block);
        if (!bytes || bytes->size() > CommandBlock::kSize) {
            return "--block wants at most 188 hex pairs";
        }
        request->block = *bytes;
    }
    if (buffer && bufferSize) {
        return "give either --buffer or --buffer-size";
    }
    if (buffer) {
        const auto bytes = ParseHex(*buffer);
        if (!bytes) {
            return "--buffer wants hex pairs";
        }
        request->buffer = *bytes;
    }
    if (bufferSize) {
        const std::optional<int> size = ParseNumber(*bufferSize);
        if (!size || *size < 0 || static_cast<size_t>(*size) > kLargestBuffer) {
            return "--buffer-size wants a number of bytes up to 1048576";
        }
        request->buffer.assign(static_cast<size_t>(*size), 0);
    }
    // Without a buffer the command itself refuses; a short one it would overrun.
    const size_t used = BufferBytesUsed(request->code, request->block);
    // An empty buffer given by option is checked too: `--buffer-size 0` is refused when the
    // command moves 4 bytes.
    if ((buffer || bufferSize) && request->buffer.size() < used) {
        return "command " + std::to_string(request->code) + " moves " + std::to_string(used) +
               " bytes through the buffer; give at least that many";
    }
    return std::nullopt;
}

// The request's command on the shared block; `blockAfter` gets the block as the command left it.
int DispatchRequest(CDeviceCommApp& comm, CommandRequest& request,
                    std::vector<uint8_t>* blockAfter) {
    return comm.WithBlock([&](CommandBlock& block) {
        // Only the given bytes are overwritten; the rest of the block keeps what it held.
        std::copy(request.block.begin(), request.block.end(), block.bytes.begin());
        // data() of an empty vector may be non-null, so an absent buffer is passed as null
        // explicitly.
        block.pointers.data = request.buffer.empty() ? nullptr : request.buffer.data();
        block.pointers.buffer = request.buffer.empty() ? nullptr : request.buffer.data();
        const int result = comm.Dispatch(request.code);
        blockAfter->assign(block.bytes.begin(), block.bytes.end());
        // The block is shared beyond this request, so pointers into request.buffer must not stay
        // in it.
        block.pointers = {};
        return result;
    });
}

}  // namespace

int RunCommand(ToolContext& context) {
    CommandRequest request;
    if (const auto problem = ReadRequest(context.args, &request)) {
        return UsageError(context, *problem);
    }
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    // Declared before comm and owner and so destroyed after them, which keeps the installed bus in
    // place for as long as they exist.
    BusSession session;
    if (const int usage = session.OpenFor(context); usage != kExitOk) {
        return usage;
    }
    CDeviceCommApp comm;
    CLinkOwner owner(comm);
    owner.OnModeReported(CDeviceWatcher::ProbeMode());
    // Without a link Dispatch itself answers -4, which is what the caller should see.
    std::vector<uint8_t> blockAfter(request.block.begin(), request.block.end());
    CUpdateLock exchange;
    // If the link cannot be taken, nothing is dispatched, and blockAfter still holds the bytes the
    // user gave.
    const int status = owner.TakeForExchange(exchange) ? DispatchRequest(comm, request, &blockAfter)
                                                       : kStatusDeviceBusy;
    exchange.Release();
    owner.Close();

    if (context.options.json) {
        nlohmann::ordered_json json;
        json["code"] = request.code;
        json["status"] = status;
        json["block"] = ToHex(blockAfter);
        json["buffer"] = ToHex(request.buffer);
        context.out << json.dump() << "\n";
    } else {
        context.out << "command " << request.code << ": status " << status << "\n"
                    << "block:  " << ToHex(blockAfter) << "\n";
        if (!request.buffer.empty()) {
            context.out << "buffer: " << ToHex(request.buffer) << "\n";
        }
    }
    // Any nonzero status becomes the same exit code; the exact value is found only in the output.
    return status == 0 ? kExitOk : kExitFailed;
}

}  // namespace krm
