#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace krm {

// krm2468-tool: the command-line front end over the core.
class Tool {
  public:
    // `argv` without the program name. Returns the exit code: 0 done, 1 failed, 2 usage error,
    // 3 written but the device stayed in update mode. Answers to questions come from std::cin.
    static int Run(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err,
                   bool terminal);
    // The same, with the answers read from `in`.
    static int Run(const std::vector<std::string>& argv, std::istream& in, std::ostream& out,
                   std::ostream& err, bool terminal);

    static std::string HelpText();
    // "krm2468-tool X.Y.Z", the release it was built as.
    static std::string VersionText();
};

}  // namespace krm
