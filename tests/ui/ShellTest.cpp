// The application shell: locale to language, the string table format, the licence text, the
// About line, dialog units, and a second copy of the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <string>
#include <vector>

#include "app/CUpdaterApp.h"
#include "framework/CDialogUnits.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CFontUnits.h"
#include "platform/CNamedMutex.h"
#include "platform/Resources.h"
#include "platform/UserLocale.h"
#include "tests/support/CaseName.h"
#include "tests/ui/LanguageName.h"
#include "tests/ui/UiFixture.h"
#include "ui/CAboutDlg.h"
#include "ui/CAppFacts.h"
#include "ui/CLicenseDlg.h"
#include "ui/CStringTable.h"
#include "ui/LanguageRule.h"

namespace krm::test {
namespace {

// Checks the pieces the application puts together at its start. Plain tests call the rules
// directly: locale name to locale number to language index, the index to text offset and licence,
// the string table parser, the licence decoder and the dialog unit arithmetic. Fixture tests open
// real windows; where one is modal, its answer is queued in `modals` before the call that blocks
// on it. Two tests run the whole CUpdaterApp with LC_ALL set around the run. The environment and
// CAppFacts::Current() are shared by the process, so what a test changes there outlives it unless
// undone.
struct LocaleCase {
    const char* posixName;
    uint32_t lcid;
    int languageIndex;
};

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {};

// The second check starts from the expected number, not from the first call's result, so a failure
// tells which of the two mappings is wrong.
TEST_P(LocaleTest, LocaleGivesTheLanguageIndex) {
    const LocaleCase& locale = GetParam();
    EXPECT_EQ(UserLocale::LcidFromPosixName(locale.posixName), locale.lcid) << locale.posixName;
    EXPECT_EQ(LanguageRule::IndexForLocale(locale.lcid), locale.languageIndex) << locale.posixName;
}

// Of the Chinese locales here, zh_CN alone gives 2; zh_TW and zh_SG give 3, as German does.
// English of either country gives 0, and so do "C" and "POSIX", which count as 0x0409. The
// encoding suffix may be missing.
INSTANTIATE_TEST_SUITE_P(
    PosixLocales, LocaleTest,
    ::testing::Values(LocaleCase{"ja_JP.UTF-8", 0x0411, 1}, LocaleCase{"zh_CN.UTF-8", 0x0804, 2},
                      LocaleCase{"zh_TW.UTF-8", 0x0404, 3}, LocaleCase{"zh_SG", 0x1004, 3},
                      LocaleCase{"en_US.UTF-8", 0x0409, 0}, LocaleCase{"en_GB.UTF-8", 0x0809, 0},
                      LocaleCase{"de_DE.UTF-8", 0x0407, 3}, LocaleCase{"C", 0x0409, 0},
                      LocaleCase{"POSIX", 0x0409, 0}, LocaleCase{"C.UTF-8", 0x0409, 0}),
    [](const auto& param) { return CaseName(param.param.posixName); });

TEST(LanguageRuleTest, OffsetsAndLicencesFollowTheIndex) {
    // Both arrays begin with the value for index -1, hence index + 1 below. Indexes -1 and 3 give
    // the same as 0, and each licence number is 130 plus the text offset.
    const int offsets[] = {0, 0, 10000, 20000, 0};
    const int licences[] = {130, 130, 10130, 20130, 130};
    for (int index = -1; index <= 3; ++index) {
        EXPECT_EQ(LanguageRule::TextOffset(index), offsets[index + 1]) << index;
        EXPECT_EQ(LanguageRule::LicenceResource(index), licences[index + 1]) << index;
    }
}

// A view, not a copy: the string must outlive the span. A temporary passed in lives until the end
// of the full expression, long enough for a Load call in the same expression.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A malformed line costs that one entry and the lines after it are still read. Entry 1 keeps its
// outer blanks and has its escapes resolved; entries 2 to 5 fail on a missing end quote, an
// unknown escape, missing quotes and an unescaped inner quote.
TEST(StringTableTest, ReadsEscapesAndSkipsMalformedLines) {
    const std::string table =
        "# comment\r\n"
        "offset 30000\n"
        "1 \" lead and \\\"quote\\\" \\\\ \\r\\n end \"\n"
        "2 \"unterminated\n"
        "3 \"bad \\x escape\"\n"
        "4 no quotes\n"
        "5 \"inner \" quote\"\n"
        "x \"not a number\"\n"
        "6 \"\"\n";
    CStringTable parsed;
    ASSERT_TRUE(parsed.Load(Bytes(table)));
    EXPECT_EQ(parsed.Offset(), 30000u);
    EXPECT_EQ(parsed.Find(1), " lead and \"quote\" \\ \r\n end ");
    // Find gives "" for an entry that was refused, just as for entry 6, which is present and
    // empty.
    for (const int refused : {2, 3, 4, 5}) {
        EXPECT_EQ(parsed.Find(refused), "") << refused;
    }
    EXPECT_EQ(parsed.Find(6), "");
    // Entries 1 and 6. The count is what tells the empty entry from the refused ones.
    EXPECT_EQ(parsed.Size(), 2u);
}

TEST(StringTableTest, RefusesInvalidUtf8AndATableWithoutOffset) {
    CStringTable parsed;
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain "(" and cannot continue it. Unlike
    // a malformed line, this refuses the whole table.
    EXPECT_FALSE(parsed.Load(Bytes("offset 0\n1 \"\xC3\x28\"\n")));
    EXPECT_FALSE(parsed.Load(Bytes("1 \"text\"\n")));
    EXPECT_FALSE(parsed.Load({}));
}

// The licence source converted the way the build converts it: CRLF line breaks, no final one.
QString ExpectedLicence(const char* language) {
    QFile source(QStringLiteral(KRM_SOURCE_DIR "/resources/licence/licence-%1.txt").arg(language));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns a QString.
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(source.readAll());
    // Must come before the replacement: chopping one character off a final CRLF would leave its
    // "\r" behind.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

TEST(LicenceTextTest, EachLanguageStartsAfterItsByteOrderMarkAndLosesNothing) {
    const std::pair<int, const char*> licences[] = {{130, "en"}, {10130, "ja"}, {20130, "zh-Hans"}};
    for (const auto& [id, language] : licences) {
        const std::span<const uint8_t> resource = Resources::Find(23, static_cast<uint32_t>(id));
        // Room for the two-byte mark and at least one character; a shorter resource ends the test
        // before the bytes are indexed.
        ASSERT_GE(resource.size(), 4u) << id;
        // 0xFF 0xFE is the byte-order mark of little-endian UTF-16.
        EXPECT_EQ(resource[0], 0xFF);
        EXPECT_EQ(resource[1], 0xFE);
        EXPECT_EQ(resource.size() % 2, 0u);
        const QString text = QString::fromStdString(CLicenseDlg::TextFromResource(resource));
        EXPECT_EQ(text, ExpectedLicence(language)) << id;
        // QString counts UTF-16 units of two bytes, and the mark is one unit that is not text: a
        // resource of 10 bytes gives 4. A character lost or added in the conversion would break
        // this.
        EXPECT_EQ(static_cast<size_t>(text.size()), resource.size() / 2 - 1) << id;
        EXPECT_FALSE(text.endsWith(u'\n')) << id;
    }
}

TEST(LicenceTextTest, ShortAndOddResourcesAreReadSafely) {
    // In order: nothing, half a mark, the mark alone, an odd last byte that is dropped, and a zero
    // unit that ends the text, so that "C" is not read.
    const std::vector<uint8_t> cases[] = {
        {}, {0xFF}, {0xFF, 0xFE}, {0xFF, 0xFE, 'A', 0, 'B'}, {0xFF, 0xFE, 'A', 0, 0, 0, 'C', 0}};
    const char* expected[] = {"", "", "", "A", "A"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(CLicenseDlg::TextFromResource(cases[i]), expected[i]) << i;
    }
}

class LicenceDialogTest : public UiFixture, public ::testing::WithParamInterface<int> {};

TEST_P(LicenceDialogTest, ViewShowsTheLanguagesAgreementFromItsFirstLine) {
    const int languageIndex = GetParam();
    SetLanguage(languageIndex);
    // Picks the licence source to compare with; these names complete the file name in
    // ExpectedLicence.
    const char* language = languageIndex == 1 ? "ja" : languageIndex == 2 ? "zh-Hans" : "en";
    QString shown;
    QString title;
    QStringList buttons;
    // Not a valid position, so the check for 0 cannot pass unless the action has run.
    int cursor = -1;
    // DoModal does not return while the dialog is open, so the action is queued first. It copies
    // what it reads into the locals, since the checks come after the dialog has ended.
    modals.Then([&](QWidget* licence) {
        auto* view =
            licence->findChild<QTextEdit*>(QString::fromStdString(CDialog::ControlName(1001)));
        shown = view->toPlainText();
        cursor = view->textCursor().position();
        title = licence->windowTitle();
        // The two choices, then OK and Cancel; the expected lists below keep this order.
        for (const int id : {1002, 1003, 1, 2}) {
            buttons.append(
                licence
                    ->findChild<QAbstractButton*>(QString::fromStdString(CDialog::ControlName(id)))
                    ->text());
        }
        // Ends the dialog, and its id is what DoModal returns. Without this click the test would
        // hang in DoModal.
        licence->findChild<QAbstractButton*>(QString::fromStdString(CDialog::ControlName(2)))
            ->click();
    });
    CLicenseDlg dialog;
    EXPECT_EQ(dialog.DoModal(), 2);
    // The view keeps paragraphs; its plain text gives each CRLF back as one line break.
    EXPECT_EQ(shown,
              ExpectedLicence(language).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(cursor, 0);
    // Indexed by language, as the titles are: another language in the instantiation needs an entry
    // in both arrays.
    const QStringList expected[] = {
        {"Accept all terms of the license agreement", "Don't accept the license agreement", "OK",
         "Cancel"},
        {QString::fromUtf8("使用許諾契約の全条項に同意します"),
         QString::fromUtf8("使用許諾契約の条項に同意しません"), "OK",
         QString::fromUtf8("キャンセル")},
        {QString::fromUtf8("接受许可协议的所有条款"), QString::fromUtf8("不接受许可协议"),
         QString::fromUtf8("确定"), QString::fromUtf8("取消")},
    };
    EXPECT_EQ(buttons, expected[languageIndex]);
    const char* titles[] = {"KRM-2468 Licensing Agreement", "KRM-2468 使用許諾契約",
                            "KRM-2468 许可协议"};
    EXPECT_EQ(title, QString::fromUtf8(titles[languageIndex]));
}

INSTANTIATE_TEST_SUITE_P(Languages, LicenceDialogTest, ::testing::Values(0, 1, 2), LanguageName);

// Minor and build are written one after the other without padding: 1, 0, 4 gives "1.04" and 2, 11,
// 3 gives "2.113", so the numbers cannot be told apart again from the text. The two blanks stay
// even when the name is empty.
TEST(AboutTest, VersionLineHasTwoBlanksAndMinorAndBuildRunTogether) {
    EXPECT_EQ(CAboutDlg::VersionLine("KRM-2468 FW-Updater", 1, 0, 4),
              "KRM-2468 FW-Updater  Version 1.04");
    EXPECT_EQ(CAboutDlg::VersionLine("", 0, 0, 0), "  Version 0.00");
    EXPECT_EQ(CAboutDlg::VersionLine("X", 2, 11, 3), "X  Version 2.113");
}

struct AboutCase {
    const char* name;
    int language;
    const char* title;
    const char* ok;
};

class AboutDialogTest : public UiFixture, public ::testing::WithParamInterface<AboutCase> {};

TEST_P(AboutDialogTest, TitleAndButtonFollowTheLanguageAndTheLineDoesNot) {
    SetLanguage(GetParam().language);
    // Filled in by hand, as no CUpdaterApp runs in this test to read them.
    CAppFacts::Current().productName = "KRM-2468 FW-Updater";
    CAppFacts::Current().versionMajor = 1;
    CAppFacts::Current().versionBuild = 4;
    QString title;
    QString ok;
    QString line;
    int iconWidth = 0;
    // Reads the texts and the icon's width while the dialog exists, then presses control 1, whose
    // id DoModal returns.
    modals.Then([&](QWidget* about) {
        title = about->windowTitle();
        ok = about->findChild<QAbstractButton*>(QString::fromStdString(CDialog::ControlName(1)))
                 ->text();
        line =
            about->findChild<QLabel*>(QString::fromStdString(CDialog::ControlName(1015)))->text();
        iconWidth = about->findChild<QLabel*>(QString::fromStdString(CDialog::ControlName(1008)))
                        ->pixmap()
                        .width();
        about->findChild<QAbstractButton*>(QString::fromStdString(CDialog::ControlName(1)))
            ->click();
    });
    CAboutDlg about;
    EXPECT_EQ(about.DoModal(), 1);
    EXPECT_EQ(title, QString::fromUtf8(GetParam().title));
    EXPECT_EQ(ok, QString::fromUtf8(GetParam().ok));
    EXPECT_EQ(line, "KRM-2468 FW-Updater  Version 1.04");
    EXPECT_EQ(iconWidth, 48);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, AboutDialogTest,
    ::testing::Values(AboutCase{"English", 0, "About KRM-2468 FW-Updater", "OK"},
                      AboutCase{"Japanese", 1, "KRM-2468 FW-Updaterについて", "OK"},
                      AboutCase{"Chinese", 2, "关于 KRM-2468 FW-Updater", "确定"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DialogUnitsTest, ConvertsWithTheFontsAverageCharacterSize) {
    // A horizontal unit is 6/4 = 1.5 pixels and a vertical one 13/8 = 1.625.
    const CDialogUnits units(6, 13);
    // Position and size are each converted and rounded alone: 8 gives 12, 7 gives 11.375 and so
    // 11, 152 gives 228, and 8 gives 13.
    EXPECT_EQ(units.ToPixels(8, 7, 152, 8), (Rect{12, 11, 228, 13}));
    EXPECT_EQ(units.X(171), 257);
    EXPECT_EQ(units.Y(131), 213);
    EXPECT_EQ(units.X(1), 2);  // 1.5 rounds away from zero
    EXPECT_EQ(units.Y(-3), -5);
}

// In pixels, for the test platform's font, whose average character is 7 by 14 pixels: a dialog
// unit is a quarter of the width and an eighth of the height, rounded half away from zero.
TEST_F(UiFixture, MainWindowControlsSitWhereTheTemplatePutsThem) {
    auto dialog = OpenMainDialog();
    const CDialogUnits units = CFontUnits::Of(CDialogFace::Widget(*dialog)->font());
    // The rectangles below hold for this font alone, so another one stops the test here instead of
    // failing on each control.
    ASSERT_EQ(units.BaseWidth(), 7);
    ASSERT_EQ(units.BaseHeight(), 14);
    EXPECT_EQ(CDialogFace::Widget(*dialog)->size(), QSize(299, 229));  // 171 x 131 units
    // 7/4 and 14/8 are both 1.75, so one factor serves both directions. For 1005, 56 gives 98, 110
    // gives 192.5 and so 193, 50 gives 87.5 and so 88, and 14 gives 24.5 and so 25.
    const std::pair<int, QRect> placed[] = {
        {1000, QRect(14, 12, 266, 14)},   // 8, 7, 152, 8
        {1019, QRect(21, 60, 100, 14)},   // 12, 34, 57, 8
        {1020, QRect(21, 88, 100, 14)},   // 12, 50, 57, 8
        {1021, QRect(131, 33, 56, 18)},   // 75, 19, 32, 10
        {1009, QRect(131, 58, 56, 18)},   // 75, 33, 32, 10
        {1010, QRect(131, 86, 56, 18)},   // 75, 49, 32, 10
        {1004, QRect(16, 116, 268, 51)},  // 9, 66, 153, 29
        {1026, QRect(16, 173, 268, 47)},  // 9, 99, 153, 27
        {1005, QRect(98, 193, 88, 25)},   // 56, 110, 50, 14
        {1006, QRect(191, 193, 88, 25)},  // 109, 110, 50, 14
        // Column 2 of the grid: the template's box moved by twice its width and a 10-pixel gap.
        {1015, QRect(263, 58, 56, 18)},
    };
    for (const auto& [id, rect] : placed) {
        EXPECT_EQ(CDialogFace::Control(*dialog, id)->geometry(), rect) << id;
    }
    CloseMainDialog(dialog);
}

struct SecondCopyCase {
    const char* locale;
    const char* text;
    const char* button;
};

class SecondCopyTest : public UiFixture, public ::testing::WithParamInterface<SecondCopyCase> {};

TEST_P(SecondCopyTest, ShowsAlreadyRunningInTheLanguageAndLeavesTheFirstAlone) {
    // Plays the running copy by holding the application's mutex name; it has to stay in scope
    // until the last check.
    CNamedMutex first;
    ASSERT_EQ(first.Create(CUpdaterApp::kMutexName), CNamedMutex::Result::kCreated);
    ModalDriver::BoxSeen box;
    modals.Then(ModalDriver::RecordBox(&box, GetParam().button));
    // The language of the message follows the locale, so this is set before the application object
    // exists.
    setenv("LC_ALL", GetParam().locale, 1);
    {
        // The inner scope destroys the second copy before the checks, so they also cover what its
        // destructor does.
        CUpdaterApp second;
        EXPECT_EQ(second.Run(), CWinApp::kNotRunExitCode);
    }
    // The environment belongs to the process; left set, it would choose the language of later
    // tests.
    unsetenv("LC_ALL");
    EXPECT_EQ(box.text, GetParam().text);
    EXPECT_EQ(box.caption, "KRM-2468 FW-Updater");
    EXPECT_FALSE(box.errorIcon);
    EXPECT_EQ(box.buttons, std::vector<std::string>{GetParam().button});
    // The first copy still holds it.
    CNamedMutex third;
    // Were the name released by the second copy on its way out, this would report kCreated.
    EXPECT_EQ(third.Create(CUpdaterApp::kMutexName), CNamedMutex::Result::kAlreadyExists);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SecondCopyTest,
    ::testing::Values(
        SecondCopyCase{"en_US.UTF-8", "KRM-2468 FW-Updater is already running.", "OK"},
        SecondCopyCase{"ja_JP.UTF-8", "KRM-2468 FW-Updaterは既に起動しています。", "OK"},
        SecondCopyCase{"zh_CN.UTF-8", "KRM-2468 FW-Updater 已经运行。", "确定"}),
    [](const auto& param) { return CaseName(param.param.locale); });

// A full start up to the licence, declined there. Control 2 is the licence dialog's Cancel, and
// its id comes out as the exit code. The run needs the mutex name to be free, or it would end at
// the message about a running copy.
TEST_F(UiFixture, ApplicationReadsItsNameAndVersionAndDeclinedLicenceExitsWithTwo) {
    modals.Then(ModalDriver::ClickControl(2));
    setenv("LC_ALL", "C", 1);
    CUpdaterApp app;
    EXPECT_EQ(app.Run(), 2);
    unsetenv("LC_ALL");
    // The facts remain readable after the run although the licence was declined. Language index 0
    // follows from the "C" locale.
    EXPECT_EQ(CAppFacts::Current().productName, "KRM-2468 FW-Updater");
    EXPECT_EQ(CAppFacts::Current().versionMajor, 1);
    EXPECT_EQ(CAppFacts::Current().versionMinor, 0);
    EXPECT_EQ(CAppFacts::Current().versionBuild, 4);
    EXPECT_EQ(CAppFacts::Current().languageIndex, 0);
}

}  // namespace
}  // namespace krm::test
