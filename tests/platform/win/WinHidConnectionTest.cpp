/*
 * Exercises WinHidConnection over a named pipe whose other end the test drives. SetUp connects
 * both ends and hands the client handle to the connection; the tests then send or receive whole
 * messages as the device and compare them with what the connection reads or writes. Abort and
 * unplugging are checked for their lasting effect on later calls as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/win/WinHidConnection.h"

namespace krm {
namespace {

using ::testing::ElementsAre;

// Given to Adopt as the read length; the longest report the tests send fills it exactly.
constexpr size_t kInputLength = 8;

// A message-mode named pipe stands in for the device: it keeps report boundaries and takes
// overlapped reads and writes as a HID handle does. The connection adopts the client end; the
// test plays the device on the server end, synchronously.
class WinHidConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Together with the process id it gives each test its own pipe name, so neither the next
        // test nor a parallel run meets an existing pipe.
        static std::atomic<int> serial{0};
        const std::wstring name = L"\\\\.\\pipe\\krm-hid-test-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(serial++);
        // Allows a single instance and is not overlapped, so the device side's reads and writes
        // block until they are done.
        device_ = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096,
                                   4096, 0, nullptr);
        ASSERT_NE(device_, INVALID_HANDLE_VALUE);
        const HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(client, INVALID_HANDLE_VALUE);
        // A client end opens in byte mode whatever the server chose; without this switch, reads
        // could run across message boundaries.
        DWORD mode = PIPE_READMODE_MESSAGE;
        ASSERT_TRUE(SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
        connection_ = WinHidConnection::Adopt(client, kInputLength, "pipe");
        ASSERT_NE(connection_, nullptr);
    }

    // Runs before the fixture's members are destroyed, so the connection is torn down with its
    // device already gone.
    void TearDown() override { UnplugDevice(); }

    void DeviceSends(const std::vector<uint8_t>& report) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(device_, report.data(), static_cast<DWORD>(report.size()), &written,
                              nullptr));
        ASSERT_EQ(written, report.size());
    }

    std::vector<uint8_t> DeviceReceives() {
        std::vector<uint8_t> report(64, 0);
        DWORD received = 0;
        EXPECT_TRUE(ReadFile(device_, report.data(), static_cast<DWORD>(report.size()), &received,
                             nullptr));
        report.resize(received);
        return report;
    }

    void UnplugDevice() {
        // Tests may unplug early; the reset value keeps TearDown from closing the handle twice.
        if (device_ != INVALID_HANDLE_VALUE) {
            CloseHandle(device_);
            device_ = INVALID_HANDLE_VALUE;
        }
    }

    HANDLE device_ = INVALID_HANDLE_VALUE;
    std::unique_ptr<WinHidConnection> connection_;
};

TEST_F(WinHidConnectionTest, EachReadTakesOneReportCutToTheCallersCapacity) {
    // All three are sent before any read. They fit the pipe's 4096-byte buffer, so the writes do
    // not wait for a reader, and reading must still give them back one by one.
    DeviceSends({0, 1, 2, 3, 4, 5, 6, 7});
    DeviceSends({0, 9});
    DeviceSends({0, 1, 2, 3, 4, 5, 6, 7});

    uint8_t report[kInputLength] = {};
    ASSERT_EQ(connection_->ReadReport(report, sizeof report), 8);
    EXPECT_THAT(report, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
    ASSERT_EQ(connection_->ReadReport(report, sizeof report), 2);
    EXPECT_EQ(report[1], 9);
    // The third report has 8 bytes and the buffer 3: the call returns 3 with the first bytes, not
    // a failure for the part left out.
    uint8_t shortBuffer[3] = {};
    ASSERT_EQ(connection_->ReadReport(shortBuffer, sizeof shortBuffer), 3);
    EXPECT_THAT(shortBuffer, ElementsAre(0, 1, 2));
}

// The reader is usually blocked in its wait when the abort comes; either order must end it.
TEST_F(WinHidConnectionTest, AbortEndsAPendingReadAndEveryLaterOne) {
    // Written by the reader thread and read only after join(), which makes the plain int enough.
    int result = 0;
    std::thread reader([&] {
        uint8_t report[kInputLength];
        result = connection_->ReadReport(report, sizeof report);
    });
    // Gives the reader time to enter its wait but does not guarantee it; the expected -1 holds in
    // both orders.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    connection_->AbortRead();
    reader.join();
    EXPECT_EQ(result, -1);

    DeviceSends({0, 1});  // a report that arrives after the abort is not handed out
    uint8_t report[kInputLength];
    EXPECT_EQ(connection_->ReadReport(report, sizeof report), -1);
}

TEST_F(WinHidConnectionTest, WritesReachTheDeviceAsOneReport) {
    const uint8_t report[] = {0, 0xA5, 0x5A, 3};
    ASSERT_TRUE(connection_->WriteReport(report, sizeof report, 1000));
    EXPECT_THAT(DeviceReceives(), ElementsAre(0, 0xA5, 0x5A, 3));
    // Null data and a zero length are refused although the device is still connected.
    EXPECT_FALSE(connection_->WriteReport(nullptr, 4, 1000));
    EXPECT_FALSE(connection_->WriteReport(report, 0, 1000));
}

TEST_F(WinHidConnectionTest, AGoneDeviceFailsReadsAndWrites) {
    // The report is already in the pipe when the device end closes, so the first read returns its
    // 2 bytes and only the next one fails.
    DeviceSends({0, 7});
    UnplugDevice();
    uint8_t report[kInputLength];
    // What the device sent before it went away is still delivered, as on Linux.
    EXPECT_EQ(connection_->ReadReport(report, sizeof report), 2);
    EXPECT_EQ(connection_->ReadReport(report, sizeof report), -1);
    const uint8_t out[] = {0, 1};
    EXPECT_FALSE(connection_->WriteReport(out, sizeof out, 1000));
}

TEST_F(WinHidConnectionTest, APipeIsNoHidInterface) {
    HidInterfaceInfo info;
    EXPECT_FALSE(connection_->GetInfo(&info));
}

TEST(WinHidConnectionAdoptTest, RefusesNoHandleAndNoReadLength) {
    EXPECT_EQ(WinHidConnection::Adopt(INVALID_HANDLE_VALUE, kInputLength), nullptr);
    EXPECT_EQ(WinHidConnection::Adopt(nullptr, kInputLength), nullptr);
    // A valid handle, so that the read length of 0 is the only reason left to refuse.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WinHidConnection::Adopt(event, 0), nullptr);  // closes the handle it was given
}

}  // namespace
}  // namespace krm
