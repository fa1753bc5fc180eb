// Writes seed inputs for the firmware fuzz targets: Seeds PARSE_DIR SUBFILE_DIR SPLIT_DIR.
// Every seed stays under the short run's -max_len of 70,000 bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/SeedFile.h"
#include "resources/PackageBuilder.h"
#include "resources/SubFile.h"

using krm::fuzz::WriteSeed;

namespace {

using krm::ComponentBuilder;
using krm::PackageKind;

}  // namespace

// Builds every seed in memory and writes it under a fixed name to the directory of its target.
// Returns 2 on a wrong argument count, 1 if at least one write failed and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PARSE_DIR SUBFILE_DIR SPLIT_DIR\n", argv[0]);
        return 2;
    }
    const std::string parse = argv[1], subFile = argv[2], split = argv[3];
    // Each entry gives the seed's name and its builder; the last three vary a flag, a check word
    // or a mask kind, so the parse target also starts from altered components.
    const std::vector<std::pair<std::string, ComponentBuilder>> components = {
        {"tipa", ComponentBuilder(PackageKind::Tipa, 600)},
        {"uamc", ComponentBuilder(PackageKind::Uamc, 2048)},
        {"fwup-partial", ComponentBuilder(PackageKind::Fwup, 547)},
        {"fqi", ComponentBuilder(PackageKind::Fqi, 1001)},
        {"agpf", ComponentBuilder(PackageKind::Agpf, 64)},
        {"uamc-flag0", ComponentBuilder(PackageKind::Uamc, 300).CheckFlag(0)},
        {"uamc-badcheck", ComponentBuilder(PackageKind::Uamc, 1024).CorruptCheckWord()},
        {"fwup-maskkind", ComponentBuilder(PackageKind::Fwup, 1024).MaskKind(3)},
    };
    bool ok = true;
    krm::PackageBuilder package;
    for (const auto& [name, component] : components) {
        // WriteSeed stands left of && so that it still runs after an earlier failure; with ok
        // first, one failed write would skip all later seeds.
        ok = WriteSeed(parse, name, component.Build()) && ok;
        package.Add(component);
    }
    // By now the package holds all eight components in list order, the altered ones included.
    ok = WriteSeed(split, "all", package.Build()) && ok;
    ok = WriteSeed(split, "uamc-fwup",
                   krm::PackageBuilder()
                       .Add(ComponentBuilder(PackageKind::Uamc, 4096))
                       .Add(ComponentBuilder(PackageKind::Fwup, 2048))
                       .Build()) &&
         ok;
    ok = WriteSeed(split, "agpf-tipa",
                   krm::PackageBuilder()
                       .Add(ComponentBuilder(PackageKind::Agpf, 40))
                       .Add(ComponentBuilder(PackageKind::Tipa, 400))
                       .Build()) &&
         ok;
    const std::vector<uint8_t> payload = {1, 2, 3, 4, 5, 6, 7, 8};
    ok = WriteSeed(subFile, "small", krm::BuildSubFile(payload, 0x01020304)) && ok;
    // A payload of no bytes covers the zero-length edge beside the eight-byte one above.
    ok = WriteSeed(subFile, "empty", krm::BuildSubFile({})) && ok;
    return ok ? 0 : 1;
}
