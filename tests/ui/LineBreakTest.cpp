// Japanese and Chinese lines break where their typography allows: no line starts with closing
// punctuation or ends with opening punctuation, a quoted name stays whole, and a Japanese sentence
// keeps its last phrase together. Checked on the breaker and on the status box as it lays out
// every status text.
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QTextLayout>

#include "framework/CDialog.h"
#include "framework/FontWeight.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CKinsokuBreaker.h"
#include "framework/qt/CLabelFit.h"
#include "tests/ui/LanguageName.h"
#include "tests/ui/UiFixture.h"
#include "ui/AppText.h"
#include "ui/CFirmUpProgressDlg.h"
#include "ui/StatusFont.h"

namespace krm::test {
namespace {

// The text as written, with "|" wherever a line may break between two characters that are not
// spaces, one of them Chinese or Japanese (Qt breaks Latin text at spaces and hyphens as before),
// and "_" for a space a line may not break after.
QString BreakMap(const QString& joined) {
    QString map;
    for (qsizetype i = 0; i < joined.size(); ++i) {
        const QChar c = joined[i];
        if (c == QChar(CKinsokuBreaker::kJoiner)) {
            continue;
        }
        const bool breakable = i > 0 && joined[i - 1] != QChar(CKinsokuBreaker::kJoiner) &&
                               !joined[i - 1].isSpace() && !c.isSpace() &&
                               (joined[i - 1].unicode() >= 0x80 || c.unicode() >= 0x80);
        if (breakable) {
            map.append(u'|');
        }
        const bool glued = c == QChar(CKinsokuBreaker::kNoBreakSpace) && i > 0 &&
                           joined[i - 1] == QChar(CKinsokuBreaker::kJoiner);
        map.append(glued ? QChar(u'_') : c);
    }
    return map;
}

struct BreakCase {
    const char* name;
    const char* text;
    const char* breaks;  // BreakMap of the joined text
};

class KinsokuBreakerTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(KinsokuBreakerTest, BreaksOnlyWhereTheTypographyAllows) {
    const QString text = QString::fromUtf8(GetParam().text);
    const QString joined = CKinsokuBreaker::Join(text);
    EXPECT_EQ(BreakMap(joined), QString::fromUtf8(GetParam().breaks));
    EXPECT_EQ(CKinsokuBreaker::Plain(joined), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KinsokuBreakerTest,
    ::testing::Values(
        BreakCase{"ChineseQuotedName", "按“开始”按钮。", "按|“开始”|按|钮。"},
        BreakCase{"ChineseClosingPunctuation", "固件更新失败：请重试！",
                  "固|件|更|新|失|败：|请|重|试！"},
        BreakCase{"JapaneseFinalTa", "ファームウェアの書き込みに失敗しました。",
                  "ファームウェアの|書き|込みに|失敗しました。"},
        BreakCase{"JapaneseQuotedName", "「スタート」ボタンを押してください。",
                  "「スタート」|ボタンを|押してください。"},
        BreakCase{"JapaneseProductName", "USBポートにKRM-2468を接続",
                  "USBポートに|KRM-2468を|接続"},
        BreakCase{"JapaneseParticleAfterASpace", "ルール 70-krm2468.rules を入れて",
                  "ルール 70-krm2468.rules_を|入れて"},
        BreakCase{"JapaneseHonorific", "終わるまでお待ちください。", "終わるまでお待ちください。"},
        BreakCase{"ChinesePunctuationAfterASpace", "连接 !!!", "连|接_!!!"},
        BreakCase{"ChineseFileName", "安装 udev 规则 70-krm2468.rules。",
                  "安|装 udev 规|则 70-krm2468.rules。"},
        BreakCase{"English", "Press the \"Start\" button.", "Press the \"Start\" button."}),
    [](const ::testing::TestParamInfo<BreakCase>& tested) {
        return std::string(tested.param.name);
    });

TEST(KinsokuBreakerTest, LeavesTextWithoutChineseOrJapaneseAlone) {
    const QString english = QStringLiteral(
        "After closing all applications using KRM-2468, press the \"Start\" button.");
    EXPECT_EQ(CKinsokuBreaker::Join(english), english);
}

// The lines a word-wrapped label shows, as it lays them out.
QStringList LaidOutLines(const QLabel& label) {
    QString text = label.text();
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const int width = CLabelFit::TextWidth(label, label.font());
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(CKinsokuBreaker::Plain(text.mid(line.textStart(), line.textLength()))
                         .remove(QChar::LineSeparator)
                         .remove(u'\r'));
    }
    layout.endLayout();
    return lines;
}

const QString kNeverFirst = QStringLiteral("。、，．：；！？）」』”’");
const QString kNeverLast = QStringLiteral("（「『“‘");

void ExpectWellBroken(const QStringList& lines, const QString& text) {
    const QString shown = lines.join(u'/');
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        EXPECT_FALSE(kNeverFirst.contains(trimmed.front())) << qPrintable(shown);
        EXPECT_FALSE(kNeverLast.contains(trimmed.back())) << qPrintable(shown);
        // A lone character before the full stop ("た。") is a line wasted.
        EXPECT_FALSE(trimmed.size() == 2 && kNeverFirst.contains(trimmed.back()))
            << qPrintable(shown);
    }
    // A Japanese line starts a phrase: hiragana (an ending, a particle) only after punctuation.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QString previous = lines[i - 1].trimmed();
        const bool hiragana =
            !line.isEmpty() && line.front() >= u'\u3041' && line.front() <= u'\u309F';
        EXPECT_FALSE(hiragana && !previous.isEmpty() && !kNeverFirst.contains(previous.back()))
            << qPrintable(shown);
    }
    static const QRegularExpression quoted(QStringLiteral("“[^”]*”|「[^」]*」"));
    for (const QRegularExpressionMatch& name : quoted.globalMatch(text)) {
        EXPECT_TRUE(
            std::any_of(lines.begin(), lines.end(),
                        [&](const QString& line) { return line.contains(name.captured()); }))
            << qPrintable(name.captured()) << " split: " << qPrintable(shown);
    }
}

// The label shows `text` whole, within its box, in lines broken as they should be.
void ExpectShowsWhole(const QLabel& label, const QString& text) {
    const QStringList lines = LaidOutLines(label);
    const QString shown = lines.join(u'/');
    ::testing::Test::RecordProperty(
        "weight " + std::to_string(label.font().weight()),
        QStringLiteral("%1 pt: %2").arg(label.font().pointSizeF()).arg(shown).toStdString());
    ExpectWellBroken(lines, text);
    const QFontMetrics metrics(label.font());
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, CLabelFit::TextWidth(label, label.font()), 10000),
                             Qt::TextWordWrap | Qt::AlignLeft, label.text());
    EXPECT_LE(measured.height(), label.contentsRect().height()) << qPrintable(shown);
    // The lines checked here are the ones the label draws.
    EXPECT_EQ(measured.height() / metrics.height(), lines.size()) << qPrintable(shown);
}

struct StatusCase {
    int language;
    int textId;
};

class StatusBoxTest : public UiFixture, public ::testing::WithParamInterface<StatusCase> {};

// In the main window's status box, plain and in the warnings' weight.
TEST_P(StatusBoxTest, EveryStatusTextShowsWholeAndWellBrokenInItsBox) {
    SetLanguage(GetParam().language);
    auto dialog = OpenMainDialog();
    auto* status = qobject_cast<QLabel*>(CDialogFace::Control(*dialog, CMainDlg::kStatusLine));
    ASSERT_NE(status, nullptr);
    const std::string text = LoadText(GetParam().textId);
    for (const int weight : {FontWeight::kNormal, StatusFont::Bolder(FontWeight::kNormal)}) {
        dialog->SetDlgItemFontWeight(CMainDlg::kStatusLine, weight);
        dialog->SetDlgItemText(CMainDlg::kStatusLine, text);
        ExpectShowsWhole(*status, QString::fromStdString(text));
    }
    CloseMainDialog(dialog);
}

std::vector<StatusCase> AllStatusTexts() {
    std::vector<StatusCase> cases;
    for (const int language : {0, 1, 2}) {
        for (int id = 4000; id <= 4009; ++id) {
            cases.push_back({language, id});
        }
    }
    return cases;
}

std::string StatusCaseName(const ::testing::TestParamInfo<StatusCase>& tested) {
    const std::string languages[] = {"en", "ja", "zh"};
    return languages[tested.param.language] + std::to_string(tested.param.textId);
}

INSTANTIATE_TEST_SUITE_P(Texts, StatusBoxTest, ::testing::ValuesIn(AllStatusTexts()),
                         StatusCaseName);

class ProgressBoxTest : public UiFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ProgressBoxTest, WarningShowsWholeAndWellBroken) {
    SetLanguage(GetParam());
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    auto* warning =
        qobject_cast<QLabel*>(CDialogFace::Control(progress, CFirmUpProgressDlg::kWarningText));
    ASSERT_NE(warning, nullptr);
    ExpectShowsWhole(*warning, QString::fromStdString(LoadText(4002)));
    progress.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgressBoxTest, ::testing::Values(0, 1, 2), LanguageName);

}  // namespace
}  // namespace krm::test
