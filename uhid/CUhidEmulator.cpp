#include "uhid/CUhidEmulator.h"

#include <linux/uhid.h>
#include <pthread.h>
#include <sched.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <span>
#include <type_traits>
#include <variant>

#include "device/DeviceIdentity.h"
#include "platform/Clock.h"
#include "platform/ThreadName.h"
#include "platform/VendorDescriptor.h"

namespace krm {
namespace {

constexpr char kDeviceName[] = "KRM-2468 (emulated)";

std::string Identifiers(uint16_t productId) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04x:%04x", kVendorId, productId);
    return text.data();
}

// Both threads run before any ordinary process when privileges allow: the reader as soon as
// the kernel queues an event, and the model thread because the reader waits for it on our queue's
// lock and on uhid's own device lock. Otherwise a writer on the same CPU could fill uhid's queue
// of 32 events while the thread holding a lock waits for its turn.
void PreferDeviceThread(std::thread& thread) {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param);
}

}  // namespace

CUhidEmulator::CUhidEmulator(ModelSettings settings, Reporter reporter)
    : model_(std::move(settings)),
      descriptor_(MakeVendorDescriptor(kReportLength, kReportLength)),
      reporter_(std::move(reporter)) {}

CUhidEmulator::~CUhidEmulator() {
    Stop();
}

int CUhidEmulator::OpenNode(const std::string& node) {
    return device_.OpenNode(node);
}

bool CUhidEmulator::Start() {
    if (model_.IsOnBus() && !Plug(model_.ProductId())) {
        return false;
    }
    reader_ = std::thread([this] {
        NameCurrentThread("krm-uhid-read");
        ReadLoop();
    });
    runner_ = std::thread([this] {
        NameCurrentThread("krm-emulated");
        ModelLoop();
    });
    PreferDeviceThread(reader_);
    PreferDeviceThread(runner_);
    return true;
}

void CUhidEmulator::Stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    device_.AbortRead();
    if (reader_.joinable()) {
        reader_.join();
    }
    if (runner_.joinable()) {
        runner_.join();
    }
    if (device_.IsCreated()) {
        device_.Destroy();
        Report("unplugged");
    }
}

void CUhidEmulator::ReadLoop() {
    UhidEvent event;
    while (device_.ReadEvent(&event)) {
        switch (event.type) {
            case UhidEvent::Type::Output:
                if (event.reportType == UHID_OUTPUT_REPORT) {
                    {
                        std::lock_guard guard(lock_);
                        pending_.push_back(std::move(event.data));
                    }
                    wake_.notify_one();
                }
                break;
            // The device has no feature reports; an error answer spares hid-core its wait.
            case UhidEvent::Type::GetReport:
                device_.ReplyGetReport(event.requestId, EIO);
                break;
            case UhidEvent::Type::SetReport:
                device_.ReplySetReport(event.requestId, EIO);
                break;
            default:
                break;
        }
    }
}

void CUhidEmulator::ModelLoop() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
        while (!pending_.empty()) {
            std::vector<uint8_t> report = std::move(pending_.front());
            pending_.pop_front();
            guard.unlock();
            // hid-core passes the report-identifier byte first; like usbhid, a 0 is not sent
            // to a device without numbered reports.
            std::span<const uint8_t> payload(report);
            if (!payload.empty() && payload.front() == 0) {
                payload = payload.subspan(1);
            }
            model_.ReceiveOutputReport(Clock::TickCount(), payload);
            guard.lock();
        }
        guard.unlock();
        Deliver(Clock::TickCount());
        const uint32_t now = Clock::TickCount();
        const std::optional<uint32_t> due = model_.NextOutputInMs(now);
        guard.lock();
        if (stopping_ || !pending_.empty()) {
            continue;
        }
        if (due) {
            wake_.wait_until(guard, Clock::RealTimeOfTick(now + *due));
        } else {
            wake_.wait(guard);
        }
    }
}

void CUhidEmulator::Deliver(uint32_t nowTick) {
    while (std::optional<ModelOutput> output = model_.TakeOutput(nowTick)) {
        if (const auto* report = std::get_if<ModelInputReport>(&*output)) {
            device_.SendInput(*report);  // fails only while off the bus, as a USB transfer would
            continue;
        }
        const auto& action = std::get<PendingBusAction>(*output);
        if (action.type == PendingBusAction::Type::Unplug) {
            device_.Destroy();
            Report("left the bus");
        } else {
            Plug(action.productId);
        }
    }
}

bool CUhidEmulator::Plug(uint16_t productId) {
    if (!device_.Create({kDeviceName, kVendorId, productId, 0}, descriptor_)) {
        Report("cannot create the uhid device " + Identifiers(productId));
        return false;
    }
    Report("on the bus as " + Identifiers(productId) +
           (productId == kProductUpdate ? " (update mode)" : " (normal mode)"));
    return true;
}

void CUhidEmulator::Report(const std::string& text) const {
    if (reporter_) {
        reporter_(text);
    }
}

}  // namespace krm
