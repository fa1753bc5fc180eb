#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace krm {

// A UTF-8 file name as a path: on Windows it opens through the wide (UTF-16) calls, so a name in
// Japanese or Chinese opens whatever the system's ANSI code page; on Linux the bytes stay as given.
std::filesystem::path PathFromUtf8(const std::string& path);

// The whole file, or nullopt with the reason in `error` (missing, unreadable, larger than
// `limit` bytes: input files are untrusted and must not exhaust memory).
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, size_t limit,
                                                  std::string* error);

}  // namespace krm
