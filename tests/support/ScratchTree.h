#pragma once

#include <filesystem>
#include <string>

namespace krm::test {

// A folder of its own for one test, removed with everything in it afterwards.
class ScratchTree {
  public:
    ScratchTree();
    ~ScratchTree();
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // Writes `text` to `relative`, making the folders on the way.
    std::filesystem::path Write(const std::filesystem::path& relative,
                                const std::string& text) const;
    // A symbolic link at `relative` pointing at `target`.
    void Link(const std::filesystem::path& relative, const std::filesystem::path& target) const;
    std::filesystem::path Folder(const std::filesystem::path& relative) const;

  private:
    std::filesystem::path root_;
};

}  // namespace krm::test
