#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/CDeviceModel.h"
#include "uhid/CUhidDevice.h"

namespace krm {

// The emulated KRM-2468 behind /dev/uhid: the kernel sees a USB HID device and makes a hidraw
// node for it, so any HID program on the machine can talk to the model.
// Two threads: one only drains /dev/uhid, because uhid drops output reports once 32 wait
// unread where a USB device would hold the writer back; the other runs the model. uhid returns
// the host's write at once, so the model's output frames pace what the device sees and answers,
// not the write itself.
class CUhidEmulator {
  public:
    // Told what the device does on the bus ("back as 1d50:4022", ...).
    using Reporter = std::function<void(const std::string&)>;

    explicit CUhidEmulator(ModelSettings settings, Reporter reporter = {});
    ~CUhidEmulator();

    CUhidEmulator(const CUhidEmulator&) = delete;
    CUhidEmulator& operator=(const CUhidEmulator&) = delete;

    // 0, or the errno that opening `node` gave.
    int OpenNode(const std::string& node = "/dev/uhid");

    // Plugs the device in (unless the settings keep it away) and starts both threads.
    bool Start();

    // Unplugs the device and ends both threads.
    void Stop();

  private:
    void ReadLoop();
    void ModelLoop();
    void Deliver(uint32_t nowTick);
    bool Plug(uint16_t productId);
    void Report(const std::string& text) const;

    CDeviceModel model_;  // the model thread's alone
    CUhidDevice device_;
    std::vector<uint8_t> descriptor_;
    Reporter reporter_;

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::vector<uint8_t>> pending_;  // output reports the model has not seen yet
    bool stopping_ = false;

    std::thread reader_;
    std::thread runner_;
};

}  // namespace krm
