/*
 * Runs CDeviceCommApp against a scripted HID device on an emulated bus and checks results, block
 * contents, status copies and the requests that reach the device. Tests on CDeviceCommAppTest plug
 * their own devices and open the link themselves; those on CommandLinkTest dispatch at once and
 * script their answers with AnswerWith. In both, command bytes go into the shared block, Dispatch
 * turns them into a request, and the answer comes back as a result code, block bytes and the last
 * status. A link has to be open before Dispatch can succeed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/CDeviceCommApp.h"
#include "device/CommandCodes.h"
#include "device/CommandStatus.h"
#include "device/DeviceIdentity.h"
#include "platform/Event.h"
#include "tests/device/CommandLinkFixture.h"

namespace krm::test {
namespace {

// Upper limit only: a passing test goes on as soon as the event is set, so a generous value costs
// nothing.
constexpr int kNotificationWaitMs = 10000;

// Answers every request with the accepted answer of its opcode and kind, `payload` bytes long.
void AnswerEverything(ScriptedHidDevice& device, uint16_t payload = 0) {
    // The handler runs long after this function has returned, so `payload` is captured by value.
    device.OnRequest([payload](ScriptedHidDevice& self, const std::vector<uint8_t>& request) {
        const MessageHeader sent = MessageHeader::Read(request.data());
        // An answer's kind is the request's kind plus one. Each payload byte repeats the request's
        // value, so a request with value 0x21 and `payload` 16 gets sixteen bytes of 0x21, which
        // lets a test tell whose answer it reads.
        self.SendResponse(
            MessageHeader{static_cast<uint8_t>(sent.kind + 1), sent.opcode, 0, 0, 0, payload},
            std::vector<uint8_t>(payload, sent.value));
    });
}

class CDeviceCommAppTest : public EmulatedBusTest {
  protected:
    // The device accepts requests as soon as it is returned; a test that needs a refusal installs
    // its own handler over this one.
    std::shared_ptr<ScriptedHidDevice> Plug(uint16_t productId) {
        auto device = ScriptedHidDevice::Create(bus);
        device->Plug(productId);
        AnswerEverything(*device);
        return device;
    }

    // Neighbouring bytes differ, so a single overwritten or shifted byte shows up in a comparison.
    // The cast wraps the sum at 256.
    void FillBlock(uint8_t seed) {
        for (size_t i = 0; i < CommandBlock::kSize; ++i) {
            app.Block().bytes[i] = static_cast<uint8_t>(seed + i);
        }
    }

    // Destroyed before the base fixture's members, so the link is gone before the bus is torn
    // down.
    CDeviceCommApp app;
};

TEST_F(CDeviceCommAppTest, DispatchWithoutALinkTouchesNeitherBlockNorStatus) {
    EXPECT_EQ(app.Dispatch(kCommandRestart), kStatusNoLink);

    auto device = Plug(kProductNormal);
    ASSERT_TRUE(app.OpenLink(1));
    // A refusal leaves 0x02 and 0x17 in the status copies. Without such non-zero values, the
    // checks below could not tell kept copies from cleared ones.
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        self.SendResponse(MessageHeader{kKindWriteAnswer, 0x0001, 0, 0x02, 0x17, 0});
    });
    ASSERT_EQ(app.Dispatch(kCommandRestart), kStatusDeviceRefused);
    app.CloseLink();
    FillBlock(3);
    const CommandBlock before = app.Block();

    EXPECT_EQ(app.Dispatch(kCommandReadVersion), kStatusNoLink);
    EXPECT_EQ(app.Block().bytes, before.bytes);
    EXPECT_EQ(app.LastStatus(), 0x02);
    EXPECT_EQ(app.LastStatusDetail(), 0x17);
}

TEST_F(CDeviceCommAppTest, UnknownCodeIsUnsupportedAndRefreshesTheStatusCopies) {
    auto device = Plug(kProductNormal);
    ASSERT_TRUE(app.OpenLink(1));
    device->OnRequest([](ScriptedHidDevice& self, const std::vector<uint8_t>&) {
        self.SendResponse(MessageHeader{kKindWriteAnswer, 0x0001, 0, 0x02, 0x17, 0});
    });
    ASSERT_EQ(app.Dispatch(kCommandRestart), kStatusDeviceRefused);
    // Reopening gives a link that has not seen the refusal, so zeros after the next Dispatch
    // cannot be the old 0x02 and 0x17.
    app.CloseLink();
    ASSERT_TRUE(app.OpenLink(1));
    // Counted after the reopening, so the comparison covers the unsupported command alone: it must
    // be turned down before anything is written.
    const size_t written = device->Written().size();

    EXPECT_EQ(app.Dispatch(167), kStatusUnsupported);
    EXPECT_EQ(app.LastStatus(), 0) << "copied from the new link";
    EXPECT_EQ(app.LastStatusDetail(), 0);
    EXPECT_EQ(device->Written().size(), written);
}

// One row: which products are plugged in, in which order, and which of them OpenLink(mode) has to
// choose.
struct OpenCase {
    std::string name;
    std::vector<uint16_t> present;
    int mode;
    int opened;  // index into `present` of the device the link uses, or -1
};

class OpenLinkModes : public CDeviceCommAppTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenLinkModes, OpensTheProductOfTheModeOnly) {
    std::vector<std::shared_ptr<ScriptedHidDevice>> devices;
    for (const uint16_t product : GetParam().present) {
        devices.push_back(Plug(product));
    }
    const bool expectOpen = GetParam().opened >= 0;

    EXPECT_EQ(app.OpenLink(GetParam().mode), expectOpen);
    EXPECT_EQ(app.IsOpen(), expectOpen);
    EXPECT_EQ(app.OpenMode(), expectOpen ? GetParam().mode : 0);
    for (size_t i = 0; i < devices.size(); ++i) {
        // The index is cast to int so that an `opened` of -1 matches no device and zero
        // connections are expected on all of them.
        const int connections = static_cast<int>(i) == GetParam().opened ? 1 : 0;
        EXPECT_EQ(bus.OpenConnections(devices[i]->Path()), connections) << "device " << i;
    }
    // The plugged devices accept any request, so the result depends on the link alone.
    EXPECT_EQ(app.Dispatch(kCommandRestart), expectOpen ? kStatusOk : kStatusNoLink);
    app.CloseLink();
    EXPECT_EQ(app.OpenMode(), 0);
}

// Mode 1 takes kProductNormal even when the alternate was plugged in first, hence index 1 in the
// first row, and uses the alternate when it is alone. Mode 2 takes kProductUpdate or nothing, and
// modes 0 and 3 fail although both products are present.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenLinkModes,
    ::testing::Values(
        OpenCase{"NormalModePrefers4021", {kProductNormalAlternate, kProductNormal}, 1, 1},
        OpenCase{"NormalModeFallsBackTo4026", {kProductNormalAlternate}, 1, 0},
        OpenCase{"UpdateModeNeverFallsBack", {kProductNormalAlternate, kProductNormal}, 2, -1},
        OpenCase{"UpdateModeOpens4022", {kProductNormal, kProductUpdate}, 2, 1},
        OpenCase{"NormalModeIgnores4022", {kProductUpdate}, 1, -1},
        OpenCase{"ModeZeroOpensNothing", {kProductNormal, kProductUpdate}, 0, -1},
        OpenCase{"ModeThreeOpensNothing", {kProductNormal, kProductUpdate}, 3, -1}),
    [](const ::testing::TestParamInfo<OpenCase>& param) { return param.param.name; });

TEST_F(CDeviceCommAppTest, SecondOpenLinkFailsAndTheLinkKeepsWorking) {
    auto normal = Plug(kProductNormal);
    auto update = Plug(kProductUpdate);
    ASSERT_TRUE(app.OpenLink(1));

    // Refused for another mode and for the same one: an open link has to be closed before the next
    // OpenLink, even if the wanted device is present.
    EXPECT_FALSE(app.OpenLink(2));
    EXPECT_FALSE(app.OpenLink(1));
    EXPECT_TRUE(app.IsOpen());
    EXPECT_EQ(app.OpenMode(), 1) << "the link opened first";
    EXPECT_EQ(bus.OpenConnections(normal->Path()), 1);
    EXPECT_EQ(bus.OpenConnections(update->Path()), 0);
    EXPECT_EQ(app.Dispatch(kCommandRestart), kStatusOk);
}

TEST_F(CDeviceCommAppTest, CloseLinkClosesOnlyWhatIsOpenAndLeavesLinkReadyToTheOwner) {
    auto device = Plug(kProductNormal);
    // Set by hand because the flag belongs to the owner; neither the closes nor the reopening
    // attempt may be what resets it before the check below.
    app.linkReady = 1;
    EXPECT_EQ(app.CloseLink(), 0);
    EXPECT_FALSE(app.IsOpen());

    ASSERT_TRUE(app.OpenLink(1));
    EXPECT_EQ(app.CloseLink(), 0);
    EXPECT_EQ(app.CloseLink(), 0);
    EXPECT_FALSE(app.IsOpen());
    EXPECT_EQ(bus.OpenConnections(device->Path()), 0);
    EXPECT_EQ(app.linkReady.load(), 1);
    EXPECT_TRUE(app.OpenLink(1)) << "a closed link can be opened again";
}

TEST_F(CDeviceCommAppTest, DestructorClosesTheLink) {
    auto device = Plug(kProductNormal);
    // Held by pointer so that it can be destroyed in the middle of the test, while the bus is
    // still there to count connections.
    auto owned = std::make_unique<CDeviceCommApp>();
    ASSERT_TRUE(owned->OpenLink(1));
    owned->linkReady = 1;
    owned.reset();
    EXPECT_EQ(bus.OpenConnections(device->Path()), 0);
}

// Command 11 reads a 16-byte version text into B[4..19] and ends it with B[20].
struct VersionCase {
    std::string name;
    uint16_t length;
    int result;
};

class ReadVersion : public CommandLinkTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ReadVersion, StoresTheTextOnlyFromAnAnswerOfSixteenBytes) {
    // The 'x' in the last place, behind a run of zeros, proves that all sixteen bytes are copied
    // and not just the text up to its first zero.
    const std::vector<uint8_t> text{'3', '.', '1', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x'};
    std::vector<uint8_t> payload = text;
    // Length 15 cuts off the 'x', and length 17 appends one 'y'; the header length always agrees
    // with the payload, so only the size is at fault.
    payload.resize(GetParam().length, 'y');
    AnswerWith(Message(kKindReadAnswer, 0x0006, GetParam().length, payload));
    for (size_t i = 0; i < CommandBlock::kSize; ++i) {
        // With 0xEE everywhere, a stray write is visible, and so is the zero that must be stored
        // in B[20].
        app.Block().bytes[i] = 0xEE;
    }
    app.Block().bytes[0] = 33;
    // Starts as a copy of the block, so for the rejected lengths the test demands that not one
    // byte changed.
    CommandBlock expected = app.Block();
    if (GetParam().result == kStatusOk) {
        std::copy(text.begin(), text.end(), expected.bytes.begin() + kVersionTextAt);
        expected.bytes[kVersionTextAt + kVersionTextLength] = 0;
    }

    EXPECT_EQ(app.Dispatch(kCommandReadVersion), GetParam().result);
    EXPECT_EQ(app.Block().bytes, expected.bytes);
    // The request carries B[0], here 33, as its value; the 0xEE next to it can only come from the
    // filled block.
    EXPECT_EQ(device->Requests().back(), Message(kKindRead, 0x0006, 0, {}, 33, 0xEE));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadVersion,
                         ::testing::Values(VersionCase{"Sixteen", 16, kStatusOk},
                                           VersionCase{"Fifteen", 15, kStatusUnexpectedAnswer},
                                           VersionCase{"Seventeen", 17, kStatusUnexpectedAnswer}),
                         [](const ::testing::TestParamInfo<VersionCase>& param) {
                             return param.param.name;
                         });

// Command 1 restarts the device: a write of opcode 0x0001 with B[0] as value.
struct RestartCase {
    std::string name;
    uint8_t kind;
    uint8_t status;
    int result;
};

class Restart : public CommandLinkTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(Restart, AcceptsOnlyAnAcceptedWriteAnswer) {
    AnswerWith(Message(GetParam().kind, 0x0001, 0, {}, 0, GetParam().status));
    app.Block().bytes[0] = 1;
    EXPECT_EQ(app.Dispatch(kCommandRestart), GetParam().result);
    EXPECT_EQ(device->Requests().back(), Message(kKindWrite, 0x0001, 0, {}, 1, 0));
    // The copy keeps the raw status: 0xFE stays 0xFE although Dispatch reports kStatusOk.
    EXPECT_EQ(app.LastStatus(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Restart,
    ::testing::Values(RestartCase{"Accepted", kKindWriteAnswer, 0x00, kStatusOk},
                      RestartCase{"AcceptedWithFE", kKindWriteAnswer, 0xFE, kStatusOk},
                      RestartCase{"ReadAnswer", kKindReadAnswer, 0x00, kStatusUnexpectedAnswer},
                      RestartCase{"Refused", kKindWriteAnswer, 0x02, kStatusDeviceRefused}),
    [](const ::testing::TestParamInfo<RestartCase>& param) { return param.param.name; });

class Notifications : public CommandLinkTest {
  protected:
    // The sink may run on another thread than the test body, so `received` is touched only under
    // `mutex`.
    void InstallSink() {
        app.SetNotificationSink([this](int kind, int value) {
            std::lock_guard<std::mutex> guard(mutex);
            received.emplace_back(kind, value);
            // Set after the entry is stored, so a test that wakes from the wait finds it in the
            // list.
            if (kind == kLinkLostNotification) {
                linkLost.Set();
            }
        });
    }

    // A notification, then a command whose answer follows it, so it has been handled.
    void Notify(uint8_t kind, uint8_t value) {
        device->SendReport(kNotification, std::vector<uint8_t>{kind, value});
        AnswerWith(Message(kKindReadAnswer, 0x0002, 0));
        // A failed ASSERT leaves only this helper; the calling test would carry on.
        ASSERT_EQ(app.Dispatch(4), kStatusOk);
    }

    std::vector<std::pair<int, int>> Received() {
        std::lock_guard<std::mutex> guard(mutex);
        return received;
    }

    std::mutex mutex;
    std::vector<std::pair<int, int>> received;
    Event linkLost;
};

// A notification that arrives without a sink is dropped, not kept for later: the first comes
// before the sink is installed, the third after it is removed, and only {2, 0x20} remains.
TEST_F(Notifications, ReachTheInstalledSinkOnly) {
    Notify(1, 0x10);
    InstallSink();
    Notify(2, 0x20);
    app.SetNotificationSink(nullptr);
    Notify(5, 0x50);
    EXPECT_EQ(Received(), (std::vector<std::pair<int, int>>{{2, 0x20}}));
}

TEST_F(Notifications, LinkLossReachesTheSink) {
    InstallSink();
    device->Unplug();
    // The loss may be reported after Unplug has returned, so the list is read only once the event
    // is set.
    ASSERT_TRUE(linkLost.Wait(kNotificationWaitMs));
    EXPECT_EQ(Received(), (std::vector<std::pair<int, int>>{{kLinkLostNotification, 0}}));
    EXPECT_TRUE(app.IsOpen()) << "the owner closes the link";
}

// Two threads share the block; each fill, dispatch and read must see only its own command.
TEST_F(CommandLinkTest, WithBlockMakesFillDispatchAndReadOneStep) {
    // Sixteen is the one length the version command accepts; any other would make every step count
    // as mixed.
    AnswerEverything(*device, 16);
    constexpr int kSteps = 200;
    std::atomic<int> mixed{0};
    const auto run = [this, &mixed](uint8_t selector) {
        for (int i = 0; i < kSteps; ++i) {
            const uint8_t seen = app.WithBlock([this, selector](CommandBlock& block) {
                block.bytes[0] = selector;
                // Invites the other thread in between fill and dispatch, where an unguarded block
                // would get the wrong selector.
                std::this_thread::yield();
                // B[4] is the first byte of the answer and echoes the selector that was sent. Both
                // selectors are non-zero, so the 0 returned for a failed dispatch counts as mixed
                // too.
                return app.Dispatch(kCommandReadVersion) == kStatusOk ? block.bytes[4] : uint8_t{0};
            });
            if (seen != selector) {
                ++mixed;
            }
        }
    };
    std::thread first(run, uint8_t{0x21});
    std::thread second(run, uint8_t{0x22});
    first.join();
    second.join();
    EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
}  // namespace krm::test
