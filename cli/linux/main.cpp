#include <unistd.h>

#include <csignal>
#include <iostream>

#include "cli/Tool.h"

int main(int argc, char** argv) {
    // A reader that went away (`| head`) fails the writes to its pipe instead of ending the
    // program, which could stop it in the middle of a firmware write.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return krm::Tool::Run(args, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
