#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "device/HidDeviceRecord.h"
#include "platform/HidBus.h"

namespace krm {

// Finds one HID interface by identifiers and report lengths, opens it, and moves whole reports.
// One thread may read while another writes; AbortRead may come from a third.
class CHidDevice {
  public:
    // Uses `bus`, or the active bus at each Open when null.
    explicit CHidDevice(HidBus* bus = nullptr);
    ~CHidDevice();

    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Lengths do not count the report-identifier byte; vendor and product 0 match any device.
    HidDeviceRecord* Open(int vendorId, int productId, int inputLength, int outputLength,
                          int index);
    void Close();

    // Waits for one input report and stores it without its identifier byte (at most
    // buffer.size() bytes). Only Clock::kInfinite is supported as time-out: no caller needs a
    // finite one. 1 when a report was read, 0 otherwise.
    int ReadReport(std::span<uint8_t> buffer, int timeoutMs);
    // The same without a copy: the report read into the interface's own buffer, past its
    // identifier byte, valid until the next read; empty when none was read.
    std::span<const uint8_t> ReceiveReport();

    // Sends the report-identifier byte followed by the first output-length - 1 bytes of
    // `payload` (zero-filled past its end). 1 when written, 0 otherwise.
    int WriteReport(std::span<const uint8_t> payload, int timeoutMs);
    // The same without a copy: the caller fills StagedOutput() (the output report past its
    // identifier byte; empty while closed) and sends it with WriteStaged.
    std::span<uint8_t> StagedOutput();
    int WriteStaged(int timeoutMs);

    // Makes a waiting read return 0, and every later read and write fail.
    void AbortRead();

    // Enumeration index of the index-th matching interface, or -1.
    int FindMatch(int vendorId, int productId, int inputLength, int outputLength, int index);
    // The index-th matching interface, opened and tested from one enumeration, or null.
    std::unique_ptr<HidDeviceRecord> OpenByIndex(int vendorId, int productId, int inputLength,
                                                 int outputLength, int index);

    bool IsOpen() const { return isOpen.load() == 1; }
    const HidDeviceRecord* Record() const { return device.get(); }

  private:
    static constexpr int kMaxReportLength = 256;

    HidBus& Bus() const;
    // Walks one enumeration; sets `found` (when given) to the match's enumeration index.
    std::unique_ptr<HidDeviceRecord> OpenMatch(int vendorId, int productId, int inputLength,
                                               int outputLength, int index, int* found);
    std::unique_ptr<HidDeviceRecord> OpenAndTest(const HidInterfaceInfo& listed, int vendorId,
                                                 int productId, int inputLength, int outputLength);

    HidBus* bus;
    std::unique_ptr<HidDeviceRecord> device;
    int vendorId = 0;
    int productId = 0;
    int inputLength = 0;
    int outputLength = 0;
    int index = 0;
    std::atomic<int> isOpen{0};
};

}  // namespace krm
