// Host tool run at build time: writes the carried firmware package (resource "BIN" 131) to the
// file named by its argument.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/CarriedPackage.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> package = krm::BuildCarriedPackage();
    // Written beside the target and renamed, so an interrupted build never leaves a short file.
    const std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        std::perror(temporary.c_str());
        return 1;
    }
    const bool written = std::fwrite(package.data(), 1, package.size(), file) == package.size();
    const bool closed = std::fclose(file) == 0;
    // std::filesystem::rename replaces an existing target on Windows too, where std::rename fails.
    std::error_code renameError;
    if (closed && written) {
        std::filesystem::rename(temporary, argv[1], renameError);
    }
    if (!closed || !written || renameError) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
