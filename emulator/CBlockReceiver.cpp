/*
 * Collects an image block by block into a buffer sized in advance and checks it with CRC-16. Begin
 * opens the transfer, and Accept tests state, length, offset and checksum before it writes, so a
 * refused block changes nothing. The image's own checksum is compared only once the received count
 * has reached its length.
 */
#include "emulator/CBlockReceiver.h"

#include <algorithm>

#include "emulator/CWireReader.h"
#include "firmware/Crc16.h"

namespace krm {

void CBlockReceiver::Begin(uint32_t length, uint16_t checksum) {
    // The buffer gets its full size here, so Accept can copy to any offset that passed its checks.
    image_.assign(length, 0);
    checksum_ = checksum;
    received_ = 0;
    lastOffset_ = 0;
    lastCount_ = 0;
    active_ = true;
}

void CBlockReceiver::Reset() {
    image_.clear();
    image_.shrink_to_fit();
    active_ = false;
}

ModelRefusal CBlockReceiver::Accept(std::span<const uint8_t> payload) {
    if (!active_) {
        return ModelRefusal::BadState;
    }
    if (payload.size() <= kBlockHeaderLength || payload.size() > kBlockHeaderLength + kBlockSize) {
        return ModelRefusal::BadLength;
    }
    const uint32_t offset = CWireReader::U32(payload, 0);
    const uint16_t checksum = CWireReader::U16(payload, 4);
    const auto bytes = payload.subspan(kBlockHeaderLength);
    if (!RepeatsLastBlock(offset, bytes.size()) && !FitsNextBlock(offset, bytes.size())) {
        return ModelRefusal::BadOffset;
    }
    if (Crc16(bytes) != checksum) {
        return ModelRefusal::BadChecksum;
    }
    std::copy(bytes.begin(), bytes.end(), image_.begin() + offset);
    lastOffset_ = offset;
    lastCount_ = bytes.size();
    received_ = std::max(received_, static_cast<uint32_t>(offset + bytes.size()));
    return ModelRefusal::None;
}

bool CBlockReceiver::WholeChecksumMatches() const {
    return IsComplete() && Crc16(image_) == checksum_;
}

uint8_t CBlockReceiver::ResultByte() const {
    constexpr uint8_t kWholeChecksumFailed = 1;
    return IsComplete() && !WholeChecksumMatches() ? kWholeChecksumFailed : 0;
}

std::optional<uint32_t> CBlockReceiver::BlockIndex(std::span<const uint8_t> payload) {
    if (payload.size() < sizeof(uint32_t)) {
        return std::nullopt;
    }
    return CWireReader::U32(payload, 0) / kBlockSize;
}

bool CBlockReceiver::RepeatsLastBlock(uint32_t offset, size_t count) const {
    // A count of zero means that no block has been taken since Begin.
    return lastCount_ != 0 && offset == lastOffset_ && count == lastCount_;
}

bool CBlockReceiver::FitsNextBlock(uint32_t offset, size_t count) const {
    const size_t end = size_t{offset} + count;
    const bool endsImage = end == image_.size();
    // For a 5000-byte image the blocks are 4096 bytes at 0 and 904 at 4096; 500 bytes at 4096 are
    // refused, being neither full nor the end.
    return offset == received_ && end <= image_.size() && (count == kBlockSize || endsImage);
}

}  // namespace krm
