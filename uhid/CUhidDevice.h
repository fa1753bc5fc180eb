#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "uhid/UhidEvent.h"

namespace krm {

// A HID device that this process plays, created through the kernel's /dev/uhid. hid-core treats
// it like any other HID device, so a hidraw node appears once a driver (hid-generic) binds.
// One thread reads events while another creates, destroys and sends input reports.
class CUhidDevice {
  public:
    struct Identity {
        std::string name;
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        uint16_t version = 0;
    };

    CUhidDevice();
    ~CUhidDevice();

    CUhidDevice(const CUhidDevice&) = delete;
    CUhidDevice& operator=(const CUhidDevice&) = delete;

    // 0, or the errno that opening `path` gave (ENOENT: no uhid module; EACCES: no permission).
    int OpenNode(const std::string& path = "/dev/uhid");

    // Shows a USB HID device with `descriptor` to the kernel; false if one is already shown.
    bool Create(const Identity& identity, std::span<const uint8_t> descriptor);

    // Takes the device off the bus, as an unplug does. Safe when none is shown.
    bool Destroy();

    bool IsCreated() const;

    // One input report exactly as the device would send it on its interrupt endpoint.
    bool SendInput(std::span<const uint8_t> report);

    // hid-core waits up to five seconds for these answers; errors keep it from waiting.
    bool ReplyGetReport(uint32_t requestId, uint16_t error);
    bool ReplySetReport(uint32_t requestId, uint16_t error);

    // Blocks until the kernel has an event; false when aborted or the node failed.
    bool ReadEvent(UhidEvent* event);

    // Wakes ReadEvent from another thread (or a signal handler); every later read fails too.
    void AbortRead();

  private:
    bool Write(const void* event);

    int fd_ = -1;
    int abortFd_ = -1;
    bool created_ = false;
    mutable std::mutex writeLock_;
};

}  // namespace krm
