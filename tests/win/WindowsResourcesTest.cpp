// The program's resources as Windows finds them: LoadStringW, FindResourceW and the version
// functions, on resources compiled by windres from the same files as the embedded ones.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/Resources.h"
#include "resources/DialogTemplate.h"

namespace krm::test {
namespace {

// Resource types by number: this build does not define UNICODE, so RT_* are narrow.
constexpr WORD kDialogType = 5;
constexpr WORD kIconGroupType = 14;
constexpr WORD kLicenceType = 23;
constexpr WORD kManifestType = 24;

// The updater's dialogs and the demo's device panel.
constexpr int kDialogIds[] = {100, 200, 201, 202, 300};

std::span<const uint8_t> WindowsResource(const wchar_t* type, int id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    return {bytes, SizeofResource(nullptr, found)};
}

std::wstring LoadedString(int id) {
    const wchar_t* text = nullptr;
    const int length =
        LoadStringW(nullptr, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

bool SameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return a.size() == b.size() && !a.empty() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

struct StringCase {
    const char* name;
    int id;
    const wchar_t* text;
};

class WindowsStringTest : public ::testing::TestWithParam<StringCase> {};

// Each language at its offset; the strings file's \" is a plain quote.
TEST_P(WindowsStringTest, LoadStringFindsTheTextAtItsLanguagesOffset) {
    EXPECT_EQ(LoadedString(GetParam().id), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WindowsStringTest,
    ::testing::Values(
        StringCase{"English", 4000,
                   L"After closing all applications using KRM-2468, press the \"Start\" button."},
        StringCase{"Japanese", 14001, L"USBポートにKRM-2468を接続してください。"},
        StringCase{"Chinese", 24001, L"将 KRM-2468 连接到 USB 端口。"},
        StringCase{"NoSuchText", 3999, L""}),
    [](const auto& row) { return std::string(row.param.name); });

// The carried package and the licences: the very bytes the embedded table holds.
TEST(WindowsResourcesTest, PackageAndLicencesAreTheEmbeddedBytes) {
    EXPECT_TRUE(SameBytes(WindowsResource(L"BIN", 131), Resources::Find("BIN", 131)));
    for (const int id : {130, 10130, 20130}) {
        EXPECT_TRUE(
            SameBytes(WindowsResource(MAKEINTRESOURCEW(kLicenceType), id), Resources::Find(23, id)))
            << "licence " << id;
    }
}

// DLGTEMPLATEEX: version 1, signature 0xFFFF, then the control count and the size in dialog
// units, which must be the template's.
TEST(WindowsResourcesTest, DialogsCarryTheTemplatesControlsAndSize) {
    for (const int id : kDialogIds) {
        const std::span<const uint8_t> dialog = WindowsResource(MAKEINTRESOURCEW(kDialogType), id);
        const DialogTemplate* expected = FindDialogTemplate(id);
        ASSERT_NE(expected, nullptr);
        ASSERT_GE(dialog.size(), 26u) << "dialog " << id;
        auto word = [&](size_t at) {
            return static_cast<uint16_t>(dialog[at] | dialog[at + 1] << 8);
        };
        EXPECT_EQ(word(0), 1) << "dialog " << id;
        EXPECT_EQ(word(2), 0xFFFF) << "dialog " << id;
        EXPECT_EQ(word(16), expected->controls.size()) << "dialog " << id;
        EXPECT_EQ(word(22), expected->cx) << "dialog " << id;
        EXPECT_EQ(word(24), expected->cy) << "dialog " << id;
    }
}

// A control of a DLGTEMPLATEEX: its style and its window class, by name in capitals (the
// resource compiler writes the predefined classes so) or "#N" for an ordinal.
struct ResourceControl {
    uint32_t style = 0;
    std::string windowClass;
};

// The controls of a DLGTEMPLATEEX by control identifier; empty when the bytes end early.
std::map<uint32_t, ResourceControl> ResourceControls(std::span<const uint8_t> dialog) {
    size_t at = 0;
    bool whole = true;
    auto take = [&](size_t size) {
        whole = whole && at + size <= dialog.size();
        const size_t from = at;
        at += size;
        return whole ? from : 0;
    };
    auto word = [&](size_t from) {
        return static_cast<uint32_t>(dialog[from] | dialog[from + 1] << 8);
    };
    auto dword = [&](size_t from) { return word(from) | word(from + 2) << 16; };
    // A string or ordinal: 0 for none, 0xFFFF and a number, or text ending in 0. Returns it in
    // capitals, as "#N" for an ordinal; the text's characters beyond ASCII as '?'.
    auto readText = [&]() -> std::string {
        const size_t first = take(2);
        if (!whole || word(first) == 0) {
            return std::string();
        }
        if (word(first) == 0xFFFF) {
            const size_t ordinal = take(2);
            return whole ? "#" + std::to_string(word(ordinal)) : std::string();
        }
        std::string text;
        for (uint32_t unit = word(first); whole && unit != 0; unit = word(take(2))) {
            text += unit < 0x80 ? static_cast<char>(std::toupper(static_cast<int>(unit))) : '?';
        }
        return text;
    };
    if (dialog.size() < 26) {
        return {};
    }
    const size_t header = take(26);
    const uint32_t count = whole ? word(header + 16) : 0;
    const uint32_t style = whole ? dword(header + 12) : 0;
    readText();  // menu
    readText();  // class
    readText();  // title
    if ((style & DS_SETFONT) != 0) {
        take(6);
        readText();
    }
    std::map<uint32_t, ResourceControl> controls;
    for (uint32_t item = 0; item < count && whole; ++item) {
        take((4 - at % 4) % 4);
        const size_t fixed = take(24);
        std::string windowClass = readText();
        readText();  // title
        const size_t extra = take(2);
        if (whole) {
            take(word(extra));
            controls[dword(fixed + 20)] = ResourceControl{dword(fixed + 8), std::move(windowClass)};
        }
    }
    return whole ? controls : std::map<uint32_t, ResourceControl>();
}

// A resource control is visible unless it says otherwise: a control the template hides must be
// made hidden, the others shown.
TEST(WindowsResourcesTest, DialogsShowTheTemplatesControlsAndHideItsHiddenOnes) {
    for (const int id : kDialogIds) {
        const std::map<uint32_t, ResourceControl> controls =
            ResourceControls(WindowsResource(MAKEINTRESOURCEW(kDialogType), id));
        ASSERT_FALSE(controls.empty()) << "dialog " << id;
        for (const ControlTemplate& control : FindDialogTemplate(id)->controls) {
            if (control.id == 0) {
                continue;
            }
            const auto found = controls.find(static_cast<uint32_t>(control.id));
            ASSERT_NE(found, controls.end()) << "dialog " << id << ", control " << control.id;
            const bool hidden = (control.style & ControlStyle::kHidden) != 0;
            EXPECT_EQ((found->second.style & WS_VISIBLE) == 0, hidden)
                << "dialog " << id << ", control " << control.id;
        }
    }
}

// Each kind of control is the Windows control that does its job: its class and the part of its
// style that picks the control's type.
struct KindCase {
    ControlKind kind;
    const char* windowClass;
    uint32_t typeMask;
    uint32_t type;
};

constexpr KindCase kKinds[] = {
    {ControlKind::kStaticText, "STATIC", SS_TYPEMASK, SS_LEFT},
    {ControlKind::kStaticIcon, "STATIC", SS_TYPEMASK, SS_ICON},
    {ControlKind::kPushButton, "BUTTON", BS_TYPEMASK & ~BS_DEFPUSHBUTTON, BS_PUSHBUTTON},
    {ControlKind::kRadioButton, "BUTTON", BS_TYPEMASK, BS_AUTORADIOBUTTON},
    {ControlKind::kEdit, "EDIT", ES_MULTILINE | ES_AUTOHSCROLL, ES_AUTOHSCROLL},
    {ControlKind::kCheckBox, "BUTTON", BS_TYPEMASK, BS_AUTOCHECKBOX},
    {ControlKind::kComboBox, "COMBOBOX", 0x0003, CBS_DROPDOWNLIST},
    {ControlKind::kGroupBox, "BUTTON", BS_TYPEMASK, BS_GROUPBOX},
};

TEST(WindowsResourcesTest, EveryKindOfControlIsItsWindowsControl) {
    std::map<ControlKind, int> seen;
    for (const int id : kDialogIds) {
        const std::map<uint32_t, ResourceControl> controls =
            ResourceControls(WindowsResource(MAKEINTRESOURCEW(kDialogType), id));
        for (const ControlTemplate& control : FindDialogTemplate(id)->controls) {
            const auto found = controls.find(static_cast<uint32_t>(control.id));
            const bool centered = (control.style & ControlStyle::kCentered) != 0;
            for (const KindCase& kind : kKinds) {
                if (kind.kind != control.kind || control.id == 0 || found == controls.end() ||
                    centered) {
                    continue;
                }
                ++seen[control.kind];
                EXPECT_EQ(found->second.windowClass, kind.windowClass)
                    << "dialog " << id << ", control " << control.id;
                EXPECT_EQ(found->second.style & kind.typeMask, kind.type)
                    << "dialog " << id << ", control " << control.id;
            }
        }
    }
    for (const KindCase& kind : kKinds) {
        EXPECT_GT(seen[kind.kind], 0) << "no control of kind " << static_cast<int>(kind.kind);
    }
}

// GRPICONDIR: reserved, type 1, count, then 14-byte entries whose first byte is the width
// (0 for 256).
TEST(WindowsResourcesTest, IconGroupHoldsEverySizeFrom16To256) {
    const std::span<const uint8_t> group = WindowsResource(MAKEINTRESOURCEW(kIconGroupType), 128);
    ASSERT_GE(group.size(), 6u);
    const size_t count = group[4] | group[5] << 8;
    ASSERT_EQ(group.size(), 6 + 14 * count);
    std::vector<int> widths;
    for (size_t entry = 0; entry < count; ++entry) {
        const int width = group[6 + 14 * entry];
        widths.push_back(width == 0 ? 256 : width);
    }
    EXPECT_EQ(widths, (std::vector<int>{16, 24, 32, 48, 256}));
}

TEST(WindowsResourcesTest, VersionResourceSays1040) {
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00040000u);
    wchar_t* name = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\ProductName",
                               reinterpret_cast<void**>(&name), &length));
    EXPECT_EQ(std::wstring(name), L"KRM-2468 FW-Updater");
}

TEST(WindowsResourcesTest, ManifestAsksForCommonControlsSixAndPerMonitorDpi) {
    const std::span<const uint8_t> manifest = WindowsResource(MAKEINTRESOURCEW(kManifestType), 1);
    const std::string text(manifest.begin(), manifest.end());
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(text.find("PerMonitorV2"), std::string::npos);
}

}  // namespace
}  // namespace krm::test
