#include "device/CHidDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "platform/ReportDescriptorParser.h"

namespace krm {
namespace {

// hidraw never moves more than this in one report, so no honest descriptor declares more.
constexpr int kLargestReport = 16384 + 1;

// A bus without raw descriptors (Windows) hands over the lengths its system's parser found; the
// matching rule is the same for both.
bool ReadCaps(const HidInterfaceInfo& info, ReportCaps* caps) {
    if (info.descriptor.empty() && info.systemCaps) {
        *caps = *info.systemCaps;
        return true;
    }
    return ReportDescriptorParser::Parse(info.descriptor, caps);
}

bool IsWildcard(int vendorId, int productId) {
    return vendorId == 0 && productId == 0;
}

// A requested length n means n data bytes behind the identifier byte; 0 means no such report.
int ExpectedByteLength(int requested) {
    return requested == 0 ? 0 : requested + 1;
}

bool Matches(const HidInterfaceInfo& info, const ReportCaps& caps, int vendorId, int productId,
             int inputLength, int outputLength) {
    if (IsWildcard(vendorId, productId)) {
        return true;
    }
    return info.vendorId == vendorId && info.productId == productId &&
           caps.inputLength == ExpectedByteLength(inputLength) &&
           caps.outputLength == ExpectedByteLength(outputLength);
}

bool ListedMayMatch(const HidInterfaceInfo& listed, int vendorId, int productId, int inputLength,
                    int outputLength) {
    if (IsWildcard(vendorId, productId)) {
        return true;
    }
    if (listed.vendorId != vendorId || listed.productId != productId) {
        return false;
    }
    ReportCaps caps;
    return ReadCaps(listed, &caps) &&
           Matches(listed, caps, vendorId, productId, inputLength, outputLength);
}

}  // namespace

CHidDevice::CHidDevice(HidBus* given) : bus(given) {}

CHidDevice::~CHidDevice() = default;

HidBus& CHidDevice::Bus() const {
    return bus != nullptr ? *bus : HidBus::Active();
}

HidDeviceRecord* CHidDevice::Open(int vendor, int product, int inLength, int outLength,
                                  int wanted) {
    if (device) {
        Close();
    }
    vendorId = vendor;
    productId = product;
    inputLength = inLength;
    outputLength = outLength;
    index = wanted;
    if (inLength > kMaxReportLength || outLength > kMaxReportLength) {
        return nullptr;
    }
    device = OpenByIndex(vendor, product, inLength, outLength, wanted);
    if (!device) {
        Close();
        return nullptr;
    }
    isOpen.store(1);
    return device.get();
}

void CHidDevice::Close() {
    isOpen.store(0);
    device.reset();
}

int CHidDevice::ReadReport(std::span<uint8_t> buffer, int timeoutMs) {
    if (timeoutMs != Clock::kInfinite) {
        return 0;
    }
    const std::span<const uint8_t> report = ReceiveReport();
    if (report.empty()) {
        return 0;
    }
    const size_t count = std::min(report.size(), buffer.size());
    std::memcpy(buffer.data(), report.data(), count);
    return 1;
}

std::span<const uint8_t> CHidDevice::ReceiveReport() {
    if (!device || device->inputReport.empty()) {
        return {};
    }
    std::vector<uint8_t>& report = device->inputReport;
    const int got = device->connection->ReadReport(report.data(), report.size());
    if (got < 0) {
        return {};
    }
    // A short report must not hand on what the previous one left in the buffer.
    std::fill(report.begin() + got, report.end(), uint8_t{0});
    if (isOpen.load() != 1) {
        return {};
    }
    return std::span<const uint8_t>(report).subspan(1);
}

int CHidDevice::WriteReport(std::span<const uint8_t> payload, int timeoutMs) {
    const std::span<uint8_t> staged = StagedOutput();
    if (staged.empty()) {
        return 0;
    }
    const size_t count = std::min(staged.size(), payload.size());
    std::memcpy(staged.data(), payload.data(), count);
    std::fill(staged.begin() + static_cast<std::ptrdiff_t>(count), staged.end(), uint8_t{0});
    return WriteStaged(timeoutMs);
}

std::span<uint8_t> CHidDevice::StagedOutput() {
    if (isOpen.load() != 1 || !device || device->outputReport.empty()) {
        return {};
    }
    return std::span<uint8_t>(device->outputReport).subspan(1);
}

int CHidDevice::WriteStaged(int timeoutMs) {
    if (isOpen.load() != 1 || !device || device->outputReport.empty()) {
        return 0;
    }
    std::vector<uint8_t>& report = device->outputReport;
    report[0] = device->capabilities.firstOutputReportId;
    return device->connection->WriteReport(report.data(), report.size(), timeoutMs) ? 1 : 0;
}

void CHidDevice::AbortRead() {
    isOpen.store(0);
    if (device) {
        device->connection->AbortRead();
    }
}

int CHidDevice::FindMatch(int vendor, int product, int inLength, int outLength, int wanted) {
    int found = -1;
    OpenMatch(vendor, product, inLength, outLength, wanted, &found);
    return found;
}

std::unique_ptr<HidDeviceRecord> CHidDevice::OpenByIndex(int vendor, int product, int inLength,
                                                         int outLength, int wanted) {
    // The interface the match opened and tested is the one kept: a second enumeration could
    // have lost or renumbered interfaces listed before it in the meantime.
    return OpenMatch(vendor, product, inLength, outLength, wanted, nullptr);
}

std::unique_ptr<HidDeviceRecord> CHidDevice::OpenMatch(int vendor, int product, int inLength,
                                                       int outLength, int wanted, int* found) {
    const std::vector<HidInterfaceInfo> listed = Bus().Enumerate();
    int matches = 0;
    for (size_t k = 0; k < listed.size(); ++k) {
        // Decide from what the bus already told before opening anything: the watcher probes
        // five times a second and must not open other people's devices.
        if (!ListedMayMatch(listed[k], vendor, product, inLength, outLength)) {
            continue;
        }
        // Tested on what the opened interface itself reports, so a path that changed hands
        // since the enumeration never lets firmware commands reach another device.
        auto record = OpenAndTest(listed[k], vendor, product, inLength, outLength);
        if (!record) {
            continue;
        }
        if (matches == wanted) {
            if (found != nullptr) {
                *found = static_cast<int>(k);
            }
            return record;
        }
        ++matches;
    }
    return nullptr;
}

std::unique_ptr<HidDeviceRecord> CHidDevice::OpenAndTest(const HidInterfaceInfo& listed, int vendor,
                                                         int product, int inLength, int outLength) {
    auto record = std::make_unique<HidDeviceRecord>();
    record->connection = Bus().Open(listed.path);
    if (!record->connection || !record->connection->GetInfo(&record->attributes)) {
        return nullptr;
    }
    // Only the bus's listing knows where the interface sits.
    record->attributes.place = listed.place;
    ReportCaps& caps = record->capabilities;
    if (!ReadCaps(record->attributes, &caps) || caps.inputLength > kLargestReport ||
        caps.outputLength > kLargestReport) {
        return nullptr;
    }
    if (!Matches(record->attributes, caps, vendor, product, inLength, outLength)) {
        return nullptr;
    }
    record->inputReport.assign(static_cast<size_t>(caps.inputLength), 0);
    record->outputReport.assign(static_cast<size_t>(caps.outputLength), 0);
    return record;
}

}  // namespace krm
