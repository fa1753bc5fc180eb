/*
 * Opens, serves and closes one device link at a time, each on a fresh CDeviceChannel. Opening,
 * commands and closing run on the callers' threads under `lock`; notifications come up from the
 * channel's receive thread through Notify, which takes only `sinkMutex`. CloseLink joins that
 * thread with `lock` held, so a sink that waits for `lock` would deadlock with it.
 */
#include "device/CDeviceCommApp.h"

#include <new>

#include "device/CommandStatus.h"
#include "device/CommandTable.h"
#include "device/DeviceIdentity.h"
#include "device/MessageHeader.h"

namespace krm {
namespace {

constexpr int kModeNormal = 1;
constexpr int kModeUpdate = 2;

// Product identifier of a mode, or 0 when the mode has no link.
uint16_t ProductFor(int mode) {
    switch (mode) {
        case kModeNormal:
            return kProductNormal;
        case kModeUpdate:
            return kProductUpdate;
        default:
            return 0;
    }
}

}  // namespace

CDeviceCommApp::CDeviceCommApp() = default;

// Closes the channel while all members still exist: `sink` and its mutex are declared after
// `channel` and so destroyed before it, and a receive thread still running could call Notify on
// them.
CDeviceCommApp::~CDeviceCommApp() {
    {
        std::lock_guard<CriticalSection> guard(lock);
        CloseChannel();
    }
    linkReady.store(0);
}

bool CDeviceCommApp::OpenLink(int mode) {
    std::lock_guard<CriticalSection> guard(lock);
    const uint16_t productId = ProductFor(mode);
    // A link whose device went away still occupies `channel`, so CloseLink must come before the
    // next OpenLink.
    if (channel != nullptr || productId == 0) {
        return false;
    }
    std::unique_ptr<CDeviceChannel> fresh(new (std::nothrow) CDeviceChannel());
    if (fresh == nullptr) {
        return false;
    }
    fresh->SetNotifyCallback([this](int kind, int value) { Notify(kind, value); });
    fresh->SetReportLengths(kReportLength, kReportLength);
    if (!OpenDevice(*fresh, productId) || !fresh->StartReceiveThread()) {
        fresh->Close();
        return false;
    }
    channel = std::move(fresh);
    lost.store(0);
    openMode.store(mode);
    isOpen.store(1);
    return true;
}

bool CDeviceCommApp::OpenDevice(CDeviceChannel& fresh, uint16_t productId) {
    if (fresh.Hid().Open(kVendorId, productId, kReportLength, kReportLength, 0) != nullptr) {
        return true;
    }
    // A device in normal mode may also show the second identifier.
    return productId == kProductNormal &&
           fresh.Hid().Open(kVendorId, kProductNormalAlternate, kReportLength, kReportLength, 0) !=
               nullptr;
}

int CDeviceCommApp::CloseLink() {
    std::lock_guard<CriticalSection> guard(lock);
    if (isOpen.load() == 1) {
        CloseChannel();
    }
    return kStatusOk;
}

void CDeviceCommApp::CloseChannel() {
    if (channel != nullptr) {
        channel->Close();
        channel.reset();
    }
    isOpen.store(0);
    openMode.store(0);
}

int CDeviceCommApp::Dispatch(int code) {
    // Entered a second time when the caller is inside WithBlock, so `lock` must let the same
    // thread in twice.
    std::lock_guard<CriticalSection> guard(lock);
    if (channel == nullptr) {
        return kStatusNoLink;
    }
    std::lock_guard<CriticalSection> channelGuard(channel->Lock());
    const int result = CommandTable::Run(code, channel.get(), &block);
    // Copied before either lock is released, so the pair belongs to this command's channel. After
    // a command that got no answer it is still the pair of the last answer on this link, or 0 and
    // 0 on a fresh one.
    lastStatus.store(channel->LastStatus());
    lastStatusDetail.store(channel->LastStatusDetail());
    return result;
}

void CDeviceCommApp::SetNotificationSink(NotificationSink replacement) {
    std::lock_guard<std::mutex> guard(sinkMutex);
    sink = std::move(replacement);
}

void CDeviceCommApp::Notify(int kind, int value) {
    // Only the current channel's receive thread notifies: CloseLink joins it before a new one.
    if (kind == kLinkLostNotification) {
        lost.store(1);
    }
    // Called under the mutex, so SetNotificationSink waits for a running call to end.
    std::lock_guard<std::mutex> guard(sinkMutex);
    if (sink) {
        sink(kind, value);
    }
}

}  // namespace krm
