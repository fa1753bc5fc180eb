/*
 * Checks the one-line text that PackageFault::Describe makes of a refused package. Each case sets
 * the kind, declared length, reason and check code, while the test body supplies the same offset
 * and available length for all of them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "firmware/CFirmFile.h"
#include "firmware/PackageFault.h"

namespace krm {
namespace {

using R = PackageFault::Reason;

struct DescribeCase {
    // Without a kind the line opens with "bytes with no tag", and without a declared length it
    // says "unknown".
    std::optional<ComponentKind> kind;
    std::optional<uint64_t> declared;
    R reason;
    int32_t check;
    const char* text;
};

class DescribeCases : public testing::TestWithParam<DescribeCase> {};

// The line names the component, or says there is no tag, then where, the lengths and why.
TEST_P(DescribeCases, NamesWhereAndWhy) {
    const DescribeCase& c = GetParam();
    PackageFault fault;
    // Offset and available length add up to 2'900'000, as for the carried package cut to that size
    // inside FWUP.
    fault.offset = 2'740'312;
    fault.kind = c.kind;
    fault.declared = c.declared;
    fault.available = 159'688;
    fault.reason = c.reason;
    // The code shows up in the text for R::kCheckFailed, where CFirmFile::kCheckFailed prints as
    // -7. The other two cases pass 0 and no code is printed.
    fault.check = c.check;
    EXPECT_EQ(fault.Describe(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DescribeCases,
    testing::Values(
        DescribeCase{kKindFwup, 290'336, R::kCutShort, 0,
                     "component FWUP at offset 2740312, declared length 290336, available length "
                     "159688: cut short"},
        DescribeCase{std::nullopt, std::nullopt, R::kTrailingBytes, 0,
                     "bytes with no tag at offset 2740312, declared length unknown, available "
                     "length 159688: trailing bytes"},
        DescribeCase{kKindFqi, 159'688, R::kCheckFailed, CFirmFile::kCheckFailed,
                     "component FQI at offset 2740312, declared length 159688, available length "
                     "159688: check failed with -7"}));

}  // namespace
}  // namespace krm
