#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krm {

// A throw-away directory laid out like /sys/class/hidraw, removed again by the destructor.
class FakeHidrawTree {
  public:
    FakeHidrawTree();
    ~FakeHidrawTree();
    FakeHidrawTree(const FakeHidrawTree&) = delete;
    FakeHidrawTree& operator=(const FakeHidrawTree&) = delete;

    const std::string& Root() const { return root_; }

    // <root>/<node>/device/uevent with a USB HID_ID line, and device/report_descriptor.
    void AddNode(const std::string& node, uint16_t vendorId, uint16_t productId,
                 const std::vector<uint8_t>& descriptor);

    // Writes <root>/<relativePath>, creating the folders on the way.
    void WriteFile(const std::string& relativePath, std::string_view contents);

  private:
    std::string root_;
};

}  // namespace krm
