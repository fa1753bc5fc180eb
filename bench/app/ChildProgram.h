#pragma once

#include <optional>
#include <string>
#include <vector>

namespace krm::bench {

// One run of a probed program on Qt's offscreen platform, with a runtime directory of its own:
// the lines it sent on descriptor 3, when the first came, and its peak memory.
class ChildProgram {
  public:
    struct Outcome {
        std::vector<std::string> lines;
        double firstLineSeconds = 0;  // from just before the start to the first line
        double peakRssMiB = 0;        // the child's maximum resident set
        double cpuSeconds = 0;        // the child's user and system time over its whole run
        int exitCode = -1;
    };

    // Waits at most `limitSeconds` for the program to end; none when it could not run, or ran
    // over its limit and was killed.
    static std::optional<Outcome> Run(const std::string& path, const std::string& argument,
                                      int limitSeconds = 300);

  private:
    static bool ReadLines(int descriptor, int limitSeconds, double startSeconds, Outcome* outcome);
};

}  // namespace krm::bench
