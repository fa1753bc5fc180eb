#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "emulator/CDeviceModel.h"
#include "platform/EmulatedHidBus.h"

namespace krm {

// Puts the emulated KRM-2468 on the in-process HID bus: host reports go into the model, and a
// delivery thread hands the model's reports and bus actions to the bus when they are due. A
// host's write returns once the model says its output frame has gone.
class CBusDeviceAdapter : public EmulatedHidEndpoint,
                          public std::enable_shared_from_this<CBusDeviceAdapter> {
  public:
    static std::shared_ptr<CBusDeviceAdapter> Create(EmulatedHidBus& bus, ModelSettings settings);

    CBusDeviceAdapter(EmulatedHidBus& bus, ModelSettings settings);
    ~CBusDeviceAdapter() override;

    // Plugs the device (unless the model starts off the bus) and starts delivering.
    void Start();
    // Stops delivering and takes the device off the bus. Call before the last reference goes.
    void Stop();

    // Operator actions, safe from any thread.
    void Unplug();
    void Plug();

    // Runs `action` on the model under the adapter's lock, and wakes the delivery thread.
    template <class Action>
    auto WithModel(Action action) {
        std::lock_guard<std::mutex> guard(mutex_);
        wake_.notify_all();
        return action(model_);
    }

    std::string Path() const;
    // The device's place on the bus, kept across its re-plugs as a USB port's path is.
    const std::string& Place() const { return place_; }

    bool OnOutputReport(std::span<const uint8_t> report, int timeoutMs) override;

  private:
    void WaitUntil(std::unique_lock<std::mutex>& lock, uint32_t tick);
    bool WaitWhileStalled(std::unique_lock<std::mutex>& lock, int timeoutMs);
    void DeliveryLoop();
    void Deliver(const ModelOutput& output);
    void PlugWithProduct(uint16_t productId);
    void UnplugFromBus();

    bool OpenableAs(uint16_t productId) const;

    EmulatedHidBus& bus_;
    const ModelHostAccess hostAccess_;
    const std::string serialNumber_;
    const std::string place_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    CDeviceModel model_;
    std::string path_;
    bool stopping_ = false;
    std::thread delivery_;
};

}  // namespace krm
