#include "emulator/bus/CReplayDevice.h"

#include "emulator/ModelProtocol.h"
#include "platform/Clock.h"
#include "platform/ThreadName.h"
#include "platform/VendorDescriptor.h"

namespace krm {
namespace {

// How long a leaving device lets the host read what it sent before it goes, in clock ms.
constexpr uint32_t kDrainLimitMs = 1000;

}  // namespace

CReplayDevice::CReplayDevice(EmulatedHidBus& bus, CReplayScript script, DivergenceSink divergence)
    : bus_(bus),
      place_(EmulatedHidBus::NewPlace()),
      divergenceSink_(std::move(divergence)),
      script_(std::move(script)) {}

CReplayDevice::~CReplayDevice() {
    Stop();
}

// What the device did before the host's first report is done before Start returns, so that the
// device is on the bus when the host first looks, as the emulated one is.
void CReplayDevice::Start() {
    std::vector<ReplayAction> opening;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        opening = script_.Opening();
        stopping_ = false;
    }
    for (const ReplayAction& action : opening) {
        Perform(action);
    }
    delivery_ = std::thread([this] {
        NameCurrentThread("krm-replay");
        DeliveryLoop();
    });
}

void CReplayDevice::Stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (delivery_.joinable() && delivery_.get_id() != std::this_thread::get_id()) {
        delivery_.join();
    }
    Leave();
}

std::string CReplayDevice::Divergence() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return divergence_;
}

// A replayed device takes every report at once: it never holds a write.
bool CReplayDevice::OnOutputReport(std::span<const uint8_t> report, int /*timeoutMs*/) {
    std::vector<ReplayAction> actions;
    std::string difference;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (script_.OnHostReport(report, &actions, &difference)) {
            pending_.insert(pending_.end(), actions.begin(), actions.end());
            wake_.notify_all();
            return true;
        }
        if (!divergence_.empty()) {
            return false;
        }
        divergence_ = difference;
    }
    if (divergenceSink_) {
        divergenceSink_(difference);
    }
    return false;
}

void CReplayDevice::DeliveryLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (pending_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const ReplayAction action = pending_.front();
        pending_.pop_front();
        // The bus calls back into host connections; our lock is not held meanwhile.
        lock.unlock();
        Perform(action);
        lock.lock();
    }
}

void CReplayDevice::Perform(const ReplayAction& action) {
    switch (action.type) {
        case ReplayAction::Type::kSend: {
            std::array<uint8_t, kTraceReportLength + 1> withIdentifier{};
            std::copy(action.report.begin(), action.report.end(), withIdentifier.begin() + 1);
            std::string path;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                path = path_;
            }
            bus_.SendInput(path, withIdentifier);
            break;
        }
        case ReplayAction::Type::kLeave:
            WaitForHostToRead();
            Leave();
            break;
        case ReplayAction::Type::kAppear:
            Appear(action);
            break;
    }
}

// An open in the device's present mode is only the host opening it again; in another mode, the
// device restarted in between, even when the recording did not see it leave.
void CReplayDevice::Appear(const ReplayAction& action) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!path_.empty() && productId_ == action.productId) {
            return;
        }
    }
    WaitForHostToRead();
    Leave();
    Clock::SleepMs(action.delayMs);
    HidInterfaceInfo info;
    info.vendorId = KRM_VENDOR_ID;
    info.productId = action.productId;
    info.place = place_;
    info.version = 0x0100;
    info.descriptor = MakeVendorDescriptor(kModelReportLength, kModelReportLength);
    const std::string path = bus_.Plug(info, shared_from_this());
    std::lock_guard<std::mutex> guard(mutex_);
    path_ = path;
    productId_ = action.productId;
}

void CReplayDevice::Leave() {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        path.swap(path_);
    }
    if (!path.empty()) {
        bus_.Unplug(path);
    }
}

// A device that leaves takes what the host has not read with it; the recorded host read it all.
void CReplayDevice::WaitForHostToRead() {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        path = path_;
    }
    const uint32_t start = Clock::TickCount();
    while (!path.empty() && bus_.QueuedInput(path) > 0 &&
           Clock::TickCount() - start < kDrainLimitMs) {
        Clock::SleepMs(1);
    }
}

}  // namespace krm
