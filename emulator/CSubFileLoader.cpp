/*
 * Takes a sub-file through a block receiver and records the step codes asked for afterwards. Start
 * sets up the receiver, Block feeds it, and Step is refused until the payload is complete and its
 * checksum matches.
 */
#include "emulator/CSubFileLoader.h"

#include "emulator/CWireReader.h"

namespace krm {

ModelRefusal CSubFileLoader::Start(std::span<const uint8_t> payload) {
    if (payload.size() != kStartLength) {
        return ModelRefusal::BadLength;
    }
    const uint32_t length = CWireReader::U32(payload, 0);
    if (length == 0 || length > kMaxPayload) {
        return ModelRefusal::BadArgument;
    }
    receiver_.Begin(length, CWireReader::U16(payload, 4));
    // A refused start returns before this point, leaving the earlier transfer and its steps
    // untouched.
    steps_.clear();
    return ModelRefusal::None;
}

ModelRefusal CSubFileLoader::Block(std::span<const uint8_t> payload, uint8_t* result) {
    const ModelRefusal refusal = receiver_.Accept(payload);
    *result = receiver_.ResultByte();
    return refusal;
}

ModelRefusal CSubFileLoader::Step(uint8_t code) {
    if (!receiver_.IsComplete()) {
        return ModelRefusal::BadState;
    }
    if (!receiver_.WholeChecksumMatches()) {
        return ModelRefusal::BadChecksum;
    }
    steps_.push_back(code);
    return ModelRefusal::None;
}

void CSubFileLoader::Abort() {
    receiver_.Reset();
    steps_.clear();
}

}  // namespace krm
