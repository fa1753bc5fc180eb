#include "platform/hid/win/WinHidConnection.h"

#include <array>
#include <chrono>
#include <cstring>

#include "platform/Clock.h"
#include "platform/hid/win/WinHidInfo.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// The longest wait WaitForSingleObject takes short of INFINITE.
constexpr DWORD kLongestWaitMs = INFINITE - 1;

// Clock milliseconds (sped up in tests) as real ones, rounded up so that a write never gives up
// before its time.
DWORD RealTimeoutMs(int timeoutMs) {
    if (timeoutMs < 0) {
        return INFINITE;
    }
    const auto real = std::chrono::ceil<std::chrono::milliseconds>(
        Clock::RealDuration(static_cast<uint32_t>(timeoutMs)));
    return real.count() > kLongestWaitMs ? kLongestWaitMs : static_cast<DWORD>(real.count());
}

HANDLE MakeEvent(bool manualReset) {
    return CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr);
}

void CloseIfOpen(HANDLE handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
}

// Started, or finished at once; any other error (ERROR_DEVICE_NOT_CONNECTED, ERROR_GEN_FAILURE or
// ERROR_BAD_COMMAND after an unplug, ERROR_BROKEN_PIPE from a closed pipe) means the far end is
// gone.
bool Started(BOOL done) {
    return done || GetLastError() == ERROR_IO_PENDING;
}

}  // namespace

std::unique_ptr<WinHidConnection> WinHidConnection::Open(const std::string& path) {
    const HANDLE handle = CreateFileW(
        WideText::FromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    HidInterfaceInfo info;
    if (!WinHidInfo::Read(handle, path, &info) || info.systemCaps->inputLength <= 0) {
        CloseHandle(handle);
        return nullptr;
    }
    return Adopt(handle, static_cast<size_t>(info.systemCaps->inputLength), path);
}

std::unique_ptr<WinHidConnection> WinHidConnection::Adopt(HANDLE handle, size_t inputLength,
                                                          std::string path) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const HANDLE readDone = MakeEvent(true);
    const HANDLE writeDone = MakeEvent(true);
    const HANDLE abort = MakeEvent(true);
    if (readDone == nullptr || writeDone == nullptr || abort == nullptr || inputLength == 0) {
        for (const HANDLE owned : {handle, readDone, writeDone, abort}) {
            CloseIfOpen(owned);
        }
        return nullptr;
    }
    return std::unique_ptr<WinHidConnection>(
        new WinHidConnection(handle, readDone, writeDone, abort, inputLength, std::move(path)));
}

WinHidConnection::WinHidConnection(HANDLE handle, HANDLE readDone, HANDLE writeDone, HANDLE abort,
                                   size_t inputLength, std::string path)
    : handle_(handle),
      readDone_(readDone),
      writeDone_(writeDone),
      abort_(abort),
      path_(std::move(path)),
      readBuffer_(inputLength, 0) {}

WinHidConnection::~WinHidConnection() {
    for (const HANDLE owned : {handle_, readDone_, writeDone_, abort_}) {
        CloseHandle(owned);
    }
}

bool WinHidConnection::GetInfo(HidInterfaceInfo* info) {
    return WinHidInfo::Read(handle_, path_, info);
}

int WinHidConnection::ReadReport(uint8_t* report, size_t capacity) {
    if (aborted_.load()) {
        return -1;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = readDone_;
    DWORD received = 0;
    const BOOL done = ReadFile(handle_, readBuffer_.data(), static_cast<DWORD>(readBuffer_.size()),
                               nullptr, &overlapped);
    if (!Started(done) || !WaitForRead(&overlapped, &received)) {
        return -1;
    }
    const size_t stored = received < capacity ? received : capacity;
    if (stored > 0) {
        std::memcpy(report, readBuffer_.data(), stored);
    }
    return static_cast<int>(stored);
}

// An abort cancels the pending read and waits for the cancel to land: the buffer and the
// OVERLAPPED must outlive the request.
bool WinHidConnection::WaitForRead(OVERLAPPED* overlapped, DWORD* received) {
    const std::array<HANDLE, 2> events{readDone_, abort_};
    const DWORD woken =
        WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0) {
        CancelIoEx(handle_, overlapped);
        GetOverlappedResult(handle_, overlapped, received, TRUE);
        return false;
    }
    return GetOverlappedResult(handle_, overlapped, received, FALSE) != 0;
}

void WinHidConnection::AbortRead() {
    aborted_.store(true);
    SetEvent(abort_);
}

// A write that has not finished by the deadline is cancelled; one that finished while the
// cancel was on its way still counts as written.
bool WinHidConnection::WriteReport(const uint8_t* report, size_t length, int timeoutMs) {
    if (report == nullptr || length == 0 || length > MAXDWORD) {
        return false;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = writeDone_;
    const BOOL done = WriteFile(handle_, report, static_cast<DWORD>(length), nullptr, &overlapped);
    if (!Started(done)) {
        return false;
    }
    if (WaitForSingleObject(writeDone_, RealTimeoutMs(timeoutMs)) != WAIT_OBJECT_0) {
        CancelIoEx(handle_, &overlapped);
    }
    DWORD written = 0;
    return GetOverlappedResult(handle_, &overlapped, &written, TRUE) && written == length;
}

}  // namespace krm
