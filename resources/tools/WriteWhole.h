#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace krm {

// Writes `size` bytes to `path` beside it first and then renames, so an interrupted build never
// leaves a short file; an existing file is replaced, on Windows too (where std::rename fails on
// one). Says why it failed on standard error.
inline bool WriteWhole(const std::string& path, const void* bytes, size_t size) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::perror(temporary.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    std::error_code renameError;
    if (closed && written) {
        std::filesystem::rename(temporary, path, renameError);
    }
    if (!closed || !written || renameError) {
        std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace krm
