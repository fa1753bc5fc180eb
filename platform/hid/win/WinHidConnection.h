#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/HidConnection.h"

namespace krm {

// One open Windows HID interface. Reads and writes are overlapped; a read waits on its own
// completion and on an abort event at once, so AbortRead ends it without waiting for a report.
// Windows already puts the report-identifier byte first (0 without numbered reports).
class WinHidConnection : public HidConnection {
  public:
    // Opens a device-interface path for reading and writing, shared with other openers; null
    // when it cannot be opened or Windows cannot say what its reports are.
    static std::unique_ptr<WinHidConnection> Open(const std::string& path);

    // Takes ownership of `handle`, opened with FILE_FLAG_OVERLAPPED on something that keeps
    // message boundaries; each read takes up to `inputLength` bytes. Open builds on this; tests
    // pass a message-mode named pipe. Null (with `handle` closed) when the events cannot be made.
    static std::unique_ptr<WinHidConnection> Adopt(HANDLE handle, size_t inputLength,
                                                   std::string path = {});

    ~WinHidConnection() override;
    WinHidConnection(const WinHidConnection&) = delete;
    WinHidConnection& operator=(const WinHidConnection&) = delete;

    bool GetInfo(HidInterfaceInfo* info) override;
    int ReadReport(uint8_t* report, size_t capacity) override;
    void AbortRead() override;
    bool WriteReport(const uint8_t* report, size_t length, int timeoutMs) override;

  private:
    WinHidConnection(HANDLE handle, HANDLE readDone, HANDLE writeDone, HANDLE abort,
                     size_t inputLength, std::string path);

    bool WaitForRead(OVERLAPPED* overlapped, DWORD* received);

    const HANDLE handle_;
    const HANDLE readDone_;
    const HANDLE writeDone_;
    const HANDLE abort_;  // manual reset: once set, every later read fails too
    const std::string path_;
    std::atomic<bool> aborted_{false};
    std::vector<uint8_t> readBuffer_;  // used by the one reading thread only
};

}  // namespace krm
