#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/CTraceRecorder.h"
#include "platform/EmulatedHidBus.h"
#include "platform/TracingHidBus.h"

namespace krm {
namespace {

// The ring keeps the newest lines in order and counts what fell out; two threads adding at once
// (the receive thread and the sender's) lose nothing and tear no line.
TEST(TraceRecorderTest, KeepsTheNewestLinesFromTwoThreads) {
    constexpr size_t kCapacity = 100;
    constexpr int kPerThread = 1000;
    CTraceRecorder recorder(kCapacity);
    auto add = [&recorder](char direction) {
        for (int i = 0; i < kPerThread; ++i) {
            recorder.Record(std::string(1, direction) + " " + std::to_string(i));
        }
    };
    std::thread sender(add, '>');
    std::thread receiver(add, '<');
    sender.join();
    receiver.join();

    const std::vector<CTraceRecorder::Entry> lines = recorder.Lines();
    ASSERT_EQ(lines.size(), kCapacity);
    EXPECT_EQ(recorder.Dropped(), 2 * kPerThread - kCapacity);
    std::array<int, 2> last = {-1, -1};
    for (const CTraceRecorder::Entry& entry : lines) {
        const size_t side = entry.line[0] == '>' ? 0 : 1;
        const int number = std::stoi(entry.line.substr(2));
        EXPECT_GT(number, last[side]) << entry.line;
        last[side] = number;
    }
    EXPECT_TRUE(last[0] == kPerThread - 1 || last[1] == kPerThread - 1);
}

class NullEndpoint : public EmulatedHidEndpoint {
  public:
    bool OnOutputReport(std::span<const uint8_t> /*report*/, int /*timeoutMs*/) override {
        return true;
    }
};

// A device's restart shows in the trace: its open in each identity once, and its leaving when
// a read ends without the host stopping it.
TEST(TraceRecorderTest, TraceShowsOpensAndTheDeviceLeaving) {
    EmulatedHidBus bus;
    std::vector<std::string> lines;
    TracingHidBus tracing(bus, [&lines](const std::string& line) { lines.push_back(line); });
    auto endpoint = std::make_shared<NullEndpoint>();
    HidInterfaceInfo info;
    info.vendorId = 0x1234;
    info.productId = 0x4021;
    const std::string normal = bus.Plug(info, endpoint);
    auto first = tracing.Open(normal);
    auto again = tracing.Open(normal);  // the watcher's next probe: no new line
    ASSERT_TRUE(first && again);
    bus.Unplug(normal);
    std::array<uint8_t, 65> report{};
    EXPECT_LT(first->ReadReport(report.data(), report.size()), 0);
    again->AbortRead();
    EXPECT_LT(again->ReadReport(report.data(), report.size()), 0);  // the host's own stop

    info.productId = 0x4022;
    const std::string update = bus.Plug(info, endpoint);
    auto third = tracing.Open(update);
    ASSERT_TRUE(third);
    EXPECT_EQ(lines, (std::vector<std::string>{"+ 4021", "-", "+ 4022"}));
}

}  // namespace
}  // namespace krm
