/*
 * Checks the firmware version rules through three tables of cases, each feeding one test body that
 * makes a single call. The first turns a raw field into display text, the second turns text into a
 * number, and the third decides from a device text and a package text whether to update. The
 * number alone doesn't settle the last step: 3.13 gives 0x03010300 and 123a the smaller
 * 0x01020361, yet that pair still expects an update.
 */
#include <gtest/gtest.h>

#include <string>

#include "firmware/Versions.h"

namespace krm {
namespace {

struct DisplayCase {
    std::string field;  // raw bytes
    std::wstring text;
};

class DisplayCases : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCases, FollowsTheDisplayRule) {
    const std::string& field = GetParam().field;
    // The explicit size carries embedded zero bytes through to the call.
    EXPECT_EQ(VersionDisplayText({reinterpret_cast<const uint8_t*>(field.data()), field.size()}),
              GetParam().text);
}

// A leading zero goes only while a digit follows it: 0001 becomes 1, but 00a1 stops at 0a1. The
// literals are split because an escape such as \0 or \xE9 would otherwise take in the digits after
// it.
INSTANTIATE_TEST_SUITE_P(
    Versions, DisplayCases,
    testing::Values(DisplayCase{"3.13", L"3.13"}, DisplayCase{"0001", L"1"},
                    DisplayCase{"05", L"5"}, DisplayCase{"00", L"0"}, DisplayCase{"0.12", L"0.12"},
                    DisplayCase{"0000", L"0"}, DisplayCase{"00a1", L"0a1"}, DisplayCase{"0", L"0"},
                    DisplayCase{"", L""}, DisplayCase{std::string("3.13\0\0\0\0", 8), L"3.13"},
                    DisplayCase{"3.131xyz", L"3.13"},  // cut after 4 characters
                    DisplayCase{std::string("1\0"
                                            "23",
                                            4),
                                L"1"},  // cut at a zero byte
                    DisplayCase{std::string("0\0"
                                            "23",
                                            4),
                                L"0"},
                    DisplayCase{"\xE9"
                                "123",
                                L"\u00E9"
                                L"123"}));

struct ValueCase {
    std::wstring text;
    uint32_t value;
};

class ValueCases : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueCases, ParsesVersionValue) {
    EXPECT_EQ(ParseVersionValue(GetParam().text), GetParam().value) << std::hex;
}

// Three digits fill the upper bytes and the letter's character code the lowest, 0 for the dotted
// form: 123a gives 0x01020361. Malformed text gives 0, the same value as 0.00.
INSTANTIATE_TEST_SUITE_P(
    Versions, ValueCases,
    testing::Values(ValueCase{L"3.13", 0x03010300}, ValueCase{L"123a", 0x01020361},
                    ValueCase{L"0.00", 0x00000000}, ValueCase{L"9.99", 0x09090900},
                    ValueCase{L"000Z", 0x0000005A}, ValueCase{L"999z", 0x0909097A},
                    ValueCase{L"3.1", 0}, ValueCase{L"3.1a", 0}, ValueCase{L"12.3", 0},
                    ValueCase{L"", 0}, ValueCase{L"3.130", 0}, ValueCase{L"---", 0},
                    ValueCase{L"1234", 0}, ValueCase{L"123.", 0}, ValueCase{L"a123", 0},
                    ValueCase{L"3,13", 0}, ValueCase{L"123\u00E9", 0}, ValueCase{L"\u0663.13", 0}));

struct UpdateCase {
    std::wstring device;
    std::wstring package;
    bool needed;
};

class UpdateCases : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateCases, DecidesUpdate) {
    EXPECT_EQ(NeedsUpdate(GetParam().device, GetParam().package), GetParam().needed);
}

// Between dotted versions only a higher package updates; with a letter, a lower one does too, as
// 124A to 123A shows.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateCases,
    testing::Values(UpdateCase{L"3.12", L"3.13", true}, UpdateCase{L"3.13", L"3.13", false},
                    UpdateCase{L"3.14", L"3.13", false}, UpdateCase{L"123a", L"123b", true},
                    UpdateCase{L"123a", L"123a", false}, UpdateCase{L"3.13", L"123a", true},
                    UpdateCase{L"123b", L"123a", true},  // letters: any difference
                    UpdateCase{L"123A", L"123a", true},  // upper against lower case
                    UpdateCase{L"124A", L"123A", true}, UpdateCase{L"123A", L"123A", false},
                    UpdateCase{L"---", L"3.13", true},  // device text unreadable
                    UpdateCase{L"", L"3.13", true}, UpdateCase{L"", L"", false},
                    UpdateCase{L"3.13", L"", false}, UpdateCase{L"2.99", L"3.00", true}));

}  // namespace
}  // namespace krm
