// krm-hidraw-check: what the hidraw backend and CHidDevice's matching rule make of the devices
// the kernel shows. Exit 0 when every expectation holds, 1 otherwise, with the reason.
//   --vendor=krm|other|0xNNNN --product=0xNNNN   the device to wait for in the enumeration
//   --expect=match|no-match                      whether CHidDevice finds a KRM-2468 with it
//   --echo                                       a written report comes back (needs a --echo probe)
//   --unplug-pid=PID                             SIGTERM to PID ends a blocked read promptly
//   --wait-ms=N                                  how long the device may take to appear

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/CHidDevice.h"
#include "device/DeviceIdentity.h"
#include "platform/Clock.h"
#include "platform/ReportDescriptorParser.h"
#include "platform/hid/linux/HidrawBus.h"
#include "tests/support/BlockedInPoll.h"
#include "tests/vm/VmToolArgs.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Waits until the wanted vendor and product pair shows up in the bus enumeration, then opens a
// CHidDevice on the same bus and judges the outcome, with optional echo and unplug steps. main
// folds the arguments into one options struct, which Run hands on to the steps. A failing step
// returns false through Fail, which prints the reason, and that result becomes the exit code.
// Blocking reads go through BoundedRead, whose watchdog thread aborts a read that overruns its
// limit. The unplug step comes last, since it takes the device away.
struct CheckOptions {
    uint16_t vendorId = krm::kVendorId;
    uint16_t productId = krm::kProductNormal;
    bool expectMatch = true;
    bool echo = false;
    long unplugPid = 0;
    long waitMs = 10000;
};

// Bounds every blocking read: the check fails instead of hanging the VM.
constexpr auto kReadLimit = std::chrono::seconds(10);
// A read must end when the device goes, not hang: the same generous bound as every read, for a VM
// without hardware acceleration. How fast it ends is printed, not judged.
constexpr auto kUnplugLimit = kReadLimit;

bool ApplyOption(std::string_view key, std::string_view value, CheckOptions* options) {
    long number = 0;
    if (key == "--vendor") {
        return krm::vm::ParseVendor(value, &options->vendorId);
    }
    // Any other value falls through to the final return false, so a typo such as --expect=yes is
    // refused rather than read as no-match.
    if (key == "--expect" && (value == "match" || value == "no-match")) {
        options->expectMatch = value == "match";
        return true;
    }
    if (key == "--echo") {
        options->echo = value.empty();
        return value.empty();
    }
    if (key == "--product" && krm::vm::ParseNumber(value, 0xFFFF, &number)) {
        options->productId = static_cast<uint16_t>(number);
        return true;
    }
    // 0 must stay out because it means no unplug step, and kill() with 0 would signal this tool's
    // own process group; 1 is the init process.
    if (key == "--unplug-pid" && krm::vm::ParseNumber(value, 1 << 22, &number) && number > 1) {
        options->unplugPid = number;
        return true;
    }
    if (key == "--wait-ms" && krm::vm::ParseNumber(value, 600000, &number)) {
        options->waitMs = number;
        return true;
    }
    return false;
}

bool Fail(const std::string& reason) {
    std::printf("FAIL: %s\n", reason.c_str());
    return false;
}

std::string Hex4(unsigned value) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04x", value);
    return text.data();
}

// Lists every node as the backend sees it and says whether the wanted device is among them.
bool ListAndFind(krm::HidrawBus& bus, const CheckOptions& options, bool print) {
    bool found = false;
    for (const krm::HidInterfaceInfo& info : bus.Enumerate()) {
        krm::ReportCaps caps;
        std::string error;
        // An unparsable descriptor changes only the printed line; the device is still found by its
        // two identifiers.
        const bool parsed = krm::ReportDescriptorParser::Parse(info.descriptor, &caps, &error);
        if (print) {
            const std::string lengths = parsed ? "input " + std::to_string(caps.inputLength) +
                                                     ", output " + std::to_string(caps.outputLength)
                                               : "unparsable: " + error;
            std::printf("listed %s %s:%s descriptor %zu bytes, %s\n", info.path.c_str(),
                        Hex4(info.vendorId).c_str(), Hex4(info.productId).c_str(),
                        info.descriptor.size(), lengths.c_str());
        }
        // No early return on a hit, so that a printing call lists the nodes after it too.
        found = found || (info.vendorId == options.vendorId && info.productId == options.productId);
    }
    return found;
}

bool WaitListed(krm::HidrawBus& bus, const CheckOptions& options) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(options.waitMs);
    // The poll is silent and looks before it checks the time, so --wait-ms=0 still gets one look.
    // The list is printed once, by the extra call on either way out.
    while (!ListAndFind(bus, options, false)) {
        if (SteadyClock::now() >= deadline) {
            ListAndFind(bus, options, true);
            return Fail("no hidraw node for " + Hex4(options.vendorId) + ":" +
                        Hex4(options.productId) + " within " + std::to_string(options.waitMs) +
                        " ms");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ListAndFind(bus, options, true);
    return true;
}

// A read that the watchdog ends after `limit`; `watchdogFired` tells the two outcomes apart.
int BoundedRead(krm::CHidDevice& device, std::span<uint8_t> buffer, SteadyClock::duration limit,
                bool* watchdogFired) {
    std::atomic<bool> done{false};
    std::atomic<bool> fired{false};
    // The watchdog uses this function's locals by reference, so it must be joined before they go
    // out of scope.
    std::thread watchdog([&] {
        const auto deadline = SteadyClock::now() + limit;
        while (!done.load() && SteadyClock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!done.load()) {
            fired.store(true);
            device.AbortRead();
        }
    });
    const int got = device.ReadReport(buffer, krm::Clock::kInfinite);
    // Set before the join: otherwise the watchdog would sleep out its limit and then abort a read
    // that has already returned.
    done.store(true);
    watchdog.join();
    *watchdogFired = fired.load();
    return got;
}

bool CheckEcho(krm::CHidDevice& device) {
    std::array<uint8_t, krm::kReportLength> sent{};
    for (size_t i = 0; i < sent.size(); ++i) {
        // 37 is odd, so the values repeat only after 256 positions; the pattern starts A5, 80, EF.
        // An echo that is shifted by a byte or left blank therefore shows up as a difference.
        sent[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
    }
    if (device.WriteReport(sent, 500) != 1) {
        return Fail("WriteReport refused");
    }
    std::array<uint8_t, krm::kReportLength> received{};
    bool fired = false;
    if (BoundedRead(device, received, kReadLimit, &fired) != 1) {
        return Fail(fired ? "no echo within the read limit" : "ReadReport failed");
    }
    if (received != sent) {
        size_t first = 0;
        // Needs no bound: the arrays are known to differ, so the loop stops inside them.
        while (received[first] == sent[first]) {
            ++first;
        }
        return Fail("echo differs from byte " + std::to_string(first));
    }
    std::printf("echo: %zu bytes written and read back\n", sent.size());
    return true;
}

bool CheckUnplug(krm::CHidDevice& device, krm::HidrawBus& bus, const CheckOptions& options) {
    std::array<uint8_t, krm::kReportLength> buffer{};
    bool fired = false;
    int got = -1;
    std::atomic<pid_t> readerId{0};
    std::thread reader([&] {
        // The kernel's identifier for this thread, published so that the main thread can ask
        // whether it is blocked; 0 means it has not started yet.
        readerId.store(gettid());
        got = BoundedRead(device, buffer, kReadLimit, &fired);
    });
    // The unplug must meet a read that has blocked, not one still on its way.
    const auto blockBy = SteadyClock::now() + kReadLimit;
    while (readerId.load() == 0 || !krm::test::BlockedInPoll(readerId.load())) {
        if (SteadyClock::now() >= blockBy) {
            // The join comes before the return because destroying a joinable thread terminates the
            // program; the watchdog bounds the wait.
            reader.join();
            return Fail("the read never blocked");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto unplugged = SteadyClock::now();
    if (kill(static_cast<pid_t>(options.unplugPid), SIGTERM) != 0) {
        reader.join();
        return Fail("cannot signal the device's process");
    }
    reader.join();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - unplugged);
    // got and fired are plain variables written by the reader thread; the join above makes them
    // readable here. The result must be 0: 1 would be a report, as in CheckEcho, and fired means
    // the watchdog ended the read, not the unplug.
    if (got != 0 || fired || took > kUnplugLimit) {
        return Fail("blocked read did not end at the unplug (result " + std::to_string(got) + ", " +
                    std::to_string(took.count()) + " ms)");
    }
    std::printf("unplug: blocked read ended after %lld ms\n", static_cast<long long>(took.count()));
    if (device.WriteReport(buffer, 500) != 0) {
        return Fail("WriteReport to an unplugged device succeeded");
    }
    // The node may linger in the enumeration after the read has ended, so its removal is polled
    // for separately.
    const auto deadline = SteadyClock::now() + kUnplugLimit;
    while (ListAndFind(bus, options, false)) {
        if (SteadyClock::now() >= deadline) {
            return Fail("the node is still listed after the unplug");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Run(const CheckOptions& options) {
    krm::HidrawBus bus;
    if (!WaitListed(bus, options)) {
        return false;
    }
    krm::CHidDevice device(&bus);
    // Asks for the KRM vendor, not options.vendorId. With --vendor=other the wait above is for the
    // foreign device, and --expect=no-match then checks that this call does not take it for a
    // KRM-2468.
    const krm::HidDeviceRecord* record =
        device.Open(krm::kVendorId, options.productId, krm::kReportLength, krm::kReportLength, 0);
    if (!options.expectMatch) {
        if (record != nullptr) {
            return Fail("matched " + record->attributes.path + " though it is no KRM-2468");
        }
        std::printf("no match, as expected\n");
        return true;
    }
    if (record == nullptr) {
        return Fail("CHidDevice found no KRM-2468 with product " + Hex4(options.productId));
    }
    std::printf("matched %s: input %d, output %d, report id %u\n", record->attributes.path.c_str(),
                record->capabilities.inputLength, record->capabilities.outputLength,
                record->capabilities.firstOutputReportId);
    // Echo runs first because the unplug leaves no device to answer; && skips the unplug when the
    // echo failed, and Close still runs.
    const bool passed = (!options.echo || CheckEcho(device)) &&
                        (options.unplugPid == 0 || CheckUnplug(device, bus, options));
    device.Close();
    return passed;
}

}  // namespace

int main(int argc, char** argv) {
    CheckOptions options;
    for (int i = 1; i < argc; ++i) {
        const krm::vm::ToolArg arg = krm::vm::SplitArg(argv[i]);
        if (!ApplyOption(arg.key, arg.value, &options)) {
            std::fprintf(stderr, "krm-hidraw-check: bad argument '%s'\n", argv[i]);
            // 2 marks a usage error, apart from the 1 of a failed check.
            return 2;
        }
    }
    const bool passed = Run(options);
    std::fflush(stdout);
    return passed ? 0 : 1;
}
