#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace krm {

// The whole file, or nullopt with the reason in `error` (missing, unreadable, larger than
// `limit` bytes: input files are untrusted and must not exhaust memory).
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, size_t limit,
                                                  std::string* error);

}  // namespace krm
