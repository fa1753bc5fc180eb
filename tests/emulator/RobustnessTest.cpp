/*
 * Feeds 20000 random output reports to a model started in normal mode and to one started in update
 * mode, and checks the first byte of the input reports they give back. RandomReport draws from the
 * same generator that moves the clock, so within one build the seed fixes the whole run. After the
 * noise the model is plugged in anew and must still answer a plain read through ModelHost.
 */
#include <gtest/gtest.h>

#include <random>
#include <variant>

#include "tests/emulator/ModelHost.h"

namespace krm {
namespace {

// Random reports, mostly of the request types, with headers that name known opcodes often
// enough to reach the handlers.
std::vector<uint8_t> RandomReport(std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> report(1 + static_cast<size_t>(random() % 64));
    for (uint8_t& value : report) {
        value = static_cast<uint8_t>(byte(random));
    }
    report[0] = static_cast<uint8_t>(0x80 + random() % 4);
    // Index 8 is written below, so at least nine bytes are needed.
    if (report.size() > 8 && random() % 2 == 0) {
        report[1] = static_cast<uint8_t>((random() % 2) * 2);               // write or read
        report[3] = static_cast<uint8_t>(random() % 2 == 0 ? 0x09 : 0x00);  // opcode group
        report[2] = static_cast<uint8_t>(random() % 8);
        report[8] = static_cast<uint8_t>(random() % 3 == 0 ? 0 : report[8] % 64);
    }
    return report;
}

TEST(Robustness, RandomReportsOnlyEverProduceWellFormedOutput) {
    for (ModelMode mode : {ModelMode::Normal, ModelMode::Update}) {
        ModelSettings settings;
        settings.mode = mode;
        settings.timing.restartMs = 5;
        CDeviceModel model(settings);
        std::mt19937 random(mode == ModelMode::Normal ? 1234u : 5678u);
        uint32_t now = 0;
        for (int round = 0; round < 20000; ++round) {
            // A report may have taken the model off the bus; without plugging it in again the
            // remaining rounds would test nothing.
            if (!model.IsOnBus()) {
                model.Plug();
            }
            model.ReceiveOutputReport(now, RandomReport(random));
            now += static_cast<uint32_t>(random() % 3);
            while (auto output = model.TakeOutput(now)) {
                if (const auto* report = std::get_if<ModelInputReport>(&*output)) {
                    const uint8_t type = (*report)[0];
                    ASSERT_TRUE((type >= 0x83 && type <= 0x85) || type == 0x90) << int{type};
                }
            }
        }
        model.Unplug();
        model.Plug();
        ModelHost host(model, now);
        const auto answer = host.Exchange(2, 0x0002, 0);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->kind, 3);
    }
}

}  // namespace
}  // namespace krm
