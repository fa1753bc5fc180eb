#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace krm::test {

// A package's bytes in a file of the temporary folder, removed again when it goes. The file's
// name holds `name` and a random part, as ctest runs a binary's tests side by side.
class TemporaryPackage {
  public:
    TemporaryPackage(const std::string& name, const std::vector<uint8_t>& bytes);
    ~TemporaryPackage();
    TemporaryPackage(const TemporaryPackage&) = delete;
    TemporaryPackage& operator=(const TemporaryPackage&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string String() const { return path_.string(); }

    // Writes `bytes` as the whole file at `path`; false when the file cannot be written.
    static bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

  private:
    std::filesystem::path path_;
};

}  // namespace krm::test
