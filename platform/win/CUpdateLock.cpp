#include "platform/CUpdateLock.h"

#include <windows.h>

#include "platform/UpdateLockNames.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// "Global\" reaches every session on the machine: another user's program updating the same
// device is exactly what the lock is for.
constexpr std::wstring_view kNamespace = L"Global\\";

std::wstring ObjectName(const std::string& name) {
    return std::wstring(kNamespace) + WideText::FromUtf8(name);
}

}  // namespace

CUpdateLock::~CUpdateLock() {
    Release();
}

// Held by existing: the mutex is never owned or waited on. Another user's object answers
// ERROR_ACCESS_DENIED, which is as much a holder as ERROR_ALREADY_EXISTS.
CUpdateLock::Result CUpdateLock::Take(std::string_view place) {
    Release();
    if (place.empty()) {
        return Result::kFailed;
    }
    const std::string name = UpdateLockNames::Of(place);
    if (!UpdateLockNames::Claim(name)) {
        return Result::kBusy;
    }
    HANDLE handle = CreateMutexW(nullptr, FALSE, ObjectName(name).c_str());
    const DWORD error = GetLastError();
    if (handle != nullptr && error != ERROR_ALREADY_EXISTS) {
        handle_ = handle;
        name_ = name;
        return Result::kTaken;
    }
    if (handle != nullptr) {
        CloseHandle(handle);
    }
    UpdateLockNames::Unclaim(name);
    return handle != nullptr || error == ERROR_ACCESS_DENIED ? Result::kBusy : Result::kFailed;
}

void CUpdateLock::Release() {
    if (handle_ != nullptr) {
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
        UpdateLockNames::Unclaim(name_);
        name_.clear();
    }
}

bool CUpdateLock::HeldElsewhere(std::string_view place) {
    const std::string name = UpdateLockNames::Of(place);
    if (place.empty() || UpdateLockNames::Claimed(name)) {
        return false;
    }
    HANDLE handle = OpenMutexW(SYNCHRONIZE, FALSE, ObjectName(name).c_str());
    if (handle == nullptr) {
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    CloseHandle(handle);
    return true;
}

}  // namespace krm
