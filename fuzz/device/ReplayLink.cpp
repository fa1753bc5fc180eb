/*
 * Joins a channel to a replay device over one bus that lives as long as the process. Open must run
 * before Channel() is used, since it creates the channel, plugs the device in and starts the
 * receive thread.
 */
#include "fuzz/device/ReplayLink.h"

#include "device/DeviceIdentity.h"
#include "platform/HidBus.h"
#include "platform/HidInterfaceInfo.h"
#include "platform/VendorDescriptor.h"

namespace krm::fuzz {
namespace {

// One bus for the whole run; every link plugs a new device into it.
EmulatedHidBus& Bus() {
    static EmulatedHidBus bus;
    return bus;
}

}  // namespace

ReplayLink::ReplayLink() : device_(std::make_shared<ReplayDevice>(Bus())) {
    HidBus::Install(&Bus());
}

ReplayLink::~ReplayLink() {
    // The channel is null if Open never ran; otherwise it closes before its device leaves the bus.
    if (channel_) {
        channel_->Close();
    }
    Bus().Unplug(device_->Path());
}

bool ReplayLink::Open() {
    HidInterfaceInfo info;
    info.vendorId = kVendorId;
    info.productId = kProductNormal;
    info.descriptor = MakeVendorDescriptor(kReportLength, kReportLength);
    device_->SetPath(Bus().Plug(info, device_));
    channel_ = std::make_unique<CDeviceChannel>();
    channel_->SetReportLengths(kReportLength, kReportLength);
    return channel_->Hid().Open(kVendorId, kProductNormal, kReportLength, kReportLength, 0) !=
               nullptr &&
           channel_->StartReceiveThread();
}

}  // namespace krm::fuzz
