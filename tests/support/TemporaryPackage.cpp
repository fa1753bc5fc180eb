/*
 * Keeps a test's package bytes in a uniquely named temporary file: the constructor writes it
 * through Write, the destructor deletes it.
 */
#include "tests/support/TemporaryPackage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <system_error>

namespace krm::test {
namespace {

// Unique among the test processes that run side by side.
std::string UniqueTag() {
    std::random_device random;
    return std::to_string(random()) + std::to_string(random());
}

}  // namespace

TemporaryPackage::TemporaryPackage(const std::string& name, const std::vector<uint8_t>& bytes)
    : path_(std::filesystem::temp_directory_path() /
            ("krm-package-" + UniqueTag() + "-" + name + ".bin")) {
    // ASSERT_TRUE returns from its function and does not compile in a constructor, so a failed
    // write is recorded and the test runs on.
    EXPECT_TRUE(Write(path_, bytes)) << path_;
}

TemporaryPackage::~TemporaryPackage() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

bool TemporaryPackage::Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails this late still sets the fail bit read
    // below.
    file.close();
    return !file.fail();
}

}  // namespace krm::test
