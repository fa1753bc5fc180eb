#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "cli/Tool.h"
#include "platform/win/WideText.h"

namespace {

// The arguments as Windows holds them, in UTF-16, so that any file name survives; main's own
// argv has them in the ANSI code page, which cannot spell most Japanese or Chinese names.
std::vector<std::string> Utf8Arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int k = 1; wide != nullptr && k < count; ++k) {
        args.push_back(krm::WideText::ToUtf8(wide[k]));
    }
    LocalFree(wide);
    return args;
}

}  // namespace

int main() {
    // Every text the tool writes is UTF-8; the console shows it as such while the tool runs.
    const UINT previousCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    const int status =
        krm::Tool::Run(Utf8Arguments(), std::cout, std::cerr, _isatty(_fileno(stdout)) != 0);
    std::cout.flush();
    SetConsoleOutputCP(previousCodePage);
    return status;
}
