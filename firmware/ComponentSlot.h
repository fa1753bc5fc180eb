#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace krm {

// One component of the loaded package; the main dialog holds five, indexed by kind.
struct ComponentSlot {
    std::unique_ptr<uint8_t[]> data;  // owned copy of the component's bytes, or none
    uint32_t length = 0;
    size_t offset = 0;  // where the bytes stood in the package they were split from
    // Shown in the "Updated version" column; written only when the component passes validation.
    std::wstring versionText;

    // A slot is present when it holds data.
    bool Present() const { return data != nullptr; }
    std::span<const uint8_t> Bytes() const { return {data.get(), Present() ? length : 0u}; }

    // Releases and clears the data and length; the version text is left alone.
    void Release() {
        data.reset();
        length = 0;
    }
};

}  // namespace krm
