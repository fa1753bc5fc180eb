// CFirmFile::ParseSubFile on any bytes: 0 with the exact payload, or -5.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "firmware/CFirmFile.h"

// Feeds ParseSubFile an exact-size copy of the input. An accepted payload must start at byte 24
// and fill the rest, so 32 bytes give length 8; a refusal must leave the type at kTypeNone. The
// size test precedes memcmp, keeping it inside the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> buffer(data, data + size);
    krm::CFirmFile file;
    const int32_t result = file.ParseSubFile(buffer.data(), buffer.size());
    if (result == krm::CFirmFile::kOk) {
        uint32_t length = 0;
        const uint8_t* copy = file.GetData(&length);
        if (file.GetType() != krm::CFirmFile::kTypeSubFile || copy == nullptr ||
            size_t{length} + 24 != size || std::memcmp(copy, data + 24, length) != 0) {
            std::abort();
        }
    } else if (result != krm::CFirmFile::kInvalid || file.GetType() != krm::CFirmFile::kTypeNone) {
        std::abort();
    }
    return 0;
}
