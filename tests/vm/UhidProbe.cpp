// krm-uhid-probe: plays a plain HID device through /dev/uhid until SIGTERM, so that the VM tests
// can check what the hidraw backend and the matching rule make of it on a real kernel.
//   --vendor=krm|other|0xNNNN  --product=0xNNNN  --input-bytes=N  --output-bytes=N  --echo
// --echo answers every output report with an input report holding the same bytes.

#include <linux/uhid.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "device/DeviceIdentity.h"
#include "platform/VendorDescriptor.h"
#include "tests/vm/VmToolArgs.h"
#include "uhid/CUhidDevice.h"

namespace {

struct ProbeOptions {
    uint16_t vendorId = krm::kVendorId;
    uint16_t productId = krm::kProductNormal;
    int inputBytes = krm::kReportLength;
    int outputBytes = krm::kReportLength;
    bool echo = false;
};

krm::CUhidDevice* g_device = nullptr;

void OnSignal(int) {
    if (g_device != nullptr) {
        g_device->AbortRead();
    }
}

bool ApplyOption(std::string_view key, std::string_view value, ProbeOptions* options) {
    long number = 0;
    if (key == "--vendor") {
        return krm::vm::ParseVendor(value, &options->vendorId);
    }
    if (key == "--echo") {
        options->echo = value.empty();
        return value.empty();
    }
    if (key == "--product" && krm::vm::ParseNumber(value, 0xFFFF, &number)) {
        options->productId = static_cast<uint16_t>(number);
        return true;
    }
    if (key == "--input-bytes" && krm::vm::ParseNumber(value, 1024, &number)) {
        options->inputBytes = static_cast<int>(number);
        return true;
    }
    if (key == "--output-bytes" && krm::vm::ParseNumber(value, 1024, &number)) {
        options->outputBytes = static_cast<int>(number);
        return true;
    }
    return false;
}

bool ParseOptions(int argc, char** argv, ProbeOptions* options) {
    for (int i = 1; i < argc; ++i) {
        const krm::vm::ToolArg arg = krm::vm::SplitArg(argv[i]);
        if (!ApplyOption(arg.key, arg.value, options)) {
            std::fprintf(stderr, "krm-uhid-probe: bad argument '%s'\n", argv[i]);
            return false;
        }
    }
    return true;
}

// hidraw hands an unnumbered output report on with a leading 0 identifier byte; a USB device
// never sees that byte on its interrupt endpoint, so it is dropped here as well.
std::vector<uint8_t> EchoOf(const krm::UhidEvent& event, const ProbeOptions& options) {
    std::vector<uint8_t> report = event.data;
    if (report.size() == static_cast<size_t>(options.outputBytes) + 1 && report[0] == 0) {
        report.erase(report.begin());
    }
    report.resize(static_cast<size_t>(options.inputBytes), 0);
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    ProbeOptions options;
    if (!ParseOptions(argc, argv, &options)) {
        return 2;
    }
    krm::CUhidDevice device;
    if (const int error = device.OpenNode(); error != 0) {
        std::fprintf(stderr, "krm-uhid-probe: /dev/uhid: %s\n", std::strerror(error));
        return 1;
    }
    g_device = &device;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const std::vector<uint8_t> descriptor =
        krm::MakeVendorDescriptor(options.inputBytes, options.outputBytes);
    if (!device.Create({"krm-uhid-probe", options.vendorId, options.productId, 0}, descriptor)) {
        std::fprintf(stderr, "krm-uhid-probe: UHID_CREATE2 failed: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("krm-uhid-probe: created %04x:%04x, %d/%d-byte reports\n", options.vendorId,
                options.productId, options.inputBytes, options.outputBytes);
    std::fflush(stdout);

    krm::UhidEvent event;
    while (device.ReadEvent(&event)) {
        if (event.type == krm::UhidEvent::Type::Output && options.echo &&
            event.reportType == UHID_OUTPUT_REPORT) {
            if (!device.SendInput(EchoOf(event, options))) {
                std::fprintf(stderr, "krm-uhid-probe: UHID_INPUT2 failed\n");
            }
        } else if (event.type == krm::UhidEvent::Type::GetReport) {
            device.ReplyGetReport(event.requestId, EIO);
        } else if (event.type == krm::UhidEvent::Type::SetReport) {
            device.ReplySetReport(event.requestId, EIO);
        }
    }
    device.Destroy();
    std::printf("krm-uhid-probe: destroyed\n");
    return 0;
}
