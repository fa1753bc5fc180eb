/*
 * Lists the KRM-2468 interfaces on the active HID bus, as one JSON document or as a text line per
 * device. RunList checks the arguments, opens the bus session and only then lets FindDevices scan,
 * so a wrong call ends before the bus is scanned. Both outputs are written from the same
 * ListedDevice records. An empty bus is a valid result and ends with kExitOk, as does a device
 * this user may not open.
 */
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/AccessFix.h"
#include "cli/BusSession.h"
#include "cli/Subcommands.h"
#include "cli/ToolTexts.h"
#include "device/DeviceIdentity.h"
#include "platform/ReportDescriptorParser.h"
#include "workers/DeviceMode.h"

namespace krm {
namespace {

struct ListedDevice {
    std::string path;
    uint16_t product = 0;
    DeviceMode mode = kModeNoDevice;
    bool accessible = false;
};

// kModeNoDevice doubles as "not one of our products", and IsKrm2468 uses it as its product filter.
// Both normal products give the same mode, so only the product number tells them apart.
DeviceMode ModeOfProduct(uint16_t product) {
    if (product == kProductNormal || product == kProductNormalAlternate) {
        return kModeNormal;
    }
    return product == kProductUpdate ? kModeUpdate : kModeNoDevice;
}

// A KRM-2468 interface: our vendor, one of the three products, 64-byte reports both ways.
bool IsKrm2468(const HidInterfaceInfo& info) {
    // Filled by Parse and read only when that succeeds, because && stops at the first failure. The
    // lengths count the report identifier byte, so a 64-byte report has to show as 65.
    ReportCaps caps;
    return info.vendorId == kVendorId && ModeOfProduct(info.productId) != kModeNoDevice &&
           ReportDescriptorParser::Parse(info.descriptor, &caps) &&
           caps.inputLength == kReportLength + 1 && caps.outputLength == kReportLength + 1;
}

std::vector<ListedDevice> FindDevices() {
    HidBus& bus = HidBus::Active();
    std::vector<ListedDevice> devices;
    for (const HidInterfaceInfo& info : bus.Enumerate()) {
        if (!IsKrm2468(info)) {
            continue;
        }
        // Opening tells whether this user may use it; only KRM-2468 interfaces are opened.
        const bool accessible = bus.Open(info.path) != nullptr;
        devices.push_back({info.path, info.productId, ModeOfProduct(info.productId), accessible});
    }
    return devices;
}

// Whatever is not update mode reads as "normal". That holds because FindDevices lets no
// kModeNoDevice entry through.
const char* ModeName(DeviceMode mode) {
    return mode == kModeUpdate ? "update" : "normal";
}

}  // namespace

int RunList(ToolContext& context) {
    if (const int usage = RejectLeftovers(context); usage != kExitOk) {
        return usage;
    }
    BusSession session;
    if (const int usage = session.OpenFor(context); usage != kExitOk) {
        return usage;
    }
    const std::vector<ListedDevice> devices = FindDevices();
    if (context.options.json) {
        nlohmann::ordered_json json;
        // Set before the loop, so an empty bus still yields a "devices" key with an empty array.
        json["devices"] = nlohmann::ordered_json::array();
        for (const ListedDevice& device : devices) {
            // The product is a plain JSON number here: 0x1234 appears as 4660, where the text
            // output shows hex.
            json["devices"].push_back({{"path", device.path},
                                       {"product", device.product},
                                       {"mode", device.mode},
                                       {"accessible", device.accessible}});
        }
        context.out << json.dump() << "\n";
        return kExitOk;
    }
    if (devices.empty()) {
        context.out << kNoDeviceFound << "\n";
    }
    for (const ListedDevice& device : devices) {
        // "0x" and four hex digits need seven bytes with the terminator, and a 16-bit product
        // never has more digits.
        char product[8];
        std::snprintf(product, sizeof product, "0x%04X", device.product);
        context.out << device.path << "  product " << product << "  " << ModeName(device.mode)
                    << " mode (" << device.mode << ")"
                    << (device.accessible ? "" : "  not accessible to this user") << "\n";
    }
    const bool anyDenied =
        std::any_of(devices.begin(), devices.end(),
                    [](const ListedDevice& device) { return !device.accessible; });
    // Printed once after the list, however many devices were denied. The JSON branch has returned
    // by now, so its output stays a single document.
    if (anyDenied) {
        context.out << "\n";
        AccessFix().Print(context.out);
    }
    return kExitOk;
}

}  // namespace krm
