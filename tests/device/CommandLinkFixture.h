#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "device/CDeviceCommApp.h"
#include "device/DeviceIdentity.h"
#include "device/MessageHeader.h"
#include "tests/support/EmulatedBusTest.h"
#include "tests/support/ScriptedHidDevice.h"

namespace krm::test {

inline constexpr size_t kSegmentBytes = 63;

// A whole message: header, then `payload`.
inline std::vector<uint8_t> Message(uint8_t kind, uint16_t opcode, uint16_t length,
                                    std::span<const uint8_t> payload = {}, uint8_t value = 0,
                                    uint8_t status = 0) {
    MessageHeader header;
    header.kind = kind;
    header.opcode = opcode;
    header.value = value;
    header.target = status;
    header.length = length;
    std::vector<uint8_t> message(MessageHeader::kSize);
    header.Write(message.data());
    message.insert(message.end(), payload.begin(), payload.end());
    return message;
}

// `message` followed by zeros up to whole 63-byte segments, as the reports carry it.
inline std::vector<uint8_t> Padded(std::vector<uint8_t> message) {
    const size_t segments = (message.size() + kSegmentBytes - 1) / kSegmentBytes;
    message.resize(segments * kSegmentBytes, 0);
    return message;
}

// How a scripted answer travels: as response reports, as one notification report (a completion
// notice), or as the first and last response reports only, the middle ones lost.
enum class Delivery { Reports, Notice, FirstAndLastOnly };

// A command interface with an open link (mode 1) to a scripted device on the emulated bus.
class CommandLinkTest : public EmulatedBusTest {
  protected:
    void SetUp() override {
        EmulatedBusTest::SetUp();
        device = ScriptedHidDevice::Create(bus);
        device->Plug(kProductNormal);
        ASSERT_TRUE(app.OpenLink(1));
    }

    void TearDown() override {
        app.CloseLink();
        EmulatedBusTest::TearDown();
    }

    // Every request is answered with `message`, delivered as `delivery` says.
    void AnswerWith(std::vector<uint8_t> message, Delivery delivery = Delivery::Reports) {
        device->OnRequest([message = std::move(message), delivery](ScriptedHidDevice& self,
                                                                   const std::vector<uint8_t>&) {
            switch (delivery) {
                case Delivery::Reports:
                    self.SendMessage(message, kResponseFirst, kResponseMiddle, kResponseLast);
                    break;
                case Delivery::Notice:
                    self.SendReport(kNotification, message);
                    break;
                case Delivery::FirstAndLastOnly:
                    SendFirstAndLast(self, message);
                    break;
            }
        });
    }

    static void SendFirstAndLast(ScriptedHidDevice& self, const std::vector<uint8_t>& message) {
        const std::vector<uint8_t> padded = Padded(message);
        const std::span<const uint8_t> bytes(padded);
        self.SendReport(kResponseFirst, bytes.first(kSegmentBytes));
        self.SendReport(kResponseLast, bytes.last(kSegmentBytes));
    }

    size_t ReportsWritten() const { return device->Written().size(); }

    // The segments of the reports written since `mark`, one after another.
    std::vector<uint8_t> SentSince(size_t mark) const {
        const auto written = device->Written();
        std::vector<uint8_t> sent;
        for (size_t i = mark; i < written.size(); ++i) {
            sent.insert(sent.end(), written[i].begin() + 2, written[i].end());
        }
        return sent;
    }

    std::shared_ptr<ScriptedHidDevice> device;
    CDeviceCommApp app;
};

}  // namespace krm::test
