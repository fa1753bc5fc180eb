/*
 * Fills in the names on Windows: a fixed system name, the release from ntdll and the machine from
 * the processor architecture.
 */
#include "report/SystemNames.h"

#include <windows.h>

#include <string>

namespace krm {
namespace {

// RtlGetVersion tells the real release; GetVersionEx tells what the manifest lets it.
using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

std::string Release() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Through void(*)(): GetProcAddress's type says nothing of the function's own.
    const FARPROC found = ntdll == nullptr ? nullptr : GetProcAddress(ntdll, "RtlGetVersion");
    const auto getVersion =
        reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void (*)()>(found));
    OSVERSIONINFOW version{};
    // The function needs the structure's size set before the call.
    version.dwOSVersionInfoSize = sizeof(version);
    // Zero is the success status.
    if (getVersion == nullptr || getVersion(&version) != 0) {
        return "unknown";
    }
    // Major, minor and build number, as in "10.0.19045".
    return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) +
           "." + std::to_string(version.dwBuildNumber);
}

std::string Machine() {
    SYSTEM_INFO info{};
    // Unlike GetSystemInfo, this does not report x86 to a 32-bit process running on x64 Windows.
    GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64:
            // These are the names uname() uses, so reports from both systems read alike.
            return "x86_64";
        case PROCESSOR_ARCHITECTURE_ARM64:
            return "aarch64";
        case PROCESSOR_ARCHITECTURE_INTEL:
            return "i686";
        default:
            return "unknown";
    }
}

}  // namespace

SystemNames SystemNames::OfThisSystem() {
    SystemNames names;
    names.sysname = "Windows";
    names.release = Release();
    names.machine = Machine();
    return names;
}

}  // namespace krm
