#include "platform/ThreadName.h"

#include <windows.h>

#include "platform/win/WideText.h"

namespace krm {

// SetThreadDescription came with Windows 10 1607: looked up, so that older systems still run.
void NameCurrentThread(const char* name) {
    using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto describe = kernel != nullptr ? reinterpret_cast<Describe>(reinterpret_cast<void*>(
                                                  GetProcAddress(kernel, "SetThreadDescription")))
                                            : nullptr;
    if (describe != nullptr) {
        describe(GetCurrentThread(), WideText::FromUtf8(name).c_str());
    }
}

}  // namespace krm
