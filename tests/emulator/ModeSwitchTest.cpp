/*
 * Runs a device model against ModelHost's fake clock and checks restarts between normal and update
 * mode, and reads of the version texts. A test queues requests, then steps or drains the host,
 * which appends what it saw to host.events; assertions read that list and the model's own state.
 * The restart tests depend on event order: the answer goes out first, then the unplug, then the
 * replug. Answers to earlier requests have to be drained before their events can be indexed.
 */
#include <gtest/gtest.h>

#include "tests/emulator/ModelHost.h"

namespace krm {
namespace {

constexpr uint16_t kRestart = 0x0001;
constexpr uint16_t kVersion = 0x0006;

using Type = HostEvent::Type;

// Comparing the whole type list also catches surplus or reordered events, which checks on single
// entries would miss.
std::vector<Type> TypesOf(const std::vector<HostEvent>& events) {
    std::vector<Type> types;
    for (const HostEvent& event : events) {
        types.push_back(event.type);
    }
    return types;
}

ModelSettings WithMode(ModelMode mode, uint16_t normalProduct = kModelProductNormal) {
    ModelSettings settings;
    settings.mode = mode;
    settings.normalProductId = normalProduct;
    // A fixed delay gives the restart test an exact gap to expect between unplug and replug.
    settings.timing.restartMs = 1500;
    return settings;
}

// `value` is the value byte of the restart request, `normalProduct` the configured id, and
// `product` the id expected after the replug.
struct RestartCase {
    ModelMode from;
    uint8_t value;
    uint16_t normalProduct;
    ModelMode to;
    uint16_t product;
};

class RestartTest : public testing::TestWithParam<RestartCase> {};

TEST_P(RestartTest, AnswersLeavesTheBusAndReturnsInTheNamedMode) {
    const auto& expected = GetParam();
    CDeviceModel model(WithMode(expected.from, expected.normalProduct));
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, expected.value));
    host.Drain();

    // This must stop the test on a mismatch, because the lines below index events 0 to 2.
    ASSERT_EQ(TypesOf(host.events), (std::vector{Type::Answer, Type::Unplug, Type::Replug}));
    const HostAnswer& answer = host.events[0].answer;
    // An answer's kind is one above its request's: a write (0) gets 1, a read (2) gets 3.
    EXPECT_EQ(answer.kind, 1);
    EXPECT_EQ(answer.opcode, kRestart);
    EXPECT_EQ(answer.status, 0);
    EXPECT_TRUE(answer.payload.empty());
    EXPECT_EQ(host.events[1].at, answer.at) << "leaves once the answer is out";
    EXPECT_EQ(host.events[2].at - host.events[1].at, 1500u);
    EXPECT_EQ(host.events[2].productId, expected.product);
    EXPECT_TRUE(model.IsOnBus());
    EXPECT_EQ(model.Mode(), expected.to);
    EXPECT_EQ(model.ProductId(), expected.product);
}

// Value 0 leads to update mode, whose id stays 0x4022 whichever normal id is configured; value 1
// brings back the configured one, 0x4021 or 0x4026. The last case restarts into the mode it is
// already in and must still leave the bus and return.
INSTANTIATE_TEST_SUITE_P(
    Modes, RestartTest,
    testing::Values(RestartCase{ModelMode::Normal, 0, 0x4021, ModelMode::Update, 0x4022},
                    RestartCase{ModelMode::Normal, 0, 0x4026, ModelMode::Update, 0x4022},
                    RestartCase{ModelMode::Update, 1, 0x4021, ModelMode::Normal, 0x4021},
                    RestartCase{ModelMode::Update, 1, 0x4026, ModelMode::Normal, 0x4026},
                    RestartCase{ModelMode::Normal, 1, 0x4021, ModelMode::Normal, 0x4021}));

TEST(ModeSwitch, OtherRestartValuesAreRefused) {
    CDeviceModel model;
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 2));
    host.Drain();
    // A lone answer shows that the refused restart scheduled no bus action.
    ASSERT_EQ(TypesOf(host.events), std::vector{Type::Answer});
    EXPECT_EQ(host.events[0].answer.statusDetail, static_cast<uint8_t>(ModelRefusal::BadArgument));
    EXPECT_EQ(model.Mode(), ModelMode::Normal);
}

TEST(ModeSwitch, TakesNoRequestsWhileRestartingAndNoReportsWhileAway) {
    CDeviceModel model;
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 0));
    // The report is accepted, so Request returns true, yet the list after Drain holds a single
    // answer: this read never gets one.
    ASSERT_TRUE(host.Request(ModelHost::kRead, 0x0002, 0)) << "still on the bus, but going down";
    ASSERT_TRUE(host.Step());  // the answer
    ASSERT_TRUE(host.Step());  // unplug
    EXPECT_FALSE(model.IsOnBus());
    EXPECT_FALSE(host.Request(ModelHost::kRead, 0x0002, 0));
    EXPECT_FALSE(model.SendNotification(host.now, 1, 1));
    host.Drain();
    EXPECT_EQ(TypesOf(host.events), (std::vector{Type::Answer, Type::Unplug, Type::Replug}));
    // Exchange ignores events recorded before the call, so the restart's answer cannot be mistaken
    // for this one.
    EXPECT_EQ(host.Exchange(ModelHost::kRead, 0x0002, 0)->status, 0) << "answers again once back";
}

TEST(ModeSwitch, OperatorUnplugLosesARestartInProgress) {
    CDeviceModel model;
    ModelHost host(model);
    ASSERT_TRUE(host.Request(ModelHost::kWrite, kRestart, 0));
    model.Unplug();
    // Unplugging empties the queue: the pending answer goes as well as the unplug and replug.
    EXPECT_FALSE(model.NextOutputInMs(host.now).has_value());
    model.SetMode(ModelMode::Update);
    model.Plug();
    EXPECT_EQ(model.ProductId(), kModelProductUpdate);
    // Reading the restart opcode reports the mode, with 0 for update, the same value that selects
    // it in a write.
    EXPECT_EQ(host.Exchange(ModelHost::kRead, 0x0001, 0)->value, 0);
}

struct SelectorCase {
    uint8_t selector;
    size_t kind;
};

class VersionReadTest : public testing::TestWithParam<SelectorCase> {};

TEST_P(VersionReadTest, AnswersTheComponentTextZeroPadded) {
    ModelSettings settings;
    // The five texts differ, so a selector mapped to the wrong entry shows up.
    settings.versions = {"0.01", "1.23", "2.34", "3.45", "56"};
    CDeviceModel model(settings);
    ModelHost host(model);
    const auto answer = host.Exchange(ModelHost::kRead, kVersion, GetParam().selector);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, 3);
    EXPECT_EQ(answer->status, 0);
    ASSERT_EQ(answer->payload.size(), 16u);
    std::string expected = settings.versions[GetParam().kind];
    // Padding makes "0.01" four characters and twelve zero bytes, so stray bytes after the text
    // fail the comparison.
    expected.resize(16, '\0');
    EXPECT_EQ(std::string(answer->payload.begin(), answer->payload.end()), expected);
}

// Selectors do not follow the order of `versions`: 33 reads entry 1 and 32 reads entry 2.
INSTANTIATE_TEST_SUITE_P(Selectors, VersionReadTest,
                         testing::Values(SelectorCase{0, 0}, SelectorCase{33, 1},
                                         SelectorCase{32, 2}, SelectorCase{34, 3},
                                         SelectorCase{1, 4}));

TEST(VersionRead, UnknownSelectorIsRefused) {
    CDeviceModel model;
    ModelHost host(model);
    // These values sit just outside the accepted 0, 1 and 32 to 34, plus the largest byte.
    for (int selector : {2, 31, 35, 255}) {
        EXPECT_EQ(
            host.Exchange(ModelHost::kRead, kVersion, static_cast<uint8_t>(selector))->statusDetail,
            static_cast<uint8_t>(ModelRefusal::BadArgument));
    }
}

TEST(VersionRead, TheLoaderKnowsNoVersionsUnlessConfigured) {
    CDeviceModel loader(WithMode(ModelMode::Update));
    ModelHost host(loader);
    const auto refused = host.Exchange(ModelHost::kRead, kVersion, 33);
    EXPECT_EQ(refused->status, kModelStatusRefused);
    // A refusal keeps the kind of a read answer, so status is what tells the two apart.
    EXPECT_EQ(refused->kind, 3);

    loader.SetVersionsInUpdateMode(true);
    const auto answered = host.Exchange(ModelHost::kRead, kVersion, 33);
    EXPECT_EQ(answered->status, 0);
    EXPECT_EQ(answered->payload.size(), 16u);
}

TEST(VersionRead, SetVersionChangesTheAnswer) {
    CDeviceModel model;
    ModelHost host(model);
    model.SetVersion(2, "9.87");
    const auto answer = host.Exchange(ModelHost::kRead, kVersion, 32);
    // The explicit length 5 keeps the zero in the string, so the check covers the end of the text
    // too.
    EXPECT_EQ(std::string(answer->payload.begin(), answer->payload.begin() + 5),
              std::string("9.87\0", 5));
}

}  // namespace
}  // namespace krm
