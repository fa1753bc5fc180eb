/*
 * Checks that SplitPackage takes a package whole or not at all. Packages are put together with
 * PackageBuilder and ComponentBuilder, or taken from the carried one and damaged, then split into
 * an array of slots indexed by component kind. ExpectSlots compares an accepted result with the
 * package bytes, and ExpectRefused checks that the slots are empty and that the fault describes
 * the first bytes that could not be placed. Two parameterised tables cover declared lengths at the
 * end of a package and damage to the carried package.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "firmware/CFirmFile.h"
#include "firmware/SplitPackage.h"
#include "resources/CarriedPackage.h"
#include "resources/PackageBuilder.h"

namespace krm {
namespace {

using K = PackageKind;
using R = PackageFault::Reason;
using Slots = std::array<ComponentSlot, kComponentKinds>;

// What one slot should hold after the split: the component's offset and length in the package,
// and its version text; length 0 means not present.
struct Expected {
    size_t offset = 0;
    uint32_t length = 0;
    std::wstring version;
};

// Expected entries follow the kind numbers: TIPA, UAMC, FWUP, FQI, AGPF. A default entry stands
// for an empty slot and also asks for an empty version text, so callers pass slots that held no
// text before the split.
void ExpectSlots(const Slots& slots, const std::vector<uint8_t>& package,
                 const Expected (&expected)[kComponentKinds]) {
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        SCOPED_TRACE("slot " + std::to_string(kind));
        const Expected& e = expected[kind];
        // A mismatch here has to stop the helper, because the memcmp further down would otherwise
        // read from a slot that holds no data.
        ASSERT_EQ(slots[kind].Present(), e.length != 0);
        EXPECT_EQ(slots[kind].length, e.length);
        EXPECT_EQ(slots[kind].versionText, e.version);
        if (e.length != 0) {
            // The expected range is checked against the package first, so a wrong offset in a test
            // can't make memcmp read past the buffer.
            ASSERT_LE(e.offset + e.length, package.size());
            EXPECT_EQ(slots[kind].offset, e.offset);
            EXPECT_EQ(std::memcmp(slots[kind].data.get(), package.data() + e.offset, e.length), 0);
        }
    }
}

// The fault of a refused package: where its first unplaced bytes start, the tag there, the length
// their header declares, the bytes from there to the end, and why.
PackageFault Refused(size_t offset, std::optional<ComponentKind> kind,
                     std::optional<uint64_t> declared, size_t available, R reason,
                     int32_t check = 0) {
    PackageFault fault;
    fault.offset = offset;
    fault.kind = kind;
    fault.declared = declared;
    fault.available = available;
    fault.reason = reason;
    // The code stays 0 unless the reason is kCheckFailed, where it carries the result of the
    // component's own check.
    fault.check = check;
    return fault;
}

// A refused package leaves every slot empty and names its first unplaced bytes.
void ExpectRefused(const Slots& slots, const PackageFault& fault, const PackageFault& expected) {
    // The version texts are left out on purpose: a refused split doesn't touch them, so a slot may
    // still hold the text it had before the call.
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        EXPECT_FALSE(slots[kind].Present()) << "slot " << kind;
        EXPECT_EQ(slots[kind].length, 0u) << "slot " << kind;
    }
    EXPECT_EQ(fault.ReasonText(), expected.ReasonText());
    EXPECT_EQ(fault.offset, expected.offset);
    EXPECT_EQ(fault.TagText(), expected.TagText());
    EXPECT_EQ(fault.declared, expected.declared);
    EXPECT_EQ(fault.available, expected.available);
    EXPECT_EQ(fault.check, expected.check);
}

TEST(SplitPackage, CarriedPackageFillsSlotsOneAndTwo) {
    const std::vector<uint8_t> package = BuildCarriedPackage();
    ASSERT_EQ(package.size(), 3'030'648u);
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    // FWUP starts exactly where UAMC ends, at 2'740'312, and its 290'336 bytes run to the end of
    // the package.
    ExpectSlots(slots, package,
                {Expected{}, Expected{0, 2'740'312, L"3.13"}, Expected{2'740'312, 290'336, L"3.13"},
                 Expected{}, Expected{}});
}

// TIPA carries no length of its own and reaches to the end of the package. The FWUP behind it is
// therefore part of slot 0, 4096 + 2048 = 6144 bytes, and slot 2 stays empty. The version "0007"
// loses its leading zeros and reads "7".
TEST(SplitPackage, TipaFirstTakesTheWholePackage) {
    const std::vector<uint8_t> package = PackageBuilder()
                                             .Add(ComponentBuilder(K::Tipa, 4096).Version("0007"))
                                             .Add(ComponentBuilder(K::Fwup, 2048))
                                             .Build();
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    ExpectSlots(slots, package, {Expected{0, 6144, L"7"}, {}, {}, {}, {}});
}

// What comes before TIPA is still split off: AGPF fills 0 to 300, and TIPA takes the remaining
// 4096 + 2048 = 6144 bytes from there. In "0.12" the zero before the point stays, while "05"
// becomes "5".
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

// The first two components are whole and sound, but the third cannot be placed: nothing is.
TEST(SplitPackage, ThirdComponentUnrecognisedRefusesThePackage) {
    PackageBuilder builder;
    builder.Add(ComponentBuilder(K::Fqi, 3000).Version("123a"))
        .Add(ComponentBuilder(K::Agpf, 500).Version("42"))
        .Add(ComponentBuilder(K::Uamc, 2048).Tag("XXXX"));
    const std::vector<uint8_t> package = builder.Build();
    Slots slots;
    PackageFault fault;
    ASSERT_FALSE(SplitPackage(package, slots, &fault));
    // The offset is 3000 + 500 = 3500. With no known tag the header's layout is unknown too, so
    // neither a kind nor a declared length is reported.
    ExpectRefused(slots, fault, Refused(3500, std::nullopt, std::nullopt, 2048, R::kUnknownTag));
}

// Slots are filled by kind, not by order in the package. The offsets are running sums: 5000, 8000,
// 10000 and 10100. TIPA has to come last here, since it would swallow whatever followed it.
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
    // "UAMD" differs from a known tag in its last letter, so all four letters have to match.
    const std::vector<uint8_t> package =
        PackageBuilder().Add(ComponentBuilder(K::Uamc, 4096).Tag("UAMD")).Build();
    Slots slots;
    PackageFault fault;
    EXPECT_FALSE(SplitPackage(package, slots, &fault));
    ExpectRefused(slots, fault, Refused(0, std::nullopt, std::nullopt, 4096, R::kUnknownTag));
}

// A null pointer counts as an empty package even when a size of 100 comes with it, so the
// available length is 0. A single 'T' is not enough to be read as "TIPA" and is reported as an
// unknown tag. The same fault object serves all three calls, so each call must overwrite what the
// one before it left there.
TEST(SplitPackage, EmptyPackageIsRefused) {
    Slots slots;
    PackageFault fault;
    EXPECT_FALSE(SplitPackage(nullptr, 0, slots, &fault));
    ExpectRefused(slots, fault, Refused(0, std::nullopt, std::nullopt, 0, R::kCutShort));
    EXPECT_FALSE(SplitPackage(nullptr, 100, slots, &fault));
    ExpectRefused(slots, fault, Refused(0, std::nullopt, std::nullopt, 0, R::kCutShort));
    const uint8_t byte = 'T';
    EXPECT_FALSE(SplitPackage(&byte, 1, slots, &fault));
    ExpectRefused(slots, fault, Refused(0, std::nullopt, std::nullopt, 1, R::kUnknownTag));
}

// A component that fails its check refuses the package, with the components that pass; the
// version texts of the slots are left as they were.
TEST(SplitPackage, FailingComponentRefusesThePackage) {
    const std::vector<uint8_t> package =
        PackageBuilder()
            .Add(ComponentBuilder(K::Uamc, 4096).Version("9.99").CorruptCheckWord())
            .Add(ComponentBuilder(K::Fwup, 4096).Version("3.13").MaskKind(1))
            .Add(ComponentBuilder(K::Fqi, 4096).Version("3.13"))
            .Build();
    Slots slots;
    // The slot starts with a text of its own, which shows that a refused split keeps it instead of
    // clearing it or writing "9.99".
    slots[1].versionText = L"old";
    PackageFault fault;
    ASSERT_FALSE(SplitPackage(package, slots, &fault));
    // The available length runs from the failing component to the end of the package, not to the
    // end of the component: 3 * 4096 = 12288.
    ExpectRefused(slots, fault,
                  Refused(0, kKindUamc, 4096, 12288, R::kCheckFailed, CFirmFile::kCheckFailed));
    EXPECT_EQ(slots[1].versionText, L"old");
    EXPECT_EQ(slots[3].versionText, L"");
}

// Which of two copies of a kind would be meant is anybody's guess: neither is taken.
TEST(SplitPackage, SameKindAgainRefusesThePackage) {
    const std::vector<uint8_t> package =
        PackageBuilder()
            .Add(ComponentBuilder(K::Fwup, 2000).Version("3.11"))
            .Add(ComponentBuilder(K::Fwup, 3000).Version("3.12"))
            .Add(ComponentBuilder(K::Fwup, 1000).Version("3.99").CorruptMask())
            .Build();
    Slots slots;
    PackageFault fault;
    ASSERT_FALSE(SplitPackage(package, slots, &fault));
    // The fault points at the second copy, at 2000, with 3000 + 1000 = 4000 bytes from there to
    // the end. The third copy has a damaged mask as well, but the earlier fault is the one
    // reported.
    ExpectRefused(slots, fault, Refused(2000, kKindFwup, 3000, 4000, R::kRepeatedComponent));
}

// Five kinds, none repeated and "TIPA" last: a sixth component is always a repeated one.
TEST(SplitPackage, AtMostFiveComponents) {
    PackageBuilder builder;
    for (int i = 1; i <= 6; ++i) {
        builder.Add(ComponentBuilder(K::Agpf, 40).Version("0" + std::to_string(i)));
    }
    const std::vector<uint8_t> package = builder.Build();
    Slots slots;
    PackageFault fault;
    ASSERT_FALSE(SplitPackage(package, slots, &fault));
    // The second component is already the repeat, so the fault sits at 40 with five components of
    // 40 bytes, 200 in all, still to come.
    ExpectRefused(slots, fault, Refused(40, kKindAgpf, 40, 200, R::kRepeatedComponent));
}

// Bytes behind the last component refuse the package: too few for a header are trailing bytes,
// enough for one read as a component whose tag is not known.
TEST(SplitPackage, TrailingBytesRefuseThePackage) {
    for (const auto& [size, reason] :
         {std::pair{size_t{99}, R::kTrailingBytes}, std::pair{size_t{100}, R::kUnknownTag}}) {
        SCOPED_TRACE(size);
        // The filler matches no tag. With 99 bytes there is no room for a 100-byte header, so they
        // are only trailing bytes; one more byte turns them into a component with an unknown tag.
        const std::vector<uint8_t> junk(size, 0xEE);
        const std::vector<uint8_t> package =
            PackageBuilder().Add(ComponentBuilder(K::Fwup, 2048)).Add(junk).Build();
        Slots slots;
        PackageFault fault;
        ASSERT_FALSE(SplitPackage(package, slots, &fault));
        ExpectRefused(slots, fault, Refused(2048, std::nullopt, std::nullopt, size, reason));
    }
}

// Declared lengths behind a sound first component: one that cannot be honoured, or a component
// that is whole but fails its check, refuses the package; a whole, sound one is placed.
struct LengthCase {
    const char* name;
    std::vector<uint8_t> tail;          // behind a valid 2048-byte "FWUP" at offset 0
    std::optional<R> refusal;           // none: the tail's component is placed
    std::optional<ComponentKind> kind;  // of the tail's component; none for no tag
    // This is the length of the whole component, not the raw field. The AGPF field leaves out its
    // 12-byte header, so a field of 89 means 101 bytes. It has 64 bits because 0xFFFFFFFF + 12
    // doesn't fit in 32.
    std::optional<uint64_t> declared;
    std::wstring version;  // of the placed component
    int32_t check;         // of the refused component
};

// GoogleTest calls this when it prints a parameter; without it a failure would dump the raw bytes
// of the struct.
void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.name;
}

// Shortens a finished component. The length field is left alone, so the header, where it survives,
// still declares the full size.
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
    PackageFault fault;
    const bool split = SplitPackage(exact.get(), package.size(), slots, &fault);
    // This must be fatal: the lines below read c.kind, which has a value in the accepted cases but
    // not in every refused one.
    ASSERT_EQ(split, !c.refusal.has_value());
    if (c.refusal) {
        // The FWUP in front is sound in every case, so the fault starts at 2048 and the available
        // length is the size of the tail.
        ExpectRefused(slots, fault,
                      Refused(2048, c.kind, c.declared, c.tail.size(), *c.refusal, c.check));
        return;
    }
    Expected expected[kComponentKinds] = {};
    expected[2] = Expected{0, 2048, L"3.12"};
    // The tail's component is expected in the slot of its own kind and fills the package to the
    // end, so its length is the tail's size.
    expected[static_cast<size_t>(*c.kind)] =
        Expected{2048, static_cast<uint32_t>(c.tail.size()), c.version};
    ExpectSlots(slots, package, expected);
}

constexpr uint64_t kHuge = 0xFFFFFFFF;
constexpr int32_t kInvalid = CFirmFile::kInvalid;

// A length that the kind can't have is kBadLength, and a possible one that runs past the end is
// kCutShort. For UAMC in 1000 bytes, 99 is below the 100-byte header and bad, while 1001 is
// possible but one byte short. Cut to 99 bytes the tag can still be read, so the kind is known but
// not the length; cut to 67 even the tag is incomplete. TIPA has no length field, so its declared
// length is whatever remains.
INSTANTIATE_TEST_SUITE_P(
    Lengths, LengthCases,
    testing::Values(
        LengthCase{"UamcZero", ComponentBuilder(K::Uamc, 1000).LengthField(0).Build(),
                   R::kBadLength, kKindUamc, 0, L"", 0},
        LengthCase{"UamcPastEnd", ComponentBuilder(K::Uamc, 1000).LengthField(1001).Build(),
                   R::kCutShort, kKindUamc, 1001, L"", 0},
        LengthCase{"UamcHuge", ComponentBuilder(K::Uamc, 1000).LengthField(kHuge).Build(),
                   R::kBadLength, kKindUamc, kHuge, L"", 0},
        LengthCase{"UamcBelowHeader", ComponentBuilder(K::Uamc, 1000).LengthField(99).Build(),
                   R::kBadLength, kKindUamc, 99, L"", 0},
        LengthCase{"UamcHeaderCut", Cut(ComponentBuilder(K::Uamc, 1000).Build(), 99), R::kCutShort,
                   kKindUamc, std::nullopt, L"", 0},
        LengthCase{"UamcTagCut", Cut(ComponentBuilder(K::Uamc, 1000).Build(), 67),
                   R::kTrailingBytes, std::nullopt, std::nullopt, L"", 0},
        LengthCase{"AgpfPastEnd", ComponentBuilder(K::Agpf, 100).LengthField(89).Build(),
                   R::kCutShort, kKindAgpf, 101, L"", 0},
        LengthCase{"AgpfHuge", ComponentBuilder(K::Agpf, 100).LengthField(kHuge).Build(),
                   R::kBadLength, kKindAgpf, kHuge + 12, L"", 0},
        LengthCase{"AgpfHeaderCut", Cut(ComponentBuilder(K::Agpf, 100).Build(), 11), R::kCutShort,
                   kKindAgpf, std::nullopt, L"", 0},
        LengthCase{"AgpfExact", ComponentBuilder(K::Agpf, 100).Version("33").Build(), std::nullopt,
                   kKindAgpf, 100, L"33", 0},
        LengthCase{"AgpfHeaderOnly", ComponentBuilder(K::Agpf, 12).Version("07").Build(),
                   std::nullopt, kKindAgpf, 12, L"7", 0},
        // Sound length, too short for the check: whole, but Check refuses it.
        LengthCase{"UamcShorterThanCheck", ComponentBuilder(K::Uamc, 200).Build(), R::kCheckFailed,
                   kKindUamc, 200, L"", kInvalid},
        LengthCase{"UamcHeaderOnly", ComponentBuilder(K::Uamc, 100).Build(), R::kCheckFailed,
                   kKindUamc, 100, L"", kInvalid},
        LengthCase{"FqiExactEnd", ComponentBuilder(K::Fqi, 1000).Version("0.50").Build(),
                   std::nullopt, kKindFqi, 1000, L"0.50", 0},
        // A "TIPA" whose version record runs past the end: whole, but Check refuses it.
        LengthCase{"TipaRecordPastEnd", ComponentBuilder(K::Tipa, 200).TipaMarker(150).Build(),
                   R::kCheckFailed, kKindTipa, 200, L"", kInvalid},
        LengthCase{"TipaTagOnly", ComponentBuilder(K::Tipa, 4).Build(), R::kCheckFailed, kKindTipa,
                   4, L"", kInvalid},
        LengthCase{"TipaAboveItsLimit", ComponentBuilder(K::Tipa, 0x80001).Build(), R::kBadLength,
                   kKindTipa, 0x80001, L"", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The carried package, damaged the ways a download or a copy damages a file. Each is refused
// whole, naming its first unplaced bytes, unless what is left is itself a whole package.
struct DamageCase {
    const char* name;
    // Edits a private copy of the carried package in place and may change its size.
    std::function<void(std::vector<uint8_t>&)> damage;
    std::optional<PackageFault> fault;  // none: accepted
    // Read for accepted packages alone, so the refused cases leave it empty.
    std::vector<size_t> placed;         // the kinds of an accepted package
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr size_t kU = kCarriedUamcSize;
constexpr size_t kF = kCarriedFwupSize;
constexpr size_t kWhole = kCarriedPackageSize;

// The size is captured by value because the returned function runs long after this call has ended.
// It is meant for sizes below the current one, since resize would pad a longer one with zeros.
std::function<void(std::vector<uint8_t>&)> CutTo(size_t size) {
    return [size](std::vector<uint8_t>& bytes) { bytes.resize(size); };
}

std::function<void(std::vector<uint8_t>&)> FwupLengthField(uint32_t value) {
    return [value](std::vector<uint8_t>& bytes) {
        // The field is stored lowest byte first. The true length 290'336 is 0x00046E20, held as 20
        // 6E 04 00, so kF + 1 changes just the first byte to 21.
        for (size_t i = 0; i < 4; ++i) {
            bytes[kU + kHeaderLengthOffset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
}

// The added bytes are zeros, which match no tag. As with other filler, 16 of them are too few for
// a header, and 4096 are read as a component with an unknown tag.
std::function<void(std::vector<uint8_t>&)> Append(size_t size) {
    return [size](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() + size, 0); };
}

class DamagedPackages : public testing::TestWithParam<DamageCase> {
  protected:
    // The package is about 3 MB, so it is built once and shared by the cases. It is const, and the
    // test copies it before damaging it, so no case sees the damage of another.
    static const std::vector<uint8_t>& Carried() {
        static const std::vector<uint8_t> carried = BuildCarriedPackage();
        return carried;
    }
};

TEST_P(DamagedPackages, AreRefusedWholeOrAcceptedWhole) {
    const DamageCase& c = GetParam();
    std::vector<uint8_t> package = Carried();
    c.damage(package);
    Slots slots;
    PackageFault fault;
    const bool split = SplitPackage(package, slots, &fault);
    ASSERT_EQ(split, !c.fault.has_value()) << fault.Describe();
    if (c.fault) {
        ExpectRefused(slots, fault, *c.fault);
        return;
    }
    size_t consumed = 0;
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        const bool expected = std::find(c.placed.begin(), c.placed.end(), kind) != c.placed.end();
        ASSERT_EQ(slots[kind].Present(), expected) << "slot " << kind;
        consumed += slots[kind].length;
    }
    // The lengths of all slots together must equal the package size, so an accepted package has no
    // byte that was silently dropped.
    EXPECT_EQ(consumed, package.size());
}

// Offsets count from the start of the package and available lengths from the fault to its end.
// CutInFwup, for example, leaves 2'900'000 - 2'740'312 = 159'688 bytes of a component that
// declares 290'336. A flipped payload bit fails the checksum with CFirmFile::kCheckFailed, while a
// mask kind of 3 gives kInvalid.
INSTANTIATE_TEST_SUITE_P(
    Carried, DamagedPackages,
    testing::Values(
        DamageCase{"CutBeforeTheFirstTag",
                   CutTo(40),
                   Refused(0, std::nullopt, std::nullopt, 40, R::kUnknownTag),
                   {}},
        DamageCase{"CutInTheFirstHeader",
                   CutTo(80),
                   Refused(0, kKindUamc, std::nullopt, 80, R::kCutShort),
                   {}},
        DamageCase{
            "CutInUamc", CutTo(1'000'000), Refused(0, kKindUamc, kU, 1'000'000, R::kCutShort), {}},
        // A cut exactly behind UAMC leaves a whole package of one component.
        DamageCase{"CutAtTheBoundary", CutTo(kU), std::nullopt, {kKindUamc}},
        DamageCase{"CutJustPastTheBoundary",
                   CutTo(kU + 10),
                   Refused(kU, std::nullopt, std::nullopt, 10, R::kTrailingBytes),
                   {}},
        DamageCase{"CutInTheFwupHeader",
                   CutTo(kU + 80),
                   Refused(kU, kKindFwup, std::nullopt, 80, R::kCutShort),
                   {}},
        DamageCase{"CutInFwup",
                   CutTo(2'900'000),
                   Refused(kU, kKindFwup, kF, 2'900'000 - kU, R::kCutShort),
                   {}},
        DamageCase{"LastByteMissing",
                   CutTo(kWhole - 1),
                   Refused(kU, kKindFwup, kF, kF - 1, R::kCutShort),
                   {}},
        DamageCase{"FwupTagDamaged",
                   [](auto& bytes) { bytes[kU + kHeaderTagOffset] ^= 0x20; },
                   Refused(kU, std::nullopt, std::nullopt, kF, R::kUnknownTag),
                   {}},
        DamageCase{"FwupLengthPastTheEnd",
                   FwupLengthField(kF + 1),
                   Refused(kU, kKindFwup, kF + 1, kF, R::kCutShort),
                   {}},
        DamageCase{"FwupLengthAboveItsLimit",
                   FwupLengthField(0xFFFFFFFF),
                   Refused(kU, kKindFwup, 0xFFFFFFFF, kF, R::kBadLength),
                   {}},
        DamageCase{"FwupLengthBelowItsHeader",
                   FwupLengthField(64),
                   Refused(kU, kKindFwup, 64, kF, R::kBadLength),
                   {}},
        DamageCase{"FewBytesAppended",
                   Append(16),
                   Refused(kWhole, std::nullopt, std::nullopt, 16, R::kTrailingBytes),
                   {}},
        DamageCase{"ManyBytesAppended",
                   Append(4096),
                   Refused(kWhole, std::nullopt, std::nullopt, 4096, R::kUnknownTag),
                   {}},
        DamageCase{"FwupRepeated",
                   [](auto& bytes) {
                       // FWUP is copied out first because a vector can't insert a range of itself:
                       // growing it may move the storage and leave the source iterators dangling.
                       const std::vector<uint8_t> fwup(bytes.begin() + kU, bytes.end());
                       bytes.insert(bytes.end(), fwup.begin(), fwup.end());
                   },
                   Refused(kWhole, kKindFwup, kF, kF, R::kRepeatedComponent),
                   {}},
        DamageCase{"FwupPayloadDamaged",
                   [](auto& bytes) { bytes[kU + kF / 2] ^= 0x10; },
                   Refused(kU, kKindFwup, kF, kF, R::kCheckFailed, CFirmFile::kCheckFailed),
                   {}},
        DamageCase{"FwupMaskKindWrong",
                   [](auto& bytes) { bytes[kU + kMaskKindOffset] = 3; },
                   Refused(kU, kKindFwup, kF, kF, R::kCheckFailed, CFirmFile::kInvalid),
                   {}},
        // Six components: the carried two, then four more of the kinds left, one repeated.
        DamageCase{"SixComponents",
                   [](auto& bytes) {
                       PackageBuilder more;
                       // The carried bytes go in front unchanged, so the added components start at
                       // kWhole. The second FQI follows at 2048 + 100 = 2148 behind that, with its
                       // own 2048 bytes and the 1000 of TIPA still available, 3048 together.
                       more.Add(bytes)
                           .Add(ComponentBuilder(K::Fqi, 2048))
                           .Add(ComponentBuilder(K::Agpf, 100))
                           .Add(ComponentBuilder(K::Fqi, 2048))
                           .Add(ComponentBuilder(K::Tipa, 1000));
                       bytes = more.Build();
                   },
                   Refused(kWhole + 2148, kKindFqi, 2048, 3048, R::kRepeatedComponent),
                   {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The slots of a split outlive the package buffer and are copies of it.
TEST(SplitPackage, SlotsAreCopies) {
    std::vector<uint8_t> package = PackageBuilder().Add(ComponentBuilder(K::Fwup, 2048)).Build();
    // A second copy is needed for comparison, because the package itself is overwritten with zeros
    // before the last check.
    const std::vector<uint8_t> before = package;
    Slots slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    EXPECT_EQ(package, before);
    // A different address alone would not prove a full copy, so the buffer is then zeroed and the
    // slot has to keep the old bytes.
    EXPECT_NE(slots[2].data.get(), package.data());
    package.assign(package.size(), 0);
    EXPECT_EQ(std::memcmp(slots[2].data.get(), before.data(), before.size()), 0);
}

}  // namespace
}  // namespace krm
