// Host tool run at build time: writes the carried firmware package (resource "BIN" 131) to the
// file named by its argument.
#include <vector>

#include "resources/CarriedPackage.h"
#include "resources/tools/WriteWhole.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> package = krm::BuildCarriedPackage();
    return krm::WriteWhole(argv[1], package.data(), package.size()) ? 0 : 1;
}
