#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace krm {

// Rebuilds request messages from 0x80/0x81/0x82 output reports. A first segment always restarts
// the message; middle and last segments without one are ignored; a message that grows beyond
// the assembly limit is dropped.
class CRequestAssembler {
  public:
    // Feeds one report (type byte and segment, zero-padded when short). Returns the assembled
    // bytes when this report completed a request: whole segments, so possibly longer than the
    // message its header declares, or shorter when the host ended it early.
    std::optional<std::vector<uint8_t>> Feed(std::span<const uint8_t> report);

    void Reset();

  private:
    void Append(std::span<const uint8_t> segment);
    std::optional<std::vector<uint8_t>> Complete();
    bool DeclaresSingleSegment() const;

    std::vector<uint8_t> buffer_;
    bool collecting_ = false;
};

}  // namespace krm
