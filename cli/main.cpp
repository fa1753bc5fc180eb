/*
 * Hands the arguments, without the program's name, to the tool.
 */
#include <unistd.h>

#include <iostream>

#include "cli/Tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return krm::Tool::Run(args, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
