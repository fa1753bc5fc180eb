#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "device/CDeviceChannel.h"
#include "device/CommandBlock.h"
#include "device/DeviceIdentity.h"
#include "platform/LittleEndian.h"
#include "tests/device/TransferLoader.h"
#include "tests/support/AwaitTrue.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/ScriptedHidDevice.h"

namespace krm::test {

// A channel open on a device in update mode whose loader answers the transfer requests; records
// progress values and the channel's notifications. Tests that wait out a time-out speed the
// clock up from inside a replaced answer, so every other answer keeps its real time-out.
class TransferFixture : public EmulatedBusTest {
  protected:
    void SetUp() override {
        EmulatedBusTest::SetUp();
        device = ScriptedHidDevice::Create(bus);
        device->Plug(kProductUpdate);
        loader = std::make_unique<TransferLoader>(device);
        channel = std::make_unique<CDeviceChannel>();
        channel->SetNotifyCallback([this](int kind, int value) {
            std::lock_guard<std::mutex> guard(mutex);
            notifications.emplace_back(kind, value);
        });
        channel->SetReportLengths(kReportLength, kReportLength);
        ASSERT_NE(channel->Hid().Open(kVendorId, kProductUpdate, kReportLength, kReportLength, 0),
                  nullptr);
        ASSERT_TRUE(channel->StartReceiveThread());
        block.pointers.progress = &RecordProgress;
        block.pointers.context = reinterpret_cast<uintptr_t>(&progress);
    }

    void TearDown() override {
        channel.reset();
        loader.reset();
        EmulatedBusTest::TearDown();
    }

    static void RecordProgress(int value, uint32_t /*acceptedBytes*/, uintptr_t context) {
        reinterpret_cast<std::vector<int>*>(context)->push_back(value);
    }

    // Puts the bytes and their length into the block, as the caller of a write command does.
    void PutData(const std::vector<uint8_t>& bytes) {
        block.pointers.data = bytes.empty() ? nullptr : bytes.data();
        block.SetU32(4, static_cast<uint32_t>(bytes.size()));
    }

    // Waits until the receive thread has seen the device leave (bounded, for tests only).
    void AwaitLinkStopped() const {
        ASSERT_TRUE(AwaitTrue([this] { return channel->IsStopped(); }));
    }

    std::vector<std::pair<int, int>> Notifications() {
        std::lock_guard<std::mutex> guard(mutex);
        return notifications;
    }

    std::shared_ptr<ScriptedHidDevice> device;
    std::unique_ptr<TransferLoader> loader;
    std::unique_ptr<CDeviceChannel> channel;
    CommandBlock block;
    std::vector<int> progress;
    std::mutex mutex;
    std::vector<std::pair<int, int>> notifications;
};

}  // namespace krm::test
