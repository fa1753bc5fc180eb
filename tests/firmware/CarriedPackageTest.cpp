// The carried package as the program finds it: resource "BIN" 131 through the resources seam.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "firmware/CFirmFile.h"
#include "firmware/SplitPackage.h"
#include "platform/Resources.h"
#include "resources/CarriedPackage.h"

namespace krm {
namespace {

// The size equals the two components together: 2'740'312 + 290'336 = 3'030'648. It is an ASSERT
// because a resource that isn't found comes back as an empty span, and memcmp would then read from
// it.
TEST(CarriedPackage, EmbeddedAsBin131) {
    const std::span<const uint8_t> package = Resources::Find("BIN", 131);
    ASSERT_EQ(package.size(), 3'030'648u);
    const std::vector<uint8_t> expected = BuildCarriedPackage();
    EXPECT_EQ(std::memcmp(package.data(), expected.data(), expected.size()), 0);
}

// The slot index is the component kind, so 0, 3 and 4 stay empty while UAMC lands in 1 and FWUP in
// 2. Their two lengths add up to the whole package, so no byte is left over.
TEST(CarriedPackage, SplitsIntoUamcAndFwupThatPassTheCheck) {
    const std::span<const uint8_t> package = Resources::Find("BIN", 131);
    std::array<ComponentSlot, kComponentKinds> slots;
    ASSERT_TRUE(SplitPackage(package, slots));
    EXPECT_FALSE(slots[0].Present());
    EXPECT_FALSE(slots[3].Present());
    EXPECT_FALSE(slots[4].Present());
    ASSERT_TRUE(slots[1].Present());
    ASSERT_TRUE(slots[2].Present());
    EXPECT_EQ(slots[1].length, 2'740'312u);
    EXPECT_EQ(slots[2].length, 290'336u);
    EXPECT_EQ(slots[1].versionText, L"3.13");
    EXPECT_EQ(slots[2].versionText, L"3.13");

    const std::array<std::pair<int, const char*>, 2> components = {{{1, "UAMC"}, {2, "FWUP"}}};
    for (const auto& [kind, tag] : components) {
        SCOPED_TRACE(tag);
        ComponentSlot& slot = slots[static_cast<size_t>(kind)];
        EXPECT_EQ(std::memcmp(slot.data.get() + 64, tag, 4), 0);
        EXPECT_EQ(std::memcmp(slot.data.get() + 68, "3.13", 4), 0);
        // Check flag set, mask kind 2: the integrity check runs and passes.
        EXPECT_NE(slot.data[slot.length - 32] | slot.data[slot.length - 31], 0);
        EXPECT_EQ(slot.data[256], 2);
        CFirmFile file;
        ASSERT_EQ(file.Parse(slot.data.get(), slot.length), CFirmFile::kOk);
        EXPECT_EQ(file.GetType(), kind);
        // Eight bytes are compared, not four, so the version field must also be zero behind the
        // text "3.13".
        EXPECT_EQ(std::memcmp(file.GetVersion().data(), "3.13\0\0\0\0", 8), 0);
    }
}

// A lookup needs both type and id to match: a neighbouring id misses, and so does a type name that
// merely begins with "BIN".
TEST(Resources, AbsentResourceIsEmpty) {
    EXPECT_TRUE(Resources::Find("BIN", 132).empty());
    EXPECT_TRUE(Resources::Find("BINARY", 131).empty());
    EXPECT_TRUE(Resources::Find(23, 131).empty());
}

TEST(Resources, InstalledTableReplacesTheEmbeddedOne) {
    static const uint8_t text[] = {0xFF, 0xFE, 'H', 0};
    // An entry holds the type, the id and a pointer to the first byte and one past the last. The
    // type "#23" answers to the number 23 as well as to the string.
    const ResourceEntry table[] = {{"#23", 130, text, text + sizeof text}};
    Resources::Install(table);
    EXPECT_TRUE(Resources::Find("BIN", 131).empty());
    EXPECT_EQ(Resources::Find(23, 130).size(), sizeof text);
    EXPECT_EQ(Resources::Find("#23", 130).data(), text);
    // The table is shared by the whole program, so the embedded one must go back before other
    // tests look up "BIN" 131. The checks above are EXPECTs, which don't return early, so this
    // line is reached even when one fails.
    Resources::InstallEmbedded();
    EXPECT_NE(Resources::Find(23, 130).data(), text);
    EXPECT_GT(Resources::Find(23, 130).size(), sizeof text);
    EXPECT_EQ(Resources::Find("BIN", 131).size(), 3'030'648u);
}

}  // namespace
}  // namespace krm
