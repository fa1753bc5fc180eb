/*
 * Joins a device model, which only says what is due and when, to a bus that host programs read and
 * write. Host reports enter the model on the caller's thread, while one delivery thread sleeps
 * until the next output is due, takes it and passes it to the bus. One mutex guards the model, the
 * current bus path and the stop flag; it is released before calls that plug, unplug or send on the
 * bus. One condition variable wakes both the delivery thread and held writes, so each waiter
 * checks its own condition again after waking.
 */
#include "emulator/bus/CBusDeviceAdapter.h"

#include <variant>

#include "platform/Clock.h"
#include "platform/ThreadName.h"
#include "platform/VendorDescriptor.h"

namespace krm {
namespace {

bool ComesSooner(std::optional<uint32_t> before, std::optional<uint32_t> after) {
    // With nothing due before, any output counts as sooner. From 5 ms to 3 ms is true; from 5 ms
    // to 5 ms or to nothing is false, as the sleeper then wakes in time anyway.
    return after && (!before || *after < *before);
}

}  // namespace

std::shared_ptr<CBusDeviceAdapter> CBusDeviceAdapter::Create(EmulatedHidBus& bus,
                                                             ModelSettings settings) {
    // Shared ownership is required: plugging hands the bus a pointer from shared_from_this().
    return std::make_shared<CBusDeviceAdapter>(bus, std::move(settings));
}

// The settings are moved into the model last. Members initialise in declaration order, so `model_`
// must stay declared after the members that copy from `settings`.
CBusDeviceAdapter::CBusDeviceAdapter(EmulatedHidBus& bus, ModelSettings settings)
    : bus_(bus),
      hostAccess_(settings.hostAccess),
      serialNumber_(settings.serialNumber),
      place_(settings.busPort.empty() ? EmulatedHidBus::NewPlace()
                                      : EmulatedHidBus::NamedPlace(settings.busPort)),
      model_(std::move(settings)) {}

CBusDeviceAdapter::~CBusDeviceAdapter() {
    Stop();
}

void CBusDeviceAdapter::Start() {
    uint16_t productId = 0;
    bool onBus = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        onBus = model_.IsOnBus();
        productId = model_.ProductId();
        stopping_ = false;
    }
    if (onBus) {
        // Plugged before the delivery thread exists, so the path is set before the first report is
        // sent.
        PlugWithProduct(productId);
    }
    delivery_ = std::thread([this] {
        NameCurrentThread("krm-emulated");
        DeliveryLoop();
    });
}

void CBusDeviceAdapter::Stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A thread cannot join itself, hence the identity check.
    if (delivery_.joinable() && delivery_.get_id() != std::this_thread::get_id()) {
        delivery_.join();
    }
    UnplugFromBus();
}

void CBusDeviceAdapter::Unplug() {
    // The model changes first and WithModel drops the lock on return; UnplugFromBus takes the same
    // non-recursive mutex.
    WithModel([](CDeviceModel& model) { model.Unplug(); });
    UnplugFromBus();
}

void CBusDeviceAdapter::Plug() {
    const uint16_t productId = WithModel([](CDeviceModel& model) {
        model.Plug();
        return model.ProductId();
    });
    PlugWithProduct(productId);
}

std::string CBusDeviceAdapter::Path() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return path_;
}

bool CBusDeviceAdapter::OnOutputReport(std::span<const uint8_t> report, int timeoutMs) {
    // Without an identifier byte, subspan(1) below would be out of range.
    if (report.empty()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!WaitWhileStalled(lock, timeoutMs)) {
        return false;
    }
    // Both due times are measured from this one tick, so they can be compared directly.
    const uint32_t now = Clock::TickCount();
    const std::optional<uint32_t> dueBefore = model_.NextOutputInMs(now);
    // The model sees the report without its identifier byte.
    const bool taken = model_.ReceiveOutputReport(now, report.subspan(1));
    // The delivery thread sleeps until the output it knows of is due: it is woken only when this
    // report brought one sooner, not for each of the many reports of a request.
    if (ComesSooner(dueBefore, model_.NextOutputInMs(now))) {
        wake_.notify_all();
    }
    if (taken) {
        // hidraw's write to a USB device returns when the interrupt OUT transfer is done.
        WaitUntil(lock, now + model_.WriteReturnsInMs(now));
    }
    return taken;
}

void CBusDeviceAdapter::WaitUntil(std::unique_lock<std::mutex>& lock, uint32_t tick) {
    // The signed difference stays right when the tick counter wraps: tick 5 seen from 0xFFFFFFFE
    // is 7 ms ahead. The loop absorbs wake-ups meant for other waiters.
    while (!stopping_ && static_cast<int32_t>(tick - Clock::TickCount()) > 0) {
        wake_.wait_until(lock, Clock::RealTimeOfTick(tick));
    }
}

// A stalled interrupt OUT endpoint never takes the transfer: the host's write waits until its
// time-out, the device leaves or the stall is cleared. False when it is still stalled.
bool CBusDeviceAdapter::WaitWhileStalled(std::unique_lock<std::mutex>& lock, int timeoutMs) {
    // Meaningless for an infinite time-out, which is why `timeLeft` tests for that first.
    const uint32_t deadline = Clock::TickCount() + static_cast<uint32_t>(timeoutMs);
    const auto timeLeft = [&] {
        return timeoutMs == Clock::kInfinite ||
               static_cast<int32_t>(deadline - Clock::TickCount()) > 0;
    };
    while (!stopping_ && model_.IsStalled() && timeLeft()) {
        if (timeoutMs == Clock::kInfinite) {
            wake_.wait(lock);
        } else {
            wake_.wait_until(lock, Clock::RealTimeOfTick(deadline));
        }
    }
    // Asked afresh, so a stall that clears right at the deadline still lets the write through.
    return !model_.IsStalled();
}

void CBusDeviceAdapter::DeliveryLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const uint32_t now = Clock::TickCount();
        const std::optional<uint32_t> dueIn = model_.NextOutputInMs(now);
        if (!dueIn) {
            wake_.wait(lock);
            continue;
        }
        if (*dueIn > 0) {
            wake_.wait_until(lock, Clock::RealTimeOfTick(now + *dueIn));
            // The due time is computed again after each wake-up, since a host report or an
            // operator action may have changed the model meanwhile.
            continue;
        }
        const std::optional<ModelOutput> output = model_.TakeOutput(now);
        if (!output) {
            continue;
        }
        // The bus calls back into host connections; none of our locks is held meanwhile.
        lock.unlock();
        Deliver(*output);
        lock.lock();
    }
}

void CBusDeviceAdapter::Deliver(const ModelOutput& output) {
    if (const auto* report = std::get_if<ModelInputReport>(&output)) {
        // Byte 0 stays zero as the report identifier, and the model's 64 bytes follow it.
        std::array<uint8_t, kModelReportLength + 1> withIdentifier{};
        std::copy(report->begin(), report->end(), withIdentifier.begin() + 1);
        bus_.SendInput(Path(), withIdentifier);
        return;
    }
    const auto& action = std::get<PendingBusAction>(output);
    if (action.type == PendingBusAction::Type::Unplug) {
        UnplugFromBus();
    } else {
        // Does nothing when an earlier Unplug action already took the device off.
        UnplugFromBus();
        PlugWithProduct(action.productId);
    }
}

void CBusDeviceAdapter::PlugWithProduct(uint16_t productId) {
    HidInterfaceInfo info;
    info.vendorId = KRM_VENDOR_ID;
    info.productId = productId;
    info.place = place_;
    info.version = 0x0100;
    info.serialNumber = serialNumber_;
    info.descriptor = MakeVendorDescriptor(kModelReportLength, kModelReportLength);
    const std::string path = bus_.Plug(info, shared_from_this(), OpenableAs(productId));
    std::lock_guard<std::mutex> guard(mutex_);
    path_ = path;
}

bool CBusDeviceAdapter::OpenableAs(uint16_t productId) const {
    // With NormalModeOnly, 0x4021 and 0x4026 can be opened but 0x4022 cannot; Denied refuses all
    // of them.
    return hostAccess_ == ModelHostAccess::Granted ||
           (hostAccess_ == ModelHostAccess::NormalModeOnly && productId != kModelProductUpdate);
}

void CBusDeviceAdapter::UnplugFromBus() {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Swapping under the lock gives the path to one caller only, so Stop, Unplug and the
        // delivery thread never unplug the same path twice.
        path.swap(path_);
    }
    if (!path.empty()) {
        bus_.Unplug(path);
    }
}

}  // namespace krm
