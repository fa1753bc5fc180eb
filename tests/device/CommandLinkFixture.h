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

    // Every request is answered with `message`: as response reports, or as one notification
    // report when `asNotice` (a completion notice).
    void AnswerWith(std::vector<uint8_t> message, bool asNotice = false) {
        device->OnRequest([message = std::move(message), asNotice](ScriptedHidDevice& self,
                                                                   const std::vector<uint8_t>&) {
            if (asNotice) {
                self.SendReport(kNotification, message);
            } else {
                self.SendMessage(message, kResponseFirst, kResponseMiddle, kResponseLast);
            }
        });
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
