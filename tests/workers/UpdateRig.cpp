/*
 * Brings up an emulated device and puts a tracing bus in front of it as the active one. Trace
 * lines arrive in Record, which turns the matching ones into requests in a mutex-guarded list that
 * readers receive as a copy.
 */
#include "tests/workers/UpdateRig.h"

#include <gtest/gtest.h>

#include <sstream>

#include "emulator/CModelSettingsParser.h"
#include "platform/Clock.h"

namespace krm::test {

UpdateRig::UpdateRig(const std::string& settings) {
    ModelSettings model;
    std::string error;
    EXPECT_TRUE(CModelSettingsParser::Parse(settings, &model, &error)) << error;
    device_ = CBusDeviceAdapter::Create(bus_, model);
    device_->Start();
    tracing_ =
        std::make_unique<TracingHidBus>(bus_, [this](const std::string& line) { Record(line); });
    HidBus::Install(tracing_.get());
}

UpdateRig::~UpdateRig() {
    // The installed pointer is a raw one into tracing_, so it has to be withdrawn before the
    // members are destroyed.
    HidBus::Install(nullptr);
    device_->Stop();
}

// Keeps the first report of each request: "> 80 kk oo oo vv ...".
void UpdateRig::Record(const std::string& line) {
    if (line.rfind("> 80", 0) != 0) {
        return;
    }
    SentRequest request;
    request.tick = Clock::TickCount();
    // Skips "> 80 ", so bytes[0] is the request kind.
    std::istringstream hex(line.substr(5));
    unsigned value = 0;
    while (hex >> std::hex >> value) {
        request.bytes.push_back(static_cast<uint8_t>(value));
    }
    std::lock_guard<std::mutex> guard(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<UpdateRig::SentRequest> UpdateRig::Requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

std::vector<UpdateRig::SentRequest> UpdateRig::RequestsOf(uint16_t opcode) const {
    std::vector<SentRequest> matching;
    // Filters a copy, so the lock is not held during the loop.
    for (const SentRequest& request : Requests()) {
        if (request.Opcode() == opcode) {
            matching.push_back(request);
        }
    }
    return matching;
}

}  // namespace krm::test
