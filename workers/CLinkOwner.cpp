#include "workers/CLinkOwner.h"

#include <algorithm>

#include "device/CommandStatus.h"
#include "firmware/Versions.h"
#include "platform/CUpdateLock.h"
#include "workers/DevicePlace.h"

namespace krm {
namespace {

constexpr int kReadVersionCommand = 11;
constexpr size_t kVersionTextAt = 4;
constexpr size_t kVersionTextEnd = 20;  // the terminator the command writes

}  // namespace

bool CLinkOwner::OnModeReported(DeviceMode mode) {
    busy_ = false;
    if (mode != kModeNormal && mode != kModeUpdate) {
        Close();
        return false;
    }
    // Decided before anything is opened, from the listing.
    place_ = DevicePlace::OfMode(HidBus::Active(), mode);
    if (LockedElsewhere()) {
        Close();
        return false;
    }
    if (!comm_.OpenLink(mode)) {
        return comm_.IsOpen();
    }
    comm_.linkReady.store(1);
    return true;
}

void CLinkOwner::Close() {
    comm_.linkReady.store(0);
    comm_.CloseLink();
}

bool CLinkOwner::OnLinkLost() {
    // A late notice must not close a link opened since.
    if (!comm_.LinkLost()) {
        return false;
    }
    Close();
    return true;
}

CLinkOwner::Versions CLinkOwner::ReadVersions() {
    Versions versions;
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        CUpdateLock exchange;
        if (!TakeForExchange(exchange)) {
            break;
        }
        versions[kind] = ReadVersion(comm_, kind);
    }
    return versions;
}

// No answer of ours may reach another program's update, nor one of its requests meet ours.
bool CLinkOwner::TakeForExchange(CUpdateLock& exchange) {
    busy_ = exchange.TakeForExchange(place_) == CUpdateLock::Result::kBusy;
    return !busy_;
}

CLinkOwner::Versions CLinkOwner::ReadVersionsOf(CDeviceCommApp& comm) {
    Versions versions;
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        versions[kind] = ReadVersion(comm, kind);
    }
    return versions;
}

std::optional<std::wstring> CLinkOwner::ReadVersion(CDeviceCommApp& comm, size_t kind) {
    return comm.WithBlock([&](CommandBlock& block) -> std::optional<std::wstring> {
        std::fill(block.bytes.begin() + kVersionTextAt, block.bytes.begin() + kVersionTextEnd + 1,
                  uint8_t{0});
        block.bytes[CommandBlock::kValue] = kVersionSelectors[kind];
        if (comm.Dispatch(kReadVersionCommand) != kStatusOk) {
            return std::nullopt;
        }
        return VersionDisplayText(std::span<const uint8_t>(block.bytes.data() + kVersionTextAt,
                                                           kVersionTextEnd - kVersionTextAt));
    });
}

// Another program's update keeps this one off the device, from before its link is opened.
bool CLinkOwner::LockedElsewhere() {
    busy_ = CUpdateLock::HeldElsewhere(place_);
    return busy_;
}

}  // namespace krm
