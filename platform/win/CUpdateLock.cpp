#include "platform/CUpdateLock.h"

#include <windows.h>

#include "platform/UpdateLockNames.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// "Global\" reaches every session on the machine: another user's program updating the same
// device is exactly what the lock is for.
constexpr std::wstring_view kNamespace = L"Global\\";

// The second object, owned while someone talks to the device.
constexpr std::string_view kExchangeSuffix = "-exchange";
// Another program's exchange ends within its command's time-out (5000 ms) and its writes.
constexpr DWORD kExchangeWaitMs = 6000;

std::wstring ObjectName(const std::string& name) {
    return std::wstring(kNamespace) + WideText::FromUtf8(name);
}

// The exchange mutex of `name`, owned by this thread once it is returned; nullptr when it could
// not be had within `waitMs`.
HANDLE OwnExchangeMutex(const std::string& name, DWORD waitMs) {
    HANDLE handle =
        CreateMutexW(nullptr, FALSE, ObjectName(name + std::string(kExchangeSuffix)).c_str());
    if (handle == nullptr) {
        return nullptr;
    }
    const DWORD waited = WaitForSingleObject(handle, waitMs);
    // An abandoned mutex belonged to a program that died mid-exchange: it is ours now.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

CUpdateLock::~CUpdateLock() {
    Release();
}

// The update's object is held by existing, never owned or waited on. Another user's object answers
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
        // Exchanges begun elsewhere before the update object existed end first; none begins
        // after.
        exchange_ = OwnExchangeMutex(name, INFINITE);
        return Result::kTaken;
    }
    if (handle != nullptr) {
        CloseHandle(handle);
    }
    UpdateLockNames::Unclaim(name);
    return handle != nullptr || error == ERROR_ACCESS_DENIED ? Result::kBusy : Result::kFailed;
}

CUpdateLock::Result CUpdateLock::TakeForExchange(std::string_view place) {
    Release();
    if (place.empty()) {
        return Result::kFailed;
    }
    const std::string name = UpdateLockNames::Of(place);
    if (UpdateLockNames::Claimed(name)) {
        return Result::kTaken;  // this process's own update: its threads keep their own order
    }
    if (HeldElsewhere(place)) {
        return Result::kBusy;
    }
    HANDLE exchange = OwnExchangeMutex(name, kExchangeWaitMs);
    if (exchange == nullptr) {
        return Result::kBusy;
    }
    exchange_ = exchange;
    // An update that began while this one waited is seen now, and waits for this exchange.
    if (HeldElsewhere(place)) {
        Release();
        return Result::kBusy;
    }
    return Result::kTaken;
}

void CUpdateLock::Release() {
    if (exchange_ != nullptr) {
        ReleaseMutex(static_cast<HANDLE>(exchange_));
        CloseHandle(static_cast<HANDLE>(exchange_));
        exchange_ = nullptr;
    }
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
