/*
 * Tests how the device model takes firmware images in its update mode. Each test gets a new model
 * with a host and a BlockSender on top, sends a transfer whole or step by step, and checks the
 * answers' status, detail and result byte. What was kept is then read from the model itself, and
 * running versions are compared after a restart where the test is about them. Parameterized suites
 * cover the image kinds, misplaced blocks, invalid images and malformed starts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/CComponentTargets.h"
#include "resources/ComponentBuilder.h"
#include "tests/emulator/BlockSender.h"

namespace krm {
namespace {

// Answers carry the refusal reason as a plain byte in statusDetail, so the enum is converted for
// comparing.
uint8_t Detail(ModelRefusal reason) {
    return static_cast<uint8_t>(reason);
}

class ComponentLoaderTest : public testing::Test {
  protected:
    static ModelSettings Loader() {
        ModelSettings settings;
        settings.mode = ModelMode::Update;
        return settings;
    }

    // The default of 12988 bytes makes three full blocks and one of 700, at offsets 0, 4096, 8192
    // and 12288. Tests below rely on those offsets and on the count of four.
    static std::vector<uint8_t> Fwup(uint32_t size = 3 * 4096 + 700) {
        return ComponentBuilder(PackageKind::Fwup, size).Version("4.56").Build();
    }

    // An ASSERT in a helper leaves only the helper, so a failed request is reported but the
    // calling test goes on. The value picks where the model restarts: after 1 it is in normal
    // mode, after 0 it still takes components.
    void RestartInto(uint8_t value) {
        ASSERT_TRUE(host.Request(ModelHost::kWrite, 0x0001, value));
        host.Drain();
    }

    // Each member is built on the one before it, so the order of declaration matters.
    CDeviceModel model{Loader()};
    ModelHost host{model};
    BlockSender sender{host};
};

// The target is the number sent in the start request and is listed separately from the kind, whose
// own value indexes the model's images and versions.
struct ImageCase {
    PackageKind kind;
    uint8_t target;
    uint32_t size;
    std::string version;
};

class ComponentImageTest : public ComponentLoaderTest,
                           public testing::WithParamInterface<ImageCase> {};

TEST_P(ComponentImageTest, StoresTheImageAndReportsItsVersionAfterTheRestart) {
    const auto& image = GetParam();
    const auto kind = static_cast<size_t>(image.kind);
    const auto bytes = ComponentBuilder(image.kind, image.size).Version(image.version).Build();
    const std::string before = model.Version(kind);

    ASSERT_TRUE(sender.WriteComponent(image.target, bytes));
    EXPECT_TRUE(std::ranges::equal(model.StoredImage(kind), bytes));
    EXPECT_EQ(model.Version(kind), before) << "the loader does not run the new firmware yet";

    RestartInto(1);
    EXPECT_EQ(model.Mode(), ModelMode::Normal);
    EXPECT_EQ(model.Version(kind), image.version);
    const auto answer =
        host.Exchange(ModelHost::kRead, 0x0006, CComponentTargets::SelectorOfKind(kind));
    ASSERT_TRUE(answer);
    // Only as many bytes as the expected version has are compared; whatever follows in the payload
    // is not checked. The payload has to be at least that long.
    EXPECT_EQ(std::string(answer->payload.begin(), answer->payload.begin() + image.version.size()),
              image.version);
}

// The sizes sit around the block boundary: 3000 is one short block, 4096 exactly one, 4097 leaves
// a final block of a single byte, 9092 takes three and 5000 two.
INSTANTIATE_TEST_SUITE_P(Kinds, ComponentImageTest,
                         testing::Values(ImageCase{PackageKind::Tipa, 0, 3000, "0.42"},
                                         ImageCase{PackageKind::Uamc, 3, 4096, "5.01"},
                                         ImageCase{PackageKind::Fwup, 2, 4097, "4.56"},
                                         ImageCase{PackageKind::Fqi, 4, 2 * 4096 + 900, "123a"},
                                         ImageCase{PackageKind::Agpf, 1, 5000, "07"}));

TEST_F(ComponentLoaderTest, EveryBlockAnswerCarriesResultZero) {
    const auto image = Fwup();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    const auto blocks = sender.AllBlocks(image);
    ASSERT_EQ(blocks.size(), 4u);
    for (const HostAnswer& block : blocks) {
        EXPECT_EQ(block.kind, 1);
        EXPECT_EQ(block.opcode, 0x0901);
        EXPECT_EQ(block.status, 0);
        EXPECT_EQ(block.payload, std::vector<uint8_t>{0});
    }
    const auto finish = sender.Finish();
    EXPECT_EQ(finish->status, 0);
    EXPECT_TRUE(finish->payload.empty());
}

TEST_F(ComponentLoaderTest, BadBlockChecksumIsRefusedAndTheResendTaken) {
    const auto image = Fwup();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    ASSERT_EQ(sender.Block(image, 0)->status, 0);
    const auto bytes = std::span(image).subspan(4096, 4096);
    // Flipping one bit guarantees a checksum that differs from the right one.
    const auto bad = sender.RawBlock(4096, bytes, BlockSender::Checksum(bytes) ^ 0x0100);
    EXPECT_EQ(bad->status, kModelStatusRefused);
    EXPECT_EQ(bad->statusDetail, Detail(ModelRefusal::BadChecksum));
    // The refused block did not end the transfer or move it on: the same offset is accepted next,
    // then the rest.
    for (uint32_t offset : {4096u, 8192u, 12288u}) {
        EXPECT_EQ(sender.Block(image, offset)->status, 0) << offset;
    }
    EXPECT_EQ(sender.Finish()->status, 0);
}

// A block sent after the one at 0 was accepted, so 4096 is the offset due next.
struct OrderCase {
    std::string name;
    uint32_t offset;
    size_t count;
    ModelRefusal reason;
};

class BlockOrderTest : public ComponentLoaderTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(BlockOrderTest, RefusesABlockOutOfPlace) {
    const auto image = Fwup();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    ASSERT_EQ(sender.Block(image, 0)->status, 0);
    const auto bytes = std::span(image).subspan(GetParam().offset, GetParam().count);
    // The checksum is right for the bytes sent, so only the place or the length can be the reason
    // for refusal.
    const auto answer = sender.RawBlock(GetParam().offset, bytes, BlockSender::Checksum(bytes));
    EXPECT_EQ(answer->status, kModelStatusRefused);
    EXPECT_EQ(answer->statusDetail, Detail(GetParam().reason));
    EXPECT_EQ(sender.Block(image, 4096)->status, 0) << "the right block is still taken";
}

// "short middle" starts at the due offset but has 100 bytes while more than a full block remains,
// and counts as a bad offset. One byte over 4096, or no bytes at all, is a bad length instead.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockOrderTest,
    testing::Values(OrderCase{"skips", 8192, 4096, ModelRefusal::BadOffset},
                    OrderCase{"goes back", 0, 2048, ModelRefusal::BadOffset},
                    OrderCase{"short middle", 4096, 100, ModelRefusal::BadOffset},
                    OrderCase{"unaligned", 4097, 4096, ModelRefusal::BadOffset},
                    OrderCase{"overlong", 4096, 4097, ModelRefusal::BadLength},
                    OrderCase{"empty", 4096, 0, ModelRefusal::BadLength}),
    [](const auto& param) {
        // Test names may not contain spaces, so "goes back" becomes "goes_back".
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Resending the block just taken, with the same bounds, is accepted for both the first and the
// last block. This differs from the "goes back" case, where offset 0 comes again with only 2048
// bytes.
TEST_F(ComponentLoaderTest, RepeatedBlockIsTakenAgain) {
    const auto image = Fwup();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    EXPECT_EQ(sender.Block(image, 0)->status, 0);
    EXPECT_EQ(sender.Block(image, 0)->status, 0);
    for (uint32_t offset : {4096u, 8192u, 12288u, 12288u}) {
        EXPECT_EQ(sender.Block(image, offset)->status, 0) << offset;
    }
    EXPECT_EQ(sender.Finish()->status, 0);
    EXPECT_EQ(sender.Finish()->status, 0) << "a repeated finish is confirmed again";
}

// The blocks carry right checksums and only the announced checksum of the whole image is off by
// one bit. The mismatch shows once all bytes are in: the last block still has status 0 but a
// nonzero result byte, so status alone does not prove success.
TEST_F(ComponentLoaderTest, WholeChecksumMismatchFailsTheLastBlockAndTheFinish) {
    const auto image = Fwup();
    ASSERT_EQ(sender
                  .StartComponent(2, static_cast<uint32_t>(image.size()),
                                  BlockSender::Checksum(image) ^ 1)
                  ->status,
              0);
    const auto blocks = sender.AllBlocks(image);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[2].payload, std::vector<uint8_t>{0});
    EXPECT_EQ(blocks[3].status, 0);
    EXPECT_NE(blocks[3].payload[0], 0);
    const auto finish = sender.Finish();
    EXPECT_EQ(finish->status, kModelStatusRefused);
    EXPECT_EQ(finish->statusDetail, Detail(ModelRefusal::BadChecksum));
    EXPECT_TRUE(model.StoredImage(2).empty());
}

// Checksums are computed over the faulty image as it stands, so the transfer itself is correct and
// only the content can be refused.
struct ImageFaultCase {
    std::string name;
    std::vector<uint8_t> image;
    uint8_t target;
};

class ImageValidationTest : public ComponentLoaderTest,
                            public testing::WithParamInterface<ImageFaultCase> {};

TEST_P(ImageValidationTest, FinishRefusesAnInvalidImage) {
    const auto& image = GetParam().image;
    ASSERT_EQ(sender.StartComponent(GetParam().target, image)->status, 0);
    for (const HostAnswer& block : sender.AllBlocks(image)) {
        ASSERT_EQ(block.status, 0);
    }
    const auto finish = sender.Finish();
    EXPECT_EQ(finish->status, kModelStatusRefused);
    EXPECT_EQ(finish->statusDetail, Detail(ModelRefusal::BadImage));
    // All five kinds are checked because an image sent to the wrong target must be stored neither
    // under its own kind nor under the target's.
    EXPECT_TRUE(std::ranges::all_of(std::array{0, 1, 2, 3, 4}, [&](int kind) {
        return model.StoredImage(static_cast<size_t>(kind)).empty();
    }));
}

// "other_kind" is a well-formed Fwup image sent to target 3, which takes Uamc in the suite above.
INSTANTIATE_TEST_SUITE_P(
    Images, ImageValidationTest,
    testing::Values(
        ImageFaultCase{"other_kind", ComponentBuilder(PackageKind::Fwup, 5000).Build(), 3},
        ImageFaultCase{"broken_check",
                       ComponentBuilder(PackageKind::Uamc, 5000).CorruptCheckWord().Build(), 3},
        ImageFaultCase{"no_tag", ComponentBuilder(PackageKind::Fqi, 5000).Tag("XXXX").Build(), 4},
        ImageFaultCase{"no_record", ComponentBuilder(PackageKind::Tipa, 900).NoMarker().Build(),
                       0}),
    [](const auto& param) { return param.param.name; });

// The raw start payload is seven bytes: target, four bytes of length and two of checksum, both
// little-endian.
struct StartCase {
    std::string name;
    std::vector<uint8_t> payload;
    ModelRefusal reason;
};

class StartRefusalTest : public ComponentLoaderTest,
                         public testing::WithParamInterface<StartCase> {};

TEST_P(StartRefusalTest, RefusesTheStart) {
    const auto answer = host.Exchange(ModelHost::kWrite, 0x0900, 0, GetParam().payload);
    EXPECT_EQ(answer->status, kModelStatusRefused);
    EXPECT_EQ(answer->statusDetail, Detail(GetParam().reason));
}

// In "over_limit" the bytes 1, 0, 8, 0 read as 0x00080001, or 524289. "short" lacks the last
// checksum byte, so it fails on length before its values matter.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartRefusalTest,
    testing::Values(StartCase{"target_5", {5, 0, 16, 0, 0, 0, 0}, ModelRefusal::BadArgument},
                    StartCase{"empty", {2, 0, 0, 0, 0, 0, 0}, ModelRefusal::BadArgument},
                    StartCase{"over_limit", {2, 1, 0, 8, 0, 0, 0}, ModelRefusal::BadArgument},
                    StartCase{"short", {2, 0, 16, 0, 0, 0}, ModelRefusal::BadLength}),
    [](const auto& param) { return param.param.name; });

// Only the length is announced and no image is sent. 0x500000 is 5242880 bytes; one more is
// refused.
TEST_F(ComponentLoaderTest, LargestImageOfATargetIsAnnounced) {
    EXPECT_EQ(sender.StartComponent(3, 0x500000, 0)->status, 0);
    EXPECT_EQ(sender.StartComponent(3, 0x500001, 0)->status, kModelStatusRefused);
}

// Covers a block and a finish with no start before them, then a finish after one block of four.
TEST_F(ComponentLoaderTest, StepsOutOfTurnAreRefused) {
    const auto image = Fwup();
    EXPECT_EQ(sender.Block(image, 0)->statusDetail, Detail(ModelRefusal::BadState));
    EXPECT_EQ(sender.Finish()->statusDetail, Detail(ModelRefusal::BadState));
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    ASSERT_EQ(sender.Block(image, 0)->status, 0);
    EXPECT_EQ(sender.Finish()->statusDetail, Detail(ModelRefusal::BadState));
}

// A model with default settings refuses the start itself, so the block after it has no transfer to
// join.
TEST_F(ComponentLoaderTest, OnlyTheLoaderTakesComponents) {
    CDeviceModel normal;
    ModelHost normalHost(normal);
    BlockSender normalSender(normalHost);
    const auto image = Fwup();
    EXPECT_EQ(normalSender.StartComponent(2, image)->statusDetail, Detail(ModelRefusal::BadState));
    EXPECT_EQ(normalSender.Block(image, 0)->statusDetail, Detail(ModelRefusal::BadState));
}

TEST_F(ComponentLoaderTest, RestartDropsATransferInProgress) {
    const auto image = Fwup();
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    ASSERT_EQ(sender.Block(image, 0)->status, 0);
    // Restarting with 0 keeps the model in the loader, which the complete write at the end needs.
    RestartInto(0);
    EXPECT_EQ(sender.Block(image, 4096)->statusDetail, Detail(ModelRefusal::BadState));
    EXPECT_TRUE(sender.WriteComponent(2, image)) << "a new start begins again";
}

TEST_F(ComponentLoaderTest, FailedWriteKeepsTheRunningVersion) {
    const auto image = Fwup();
    const std::string before = model.Version(2);
    ASSERT_EQ(sender.StartComponent(2, image)->status, 0);
    // Only the first block of the announced 12988 bytes is sent, so the restart finds the transfer
    // unfinished.
    sender.AllBlocks(std::span(image).first(4096));
    RestartInto(1);
    EXPECT_EQ(model.Version(2), before);
}

// With keepOld set the answers look the same as for a successful write, so only the version read
// after the restart reveals that the old firmware stayed.
TEST_F(ComponentLoaderTest, KeepingTheOldFirmwareConfirmsTheFinishButRestartsWithTheOldVersion) {
    ModelFaultSettings faults;
    faults.keepOld = true;
    model.SetFaults(faults);
    const std::string before = model.Version(2);
    ASSERT_TRUE(sender.WriteComponent(2, Fwup())) << "every step and the finish are confirmed";
    RestartInto(1);
    EXPECT_EQ(model.Version(2), before);
}

}  // namespace
}  // namespace krm
