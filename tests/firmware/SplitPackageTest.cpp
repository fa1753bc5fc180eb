#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "firmware/SplitPackage.h"
#include "resources/CarriedPackage.h"
#include "resources/PackageBuilder.h"

namespace krm {
namespace {

using K = PackageKind;
using Slots = std::array<ComponentSlot, kComponentKinds>;

// What one slot should hold after the split: the component's offset and length in the package,
// and its version text; length 0 means not present.
struct Expected {
    size_t offset = 0;
    uint32_t length = 0;
    std::wstring version;
};

void ExpectSlots(const Slots& slots, const std::vector<uint8_t>& package,
                 const Expected (&expected)[kComponentKinds]) {
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        SCOPED_TRACE("slot " + std::to_string(kind));
        const Expected& e = expected[kind];
        ASSERT_EQ(slots[kind].Present(), e.length != 0);
        EXPECT_EQ(slots[kind].length, e.length);
        EXPECT_EQ(slots[kind].versionText, e.version);
        if (e.length != 0) {
            ASSERT_LE(e.offset + e.length, package.size());
            EXPECT_EQ(slots[kind].offset, e.offset);
            EXPECT_EQ(std::memcmp(slots[kind].data.get(), package.data() + e.offset, e.length), 0);
        }
    }
}

TEST(SplitPackage, CarriedPackageFillsSlotsOneAndTwo) {
    const std::vector<uint8_t> package = BuildCarriedPackage();
    ASSERT_EQ(package.size(), 3'030'648u);
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    ExpectSlots(slots, package,
                {Expected{}, Expected{0, 2'740'312, L"3.13"}, Expected{2'740'312, 290'336, L"3.13"},
                 Expected{}, Expected{}});
}

TEST(SplitPackage, TipaFirstTakesTheWholePackage) {
    const std::vector<uint8_t> package = PackageBuilder()
                                             .Add(ComponentBuilder(K::Tipa, 4096).Version("0007"))
                                             .Add(ComponentBuilder(K::Fwup, 2048))
                                             .Build();
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    ExpectSlots(slots, package, {Expected{0, 6144, L"7"}, {}, {}, {}, {}});
}

TEST(SplitPackage, TipaAfterAnotherTakesTheRest) {
    const std::vector<uint8_t> package = PackageBuilder()
                                             .Add(ComponentBuilder(K::Agpf, 300).Version("05"))
                                             .Add(ComponentBuilder(K::Tipa, 4096).Version("0.12"))
                                             .Add(ComponentBuilder(K::Uamc, 2048))
                                             .Build();
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    // The "TIPA" component reaches to the end, so its version record is still found.
    ExpectSlots(slots, package, {Expected{300, 6144, L"0.12"}, {}, {}, {}, Expected{0, 300, L"5"}});
}

TEST(SplitPackage, ThirdComponentUnrecognised) {
    PackageBuilder builder;
    builder.Add(ComponentBuilder(K::Fqi, 3000).Version("123a"))
        .Add(ComponentBuilder(K::Agpf, 500).Version("42"))
        .Add(ComponentBuilder(K::Uamc, 2048).Tag("XXXX"));
    const std::vector<uint8_t> package = builder.Build();
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    ExpectSlots(slots, package,
                {{}, {}, {}, Expected{0, 3000, L"123a"}, Expected{3000, 500, L"42"}});
}

TEST(SplitPackage, AllFiveKinds) {
    const std::vector<uint8_t> package = PackageBuilder()
                                             .Add(ComponentBuilder(K::Uamc, 5000).Version("1.01"))
                                             .Add(ComponentBuilder(K::Fwup, 3000).Version("2.02"))
                                             .Add(ComponentBuilder(K::Fqi, 2000).Version("3.03"))
                                             .Add(ComponentBuilder(K::Agpf, 100).Version("04"))
                                             .Add(ComponentBuilder(K::Tipa, 1000).Version("0005"))
                                             .Build();
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    ExpectSlots(
        slots, package,
        {Expected{10100, 1000, L"5"}, Expected{0, 5000, L"1.01"}, Expected{5000, 3000, L"2.02"},
         Expected{8000, 2000, L"3.03"}, Expected{10000, 100, L"4"}});
}

TEST(SplitPackage, UnrecognisedFirstIsRefused) {
    const std::vector<uint8_t> package =
        PackageBuilder().Add(ComponentBuilder(K::Uamc, 4096).Tag("UAMD")).Build();
    Slots slots;
    EXPECT_FALSE(SplitPackage(package, slots));
    ExpectSlots(slots, package, {});
}

TEST(SplitPackage, EmptyPackageIsRefused) {
    Slots slots;
    EXPECT_FALSE(SplitPackage(nullptr, 0, slots));
    EXPECT_FALSE(SplitPackage(nullptr, 100, slots));
    const uint8_t byte = 'T';
    EXPECT_FALSE(SplitPackage(&byte, 1, slots));
}

// A component that fails Parse still fills its slot; its version text is left as it was.
TEST(SplitPackage, FailingComponentFillsSlotWithoutVersion) {
    const std::vector<uint8_t> package =
        PackageBuilder()
            .Add(ComponentBuilder(K::Uamc, 4096).Version("9.99").CorruptCheckWord())
            .Add(ComponentBuilder(K::Fwup, 4096).Version("3.13").MaskKind(1))
            .Add(ComponentBuilder(K::Fqi, 4096).Version("3.13"))
            .Build();
    Slots slots;
    slots[1].versionText = L"old";
    ASSERT_TRUE(SplitPackage(package, slots));
    ExpectSlots(slots, package,
                {{},
                 Expected{0, 4096, L"old"},
                 Expected{4096, 4096, L""},
                 Expected{8192, 4096, L"3.13"},
                 {}});
}

TEST(SplitPackage, SameKindAgainReplacesTheSlot) {
    const std::vector<uint8_t> package =
        PackageBuilder()
            .Add(ComponentBuilder(K::Fwup, 2000).Version("3.11"))
            .Add(ComponentBuilder(K::Fwup, 3000).Version("3.12"))
            .Add(ComponentBuilder(K::Fwup, 1000).Version("3.99").CorruptMask())
            .Build();
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    // The last copy wins; a failing one keeps the version text of the one before.
    ExpectSlots(slots, package, {{}, {}, Expected{5000, 1000, L"3.12"}, {}, {}});
}

TEST(SplitPackage, AtMostFiveComponents) {
    PackageBuilder builder;
    for (int i = 1; i <= 6; ++i) {
        builder.Add(ComponentBuilder(K::Agpf, 40).Version("0" + std::to_string(i)));
    }
    const std::vector<uint8_t> package = builder.Build();
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    ExpectSlots(slots, package, {{}, {}, {}, {}, Expected{160, 40, L"5"}});
}

TEST(SplitPackage, TrailingBytesIgnored) {
    const std::vector<uint8_t> junk(100, 0xEE);
    const std::vector<uint8_t> package =
        PackageBuilder().Add(ComponentBuilder(K::Fwup, 2048)).Add(junk).Build();
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    ExpectSlots(slots, package, {{}, {}, Expected{0, 2048, L"3.13"}, {}, {}});
}

// Declared lengths that cannot be honoured end the split; what was taken before stays.
struct LengthCase {
    const char* name;
    std::vector<uint8_t> tail;  // behind a valid 2048-byte "FWUP" at offset 0
    bool slotTaken;             // the tail's component was taken into its slot
    int kind;
    std::wstring version;  // of the taken component
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

class LengthCases : public testing::TestWithParam<LengthCase> {};

TEST_P(LengthCases, NeverReadsPastTheEnd) {
    const LengthCase& c = GetParam();
    const std::vector<uint8_t> package =
        PackageBuilder().Add(ComponentBuilder(K::Fwup, 2048).Version("3.12")).Add(c.tail).Build();
    // Exactly sized heap copy, so a sanitizer build catches any read past the end.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[package.size()]);
    std::memcpy(exact.get(), package.data(), package.size());
    Slots slots;
    ASSERT_TRUE(SplitPackage(exact.get(), package.size(), slots));
    Expected expected[kComponentKinds] = {};
    expected[2] = Expected{0, 2048, L"3.12"};
    if (c.slotTaken) {
        expected[static_cast<size_t>(c.kind)] =
            Expected{2048, static_cast<uint32_t>(c.tail.size()), c.version};
    }
    ExpectSlots(slots, package, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LengthCases,
    testing::Values(
        LengthCase{"UamcZero", ComponentBuilder(K::Uamc, 1000).LengthField(0).Build(), false, 1,
                   L""},
        LengthCase{"UamcPastEnd", ComponentBuilder(K::Uamc, 1000).LengthField(1001).Build(), false,
                   1, L""},
        LengthCase{"UamcHuge", ComponentBuilder(K::Uamc, 1000).LengthField(0xFFFFFFFF).Build(),
                   false, 1, L""},
        LengthCase{"UamcBelowHeader", ComponentBuilder(K::Uamc, 1000).LengthField(99).Build(),
                   false, 1, L""},
        LengthCase{"UamcHeaderCut", Cut(ComponentBuilder(K::Uamc, 1000).Build(), 99), false, 1,
                   L""},
        LengthCase{"UamcTagCut", Cut(ComponentBuilder(K::Uamc, 1000).Build(), 67), false, 1, L""},
        LengthCase{"AgpfPastEnd", ComponentBuilder(K::Agpf, 100).LengthField(89).Build(), false, 4,
                   L""},
        LengthCase{"AgpfHuge", ComponentBuilder(K::Agpf, 100).LengthField(0xFFFFFFFF).Build(),
                   false, 4, L""},
        LengthCase{"AgpfHeaderCut", Cut(ComponentBuilder(K::Agpf, 100).Build(), 11), false, 4, L""},
        LengthCase{"AgpfExact", ComponentBuilder(K::Agpf, 100).Version("33").Build(), true, 4,
                   L"33"},
        LengthCase{"AgpfHeaderOnly", ComponentBuilder(K::Agpf, 12).Version("07").Build(), true, 4,
                   L"7"},
        // Sound length, too short for the check: taken, but Parse refuses it.
        LengthCase{"UamcShorterThanCheck", ComponentBuilder(K::Uamc, 200).Build(), true, 1, L""},
        LengthCase{"UamcHeaderOnly", ComponentBuilder(K::Uamc, 100).Build(), true, 1, L""},
        LengthCase{"FqiExactEnd", ComponentBuilder(K::Fqi, 1000).Version("0.50").Build(), true, 3,
                   L"0.50"},
        // A "TIPA" whose version record runs past the end: taken, no version.
        LengthCase{"TipaRecordPastEnd", ComponentBuilder(K::Tipa, 200).TipaMarker(150).Build(),
                   true, 0, L""},
        LengthCase{"TipaTagOnly", ComponentBuilder(K::Tipa, 4).Build(), true, 0, L""}),
    [](const auto& p) { return std::string(p.param.name); });

// The slots of a split outlive the package buffer and are copies of it.
TEST(SplitPackage, SlotsAreCopies) {
    std::vector<uint8_t> package = PackageBuilder().Add(ComponentBuilder(K::Fwup, 2048)).Build();
    const std::vector<uint8_t> before = package;
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    EXPECT_EQ(package, before);
    EXPECT_NE(slots[2].data.get(), package.data());
    package.assign(package.size(), 0);
    EXPECT_EQ(std::memcmp(slots[2].data.get(), before.data(), before.size()), 0);
}

}  // namespace
}  // namespace krm
