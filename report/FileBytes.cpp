/*
 * Reads a whole file into memory chunk by chunk, so the size limit holds without relying on a size
 * reported beforehand.
 */
#include "report/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace krm {

std::filesystem::path PathFromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, size_t limit,
                                                  std::string* error) {
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
    if (!file) {
        *error = "cannot open '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // A short last read sets failbit, and gcount keeps its bytes from being lost: 70000 bytes
    // arrive as 65536, then 4464.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        const size_t got = static_cast<size_t>(file.gcount());
        // Checked before the insert, so the buffer never holds more than `limit` bytes; a file of
        // exactly that size passes.
        if (bytes.size() + got > limit) {
            *error = "'" + path + "' is larger than " + std::to_string(limit) + " bytes";
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (file.bad()) {
        *error = "cannot read '" + path + "'";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace krm
