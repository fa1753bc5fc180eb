#include "platform/CNamedMutex.h"

#include <windows.h>

#include "platform/win/WideText.h"

namespace krm {
namespace {

// "Local\" is the user's logon session: another user's copy on the same machine is not this one.
constexpr std::wstring_view kNamespace = L"Local\\";

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

CNamedMutex::~CNamedMutex() {
    Release();
}

CNamedMutex::Result CNamedMutex::Create(std::string_view name) {
    Release();
    if (!IsPlainName(name)) {
        return Result::kFailed;
    }
    const std::wstring fullName = std::wstring(kNamespace) + WideText::FromUtf8(name);
    // Never owned or waited on: the marker is only ever tested, like the lock file on Linux.
    HANDLE handle = CreateMutexW(nullptr, FALSE, fullName.c_str());
    if (handle == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED ? Result::kAlreadyExists : Result::kFailed;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(handle);
        return Result::kAlreadyExists;
    }
    handle_ = handle;
    return Result::kCreated;
}

void CNamedMutex::Release() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
}

}  // namespace krm
