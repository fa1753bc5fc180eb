#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace krm {

// One language's texts, read from its embedded UTF-8 table: an "offset N" line, then one text a
// line, its English identifier and the text in double quotes (escapes \r \n \" \\). Lines starting
// with
// '#' are comments. A malformed line is skipped, never half-read.
class CStringTable {
  public:
    bool Load(std::span<const uint8_t> bytes);

    uint32_t Offset() const { return offset_; }
    // The text of English identifier `id`; empty when the table has none.
    std::string Find(int id) const;
    size_t Size() const { return texts_.size(); }

  private:
    bool ParseLine(std::string_view line);

    uint32_t offset_ = 0;
    std::map<int, std::string> texts_;
};

}  // namespace krm
