/*
 * Gives a test its own folder below the temporary directory and fills it with folders, files and
 * links named by relative paths, making missing parents on the way. The tree goes with the object.
 */
#include "tests/support/ScratchTree.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

namespace krm::test {
namespace {

// Tells apart the trees of one process; the process id in the name tells apart processes.
std::atomic<int> trees{0};

}  // namespace

ScratchTree::ScratchTree()
    : root_(std::filesystem::temp_directory_path() /
            ("krm-preflight-" + std::to_string(getpid()) + "-" + std::to_string(trees++))) {
    // Process ids are reused, so a killed run may have left a folder of this name.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
}

ScratchTree::~ScratchTree() {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
}

std::filesystem::path ScratchTree::Folder(const std::filesystem::path& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return root_ / relative;
}

std::filesystem::path ScratchTree::Write(const std::filesystem::path& relative,
                                         const std::string& text) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    // The unnamed stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(root_ / relative) << text;
    return root_ / relative;
}

void ScratchTree::Link(const std::filesystem::path& relative,
                       const std::filesystem::path& target) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::filesystem::create_symlink(target, root_ / relative);
}

}  // namespace krm::test
