#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <span>

namespace krm {

// One language's texts, read from its embedded table: an "offset N" line, then one text a line,
// its English identifier and the text in double quotes (escapes \r \n \" \\). Lines starting with
// '#' are comments. A malformed line is skipped, never half-read.
class CStringTable {
  public:
    bool Load(std::span<const uint8_t> bytes);

    uint32_t Offset() const { return offset_; }
    // The text of English identifier `id`; empty when the table has none.
    QString Find(int id) const;
    size_t Size() const { return texts_.size(); }

  private:
    bool ParseLine(const QString& line);

    uint32_t offset_ = 0;
    std::map<int, QString> texts_;
};

}  // namespace krm
