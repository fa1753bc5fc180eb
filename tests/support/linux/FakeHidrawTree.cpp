/*
 * Builds a throwaway directory tree with the files that describe hidraw nodes. The constructor
 * makes the root, AddNode writes a uevent and a report descriptor below it for each node, and the
 * destructor removes the whole tree.
 */
#include "tests/support/FakeHidrawTree.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace krm {
namespace {

std::string MakeTempDirectory() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "krm-hidraw-XXXXXX");
    // mkdtemp replaces the six X in place, so `pattern` holds the real directory name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
    }
    return pattern;
}

}  // namespace

FakeHidrawTree::FakeHidrawTree() : root_(MakeTempDirectory()) {}

FakeHidrawTree::~FakeHidrawTree() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

void FakeHidrawTree::AddNode(const std::string& node, uint16_t vendorId, uint16_t productId,
                             const std::vector<uint8_t>& descriptor) {
    char hidId[64];
    // Both numbers are padded to eight hex digits, so product 0x4021 is written as 00004021.
    std::snprintf(hidId, sizeof(hidId), "HID_ID=0003:%08X:%08X\n", vendorId, productId);
    WriteFile(node + "/device/uevent", std::string("DRIVER=hid-generic\n") + hidId +
                                           "HID_NAME=Test Device\nMODALIAS=hid:b0003\n");
    // The view carries its length, so zero bytes inside the binary descriptor do not cut it short.
    WriteFile(
        node + "/device/report_descriptor",
        std::string_view(reinterpret_cast<const char*>(descriptor.data()), descriptor.size()));
}

void FakeHidrawTree::WriteFile(const std::string& relativePath, std::string_view contents) {
    const std::filesystem::path path = std::filesystem::path(root_) / relativePath;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!file) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

}  // namespace krm
