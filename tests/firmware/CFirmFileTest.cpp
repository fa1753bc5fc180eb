/*
 * Checks how CFirmFile recognises a component, verifies its integrity, reads its version and keeps
 * a copy. ComponentBuilder makes a valid component of a given kind and size, and its further calls
 * break or change one property at a time. Most cases run through one parameterised test, which
 * compares result, type, version and copied bytes. Sub-files have their own parser entry, builder
 * and suite. The remaining tests cover what one object keeps or replaces over several calls, and
 * that the caller's buffer comes back unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "firmware/CFirmFile.h"
#include "firmware/ComponentKind.h"
#include "resources/ComponentBuilder.h"
#include "resources/SubFile.h"

namespace krm {
namespace {

// Reads up to the first zero byte, so it relies on the version array being terminated. A version
// that begins with a zero byte gives an empty string.
std::string VersionOf(const CFirmFile& file) {
    return std::string(reinterpret_cast<const char*>(file.GetVersion().data()));
}

// Parses a copy of `bytes` and checks that the buffer comes back byte for byte.
int32_t ParseRestoring(CFirmFile& file, std::vector<uint8_t> bytes) {
    // The parser gets a writable buffer, so the copy taken here is what proves that it leaves no
    // change behind, whatever the result.
    const std::vector<uint8_t> before = bytes;
    const int32_t result = file.Parse(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, before) << "buffer not restored, result " << result;
    return result;
}

// One component and what parsing it must give. A failure can still come with a type: a kind that
// was recognised but failed its later checks keeps its number, while -1 means that no kind
// matched.
struct ParseCase {
    const char* name;
    ComponentBuilder component;
    int32_t result;
    int32_t type;         // after the call
    std::string version;  // when result is 0
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of dumping
// the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCases, GivesResultTypeAndVersion) {
    const ParseCase& c = GetParam();
    const std::vector<uint8_t> bytes = c.component.Build();
    CFirmFile file;
    // A fresh object is used for each case, so the type and data seen afterwards come from this
    // one call.
    ASSERT_EQ(ParseRestoring(file, bytes), c.result);
    EXPECT_EQ(file.GetType(), c.type);
    if (c.result == CFirmFile::kOk) {
        // For Agpf the text comes from a single byte, each half added to the character 0: 0x05
        // reads "05", and 0xAF reads ":?", since 10 and 15 lie beyond the digits.
        EXPECT_EQ(VersionOf(file), c.version);
        uint32_t length = 0;
        const uint8_t* data = file.GetData(&length);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(length, bytes.size());
        EXPECT_EQ(std::memcmp(data, bytes.data(), length), 0);
        // The text takes at most eight characters, and the two bytes behind it must stay zero as
        // its end.
        EXPECT_EQ(file.GetVersion().data()[8], 0);
        EXPECT_EQ(file.GetVersion().data()[9], 0);
    } else {
        // No earlier parse has succeeded on this object, so there is no copy to return.
        EXPECT_EQ(file.GetData(), nullptr);
    }
}

using K = PackageKind;
constexpr int32_t kOk = CFirmFile::kOk;
constexpr int32_t kBad = CFirmFile::kInvalid;
constexpr int32_t kCrc = CFirmFile::kCheckFailed;

// Per the reader's steps; "flag 0" means the integrity check is disabled.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ParseCases,
    testing::Values(
        ParseCase{"Tipa", ComponentBuilder(K::Tipa, 4096).Version("0012"), kOk, 0, "0012"},
        ParseCase{"Uamc", ComponentBuilder(K::Uamc, 4096), kOk, 1, "3.13"},
        ParseCase{"Fwup", ComponentBuilder(K::Fwup, 2048).Version("3.12"), kOk, 2, "3.12"},
        ParseCase{"Fqi", ComponentBuilder(K::Fqi, 1000).Version("123a"), kOk, 3, "123a"},
        ParseCase{"Agpf", ComponentBuilder(K::Agpf, 100).Version("12"), kOk, 4, "12"},
        ParseCase{"AgpfHeaderOnly", ComponentBuilder(K::Agpf, 12).AgpfVersionByte(0x05), kOk, 4,
                  "05"},
        ParseCase{"AgpfNonDecimalNibbles", ComponentBuilder(K::Agpf, 20).AgpfVersionByte(0xAF), kOk,
                  4, ":?"},
        // The last payload word is partial: it reaches into the check flag and check word.
        ParseCase{"PartialWord1", ComponentBuilder(K::Uamc, 545), kOk, 1, "3.13"},
        ParseCase{"PartialWord2", ComponentBuilder(K::Fwup, 546), kOk, 2, "3.13"},
        ParseCase{"PartialWord3", ComponentBuilder(K::Fqi, 547), kOk, 3, "3.13"},
        ParseCase{"EmptyPayload", ComponentBuilder(K::Uamc, 544), kOk, 1, "3.13"},
        ParseCase{"OtherMask", ComponentBuilder(K::Uamc, 777).Mask(0xFFFFFFFF, 0), kOk, 1, "3.13"},
        ParseCase{"ZeroMask", ComponentBuilder(K::Fwup, 4096).Mask(0, 0), kOk, 2, "3.13"}),
    [](const auto& p) { return std::string(p.param.name); });

// Two failures are kept apart: a wrong check word or mask gives kCheckFailed, and an unusable mask
// kind gives kInvalid. Both happen after the kind is recognised, so the type is set. Any flag
// other than 0 turns the check on, which is why 0x8000 is tried both intact and broken.
INSTANTIATE_TEST_SUITE_P(
    Integrity, ParseCases,
    testing::Values(
        ParseCase{"CheckWordOff", ComponentBuilder(K::Uamc, 4096).CorruptCheckWord(), kCrc, 1, ""},
        ParseCase{"MaskOff", ComponentBuilder(K::Fwup, 4096).CorruptMask(), kCrc, 2, ""},
        ParseCase{"CheckWordOffPartial", ComponentBuilder(K::Fqi, 1003).CorruptCheckWord(), kCrc, 3,
                  ""},
        ParseCase{"MaskKind3", ComponentBuilder(K::Uamc, 4096).MaskKind(3), kBad, 1, ""},
        ParseCase{"MaskKind0", ComponentBuilder(K::Fqi, 4096).MaskKind(0), kBad, 3, ""},
        // Check flag 0: no checksum, and the mask kind is not even read.
        ParseCase{"Flag0SkipsCheck",
                  ComponentBuilder(K::Uamc, 4096).CheckFlag(0).Patch(2000, "garbage"), kOk, 1,
                  "3.13"},
        ParseCase{"Flag0SkipsMaskKind", ComponentBuilder(K::Fwup, 4096).CheckFlag(0).MaskKind(7),
                  kOk, 2, "3.13"},
        ParseCase{"AnyFlagChecks", ComponentBuilder(K::Fwup, 4096).CheckFlag(0x8000), kOk, 2,
                  "3.13"},
        ParseCase{"AnyFlagChecksBroken",
                  ComponentBuilder(K::Fwup, 4096).CheckFlag(0x8000).CorruptCheckWord(), kCrc, 2,
                  ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Each limit is inclusive and is tried at the exact size and one byte above: 5,242,880 is 5 MiB,
// 3,145,728 is 3 MiB and 524,288 is 512 KiB. One byte too many gives type -1, so size is part of
// recognising the kind. The Uamc case with flag 0 shows that the limit holds even when the
// integrity check is off.
INSTANTIATE_TEST_SUITE_P(
    SizeLimits, ParseCases,
    testing::Values(ParseCase{"UamcAtLimitFlag0", ComponentBuilder(K::Uamc, 5'242'880).CheckFlag(0),
                              kOk, 1, "3.13"},
                    ParseCase{"UamcOverLimitFlag0",
                              ComponentBuilder(K::Uamc, 5'242'881).CheckFlag(0), kBad, -1, ""},
                    ParseCase{"UamcAtLimitSealed", ComponentBuilder(K::Uamc, 5'242'880), kOk, 1,
                              "3.13"},
                    ParseCase{"FwupAtLimit", ComponentBuilder(K::Fwup, 524'288), kOk, 2, "3.13"},
                    ParseCase{"FwupOverLimit", ComponentBuilder(K::Fwup, 524'289), kBad, -1, ""},
                    ParseCase{"FqiAtLimit", ComponentBuilder(K::Fqi, 3'145'728), kOk, 3, "3.13"},
                    ParseCase{"FqiOverLimit", ComponentBuilder(K::Fqi, 3'145'729), kBad, -1, ""},
                    ParseCase{"TipaAtLimit", ComponentBuilder(K::Tipa, 524'288), kOk, 0, "3.13"},
                    ParseCase{"TipaOverLimit", ComponentBuilder(K::Tipa, 524'289), kBad, -1, ""},
                    ParseCase{"AgpfAtLimit", ComponentBuilder(K::Agpf, 524'288), kOk, 4, "13"},
                    ParseCase{"AgpfOverLimit", ComponentBuilder(K::Agpf, 524'289), kBad, -1, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The record may start up to 7 bytes after the marker; 8 is too far. It needs 81 bytes: with a
// 4-byte tag and a 4-byte marker, 89 bytes in total are enough and 88 are not. The check flag lies
// 32 bytes before the end, so in the Uamc fallback case the two zero bytes at 4064 of 4096 turn
// the check off, as the patched component has no valid seal.
INSTANTIATE_TEST_SUITE_P(
    Tipa, ParseCases,
    testing::Values(
        ParseCase{"RecordShift7", ComponentBuilder(K::Tipa, 4096).TipaMarker(300, 7), kOk, 0,
                  "3.13"},
        ParseCase{"RecordShift8", ComponentBuilder(K::Tipa, 4096).TipaMarker(300, 8), kBad, -1, ""},
        ParseCase{"NoMarker", ComponentBuilder(K::Tipa, 4096).NoMarker(), kBad, -1, ""},
        ParseCase{"NoMon1", ComponentBuilder(K::Tipa, 4096).TipaRecordTag("MON2"), kBad, -1, ""},
        ParseCase{"FormatNot2", ComponentBuilder(K::Tipa, 4096).TipaFormatChar('3'), kBad, -1, ""},
        // Without a valid record, a kind 1 to 3 tag at offset 64 decides.
        ParseCase{"NoMon1ButUamcTag",
                  ComponentBuilder(K::Tipa, 4096)
                      .TipaRecordTag("MON2")
                      .Patch(64, "UAMC1.00")
                      .Patch(4064, std::string(2, '\0')),
                  kOk, 1, "1.00"},
        // Only the first marker counts.
        ParseCase{"FirstMarkerOnly",
                  ComponentBuilder(K::Tipa, 4096).TipaMarker(1000).Patch(500, "\x01QVZ"), kBad, -1,
                  ""},
        // Marker at the very end, record cut off, or record ending exactly at the end.
        ParseCase{"MarkerAtEnd", ComponentBuilder(K::Tipa, 4096).TipaMarker(4092), kBad, -1, ""},
        ParseCase{"RecordCutShort", ComponentBuilder(K::Tipa, 4 + 4 + 80).TipaMarker(4), kBad, -1,
                  ""},
        ParseCase{"RecordToTheEnd", ComponentBuilder(K::Tipa, 4 + 4 + 81).TipaMarker(4), kOk, 0,
                  "3.13"},
        ParseCase{"RecordStartCutShort", ComponentBuilder(K::Tipa, 4096).TipaMarker(4090, 4), kBad,
                  -1, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Format 3 is refused unless a tag at offset 64 names another kind. In that fallback the flag at
// 168, which is 200 less 32, is cleared so that no check runs. The header is 12 bytes, so 11 are
// too few, while the suite of good kinds accepts exactly 12.
INSTANTIATE_TEST_SUITE_P(
    Agpf, ParseCases,
    testing::Values(ParseCase{"Format3", ComponentBuilder(K::Agpf, 100).AgpfFormat(3), kBad, -1,
                              ""},
                    ParseCase{"Format3ButFwupTag",
                              ComponentBuilder(K::Agpf, 200)
                                  .AgpfFormat(3)
                                  .Patch(64, "FWUP2.00")
                                  .Patch(168, std::string(2, '\0')),
                              kOk, 2, "2.00"},
                    ParseCase{"ShorterThanHeader", ComponentBuilder(K::Agpf, 11), kBad, -1, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// Lengths the format leaves open: too short for the fields a kind needs.
INSTANTIATE_TEST_SUITE_P(
    Short, ParseCases,
    testing::Values(ParseCase{"UamcShorterThanHeader", ComponentBuilder(K::Uamc, 99), kBad, -1, ""},
                    // 100 bytes: the check flag (bytes 68-69) is the version text, non-zero.
                    ParseCase{"UamcHeaderFlagSet", ComponentBuilder(K::Uamc, 100), kBad, 1, ""},
                    ParseCase{"UamcHeaderFlag0",
                              ComponentBuilder(K::Uamc, 100)
                                  .Version(std::string("\0\0"
                                                       "13",
                                                       4)),
                              kOk, 1, ""},
                    ParseCase{"FwupFlagSetShort", ComponentBuilder(K::Fwup, 543), kBad, 2, ""},
                    ParseCase{"FwupFlag0Short", ComponentBuilder(K::Fwup, 300).CheckFlag(0), kOk, 2,
                              "3.13"},
                    ParseCase{"TipaTagOnly", ComponentBuilder(K::Tipa, 4), kBad, -1, ""},
                    ParseCase{"TipaCutTag", ComponentBuilder(K::Tipa, 3), kBad, -1, ""},
                    ParseCase{"Nothing", ComponentBuilder(K::Uamc, 0), kBad, -1, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The length starts at 123 to prove that GetData writes 0 when it has no data, rather than leaving
// the caller's value in place.
TEST(CFirmFile, StartsEmpty) {
    CFirmFile file;
    EXPECT_EQ(file.GetType(), CFirmFile::kTypeNone);
    uint32_t length = 123;
    EXPECT_EQ(file.GetData(&length), nullptr);
    EXPECT_EQ(length, 0u);
    for (uint8_t b : file.GetVersion()) {
        EXPECT_EQ(b, 0);
    }
}

// A null buffer must be refused before it is read, even when the length claims that there are 4096
// bytes.
TEST(CFirmFile, NullBufferIsInvalid) {
    CFirmFile file;
    EXPECT_EQ(file.Parse(nullptr, 0), CFirmFile::kInvalid);
    EXPECT_EQ(file.Parse(nullptr, 4096), CFirmFile::kInvalid);
    EXPECT_EQ(file.ParseSubFile(nullptr, 0), CFirmFile::kInvalid);
    EXPECT_EQ(file.ParseSubFile(nullptr, 4096), CFirmFile::kInvalid);
}

// A new file replaces the old one only once it has passed its checks. ParseCases shows that a
// failed check can still set a type, so callers have to go by the result and not take the type as
// proof of a loaded file.
TEST(CFirmFile, FailedParseKeepsEarlierCopyAndVersion) {
    CFirmFile file;
    std::vector<uint8_t> good = ComponentBuilder(PackageKind::Fwup, 2048).Version("3.12").Build();
    ASSERT_EQ(file.Parse(good.data(), good.size()), CFirmFile::kOk);
    std::vector<uint8_t> bad = ComponentBuilder(PackageKind::Uamc, 4096).CorruptCheckWord().Build();
    EXPECT_EQ(file.Parse(bad.data(), bad.size()), CFirmFile::kCheckFailed);
    uint32_t length = 0;
    const uint8_t* data = file.GetData(&length);
    ASSERT_EQ(length, good.size());
    EXPECT_EQ(std::memcmp(data, good.data(), length), 0);
    EXPECT_EQ(VersionOf(file), "3.12");
}

// The second component is smaller and its version shorter, so leftovers would show: a version
// written over "0001" without clearing would read "4201".
TEST(CFirmFile, LaterParseReplacesCopyAndVersion) {
    CFirmFile file;
    std::vector<uint8_t> first = ComponentBuilder(PackageKind::Tipa, 4096).Version("0001").Build();
    std::vector<uint8_t> second = ComponentBuilder(PackageKind::Agpf, 64).Version("42").Build();
    ASSERT_EQ(file.Parse(first.data(), first.size()), CFirmFile::kOk);
    ASSERT_EQ(file.Parse(second.data(), second.size()), CFirmFile::kOk);
    EXPECT_EQ(file.GetType(), 4);
    EXPECT_EQ(VersionOf(file), "42");
    uint32_t length = 0;
    file.GetData(&length);
    EXPECT_EQ(length, 64u);
}

// A byte changed anywhere in the first length - 28 bytes of a sealed component fails it, one
// changed in the last 28 does not; the buffer always comes back unchanged.
TEST(CFirmFile, BufferRestoredOnEveryPath) {
    const std::vector<uint8_t> sealed = ComponentBuilder(PackageKind::Fqi, 1001).Build();
    // Every third byte is enough to reach each region. The border is at 1001 - 28 = 973, so 972 is
    // the last byte tried that must fail and 975 the first that must pass.
    for (size_t i = 0; i < sealed.size(); i += 3) {
        std::vector<uint8_t> bytes = sealed;
        // XOR with a non-zero value changes the byte whatever it was, so no round tests an intact
        // component by accident.
        bytes[i] ^= 0x5A;
        // A new object for each round keeps an earlier success from affecting the result.
        CFirmFile file;
        const int32_t result = ParseRestoring(file, bytes);
        // The tag and the mask kind give -5, every other byte the check covers -7.
        if (i < sealed.size() - 28) {
            EXPECT_NE(result, CFirmFile::kOk) << i;
        } else {
            EXPECT_EQ(result, CFirmFile::kOk) << i;
        }
    }
}

// The bytes are built when the case runs, not when every test process starts.
struct SubFileCase {
    const char* name;
    // Two cases need payloads of about 1 MiB. GoogleTest creates parameter values even for tests
    // that are filtered out, so storing a function keeps those buffers from being built each time.
    std::function<std::vector<uint8_t>()> build;
    int32_t result;
};

void PrintTo(const SubFileCase& c, std::ostream* os) {
    *os << c.name;
}

// The bytes run 1, 8, 15 and so on, modulo 256. As 7 is odd, all 256 values occur before the
// pattern repeats, so a copy taken at a slightly wrong offset does not compare equal.
std::vector<uint8_t> Payload(size_t n) {
    std::vector<uint8_t> payload(n);
    for (size_t i = 0; i < n; ++i) {
        payload[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return payload;
}

// Takes the bytes by value, so the caller's vector stays intact. The offset must lie inside the
// vector, as it is not checked.
std::vector<uint8_t> Edited(std::vector<uint8_t> bytes, size_t offset, uint8_t value) {
    bytes[offset] = value;
    return bytes;
}

// Cuts the end off or adds zero bytes, without touching any length stored in the header.
std::vector<uint8_t> Resized(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

class SubFileCases : public testing::TestWithParam<SubFileCase> {};

// Sub-files lose their 24-byte header: the kept copy is the payload alone, whereas Parse keeps the
// whole component. On failure the type stays kTypeNone.
TEST_P(SubFileCases, GivesResult) {
    const SubFileCase& c = GetParam();
    const std::vector<uint8_t> bytes = c.build();
    CFirmFile file;
    ASSERT_EQ(file.ParseSubFile(bytes.data(), bytes.size()), c.result);
    if (c.result == CFirmFile::kOk) {
        EXPECT_EQ(file.GetType(), CFirmFile::kTypeSubFile);
        uint32_t length = 0;
        const uint8_t* data = file.GetData(&length);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(length, bytes.size() - 24);
        EXPECT_EQ(std::memcmp(data, bytes.data() + 24, length), 0);
    } else {
        EXPECT_EQ(file.GetType(), CFirmFile::kTypeNone);
    }
}

// A payload of 10 bytes makes a file of 34, so 35 and 33 are one byte off in each direction; the
// size must match exactly. The payload limit is 0x100000 bytes, inclusive, and an empty payload is
// allowed. A header cut to 23 bytes must be refused, and so must a valid component, since the two
// formats have separate entry points.
INSTANTIATE_TEST_SUITE_P(
    SubFile, SubFileCases,
    testing::Values(
        SubFileCase{"Small", [] { return BuildSubFile(Payload(10), 0x12345678); }, CFirmFile::kOk},
        SubFileCase{"EmptyPayload", [] { return BuildSubFile({}); }, CFirmFile::kOk},
        SubFileCase{"AtLimit", [] { return BuildSubFile(Payload(0x100000)); }, CFirmFile::kOk},
        SubFileCase{"OverLimit", [] { return BuildSubFile(Payload(0x100001)); },
                    CFirmFile::kInvalid},
        SubFileCase{"WrongMagic", [] { return Edited(BuildSubFile(Payload(10)), 3, 'N'); },
                    CFirmFile::kInvalid},
        SubFileCase{"Wrong2000", [] { return Edited(BuildSubFile(Payload(10)), 19, '1'); },
                    CFirmFile::kInvalid},
        SubFileCase{"OneByteMore", [] { return Resized(BuildSubFile(Payload(10)), 35); },
                    CFirmFile::kInvalid},
        SubFileCase{"OneByteLess", [] { return Resized(BuildSubFile(Payload(10)), 33); },
                    CFirmFile::kInvalid},
        SubFileCase{"HeaderCut", [] { return Resized(BuildSubFile({}), 23); }, CFirmFile::kInvalid},
        SubFileCase{"HugeLength", [] { return Edited(BuildSubFile(Payload(10)), 23, 0xFF); },
                    CFirmFile::kInvalid},
        SubFileCase{"Component", [] { return ComponentBuilder(PackageKind::Fwup, 4096).Build(); },
                    CFirmFile::kInvalid}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace krm
