#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "resources/ComponentBuilder.h"

namespace krm {

// Concatenates components into a package (a package has no header of its own).
//
//   auto package = PackageBuilder()
//                      .Add(ComponentBuilder(PackageKind::Uamc, 8192))
//                      .Add(ComponentBuilder(PackageKind::Fwup, 4096).CorruptCheckWord())
//                      .Build();
class PackageBuilder {
  public:
    PackageBuilder& Add(const ComponentBuilder& component);
    // Raw bytes: an unrecognised component, trailing bytes, a cut-off header.
    PackageBuilder& Add(std::span<const uint8_t> bytes);

    // Offset of each added part in the package, in order.
    const std::vector<size_t>& Offsets() const { return offsets_; }

    std::vector<uint8_t> Build() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> offsets_;
};

}  // namespace krm
