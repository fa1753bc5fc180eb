// CFirmFile::Parse on any bytes: a documented result, no access outside the buffer, and the
// buffer byte-for-byte restored whatever the result.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "firmware/CFirmFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> buffer(data, data + size);  // exact size: ASan guards both ends
    krm::CFirmFile file;
    const int32_t result = file.Parse(buffer.data(), buffer.size());
    if (result != krm::CFirmFile::kOk && result != krm::CFirmFile::kInvalid &&
        result != krm::CFirmFile::kCheckFailed) {
        std::abort();
    }
    if (size > 0 && std::memcmp(buffer.data(), data, size) != 0) {
        std::abort();
    }
    if (result == krm::CFirmFile::kOk) {
        uint32_t length = 0;
        const uint8_t* copy = file.GetData(&length);
        if (file.GetType() < 0 || file.GetType() > 4 || copy == nullptr || length != size ||
            std::memcmp(copy, data, size) != 0) {
            std::abort();
        }
    }
    return 0;
}
