#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace krm::fuzz {

// Writes one seed input as DIR/NAME; says why on standard error when it cannot.
inline bool WriteSeed(const std::string& dir, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
    const std::string path = dir + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace krm::fuzz
