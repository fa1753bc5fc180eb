// The progress window: its texts, the red bold warning, the bar, the step under it, and nothing
// that closes it.
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <vector>

#include "framework/CDialog.h"
#include "framework/qt/CDialogFace.h"
#include "platform/Clock.h"
#include "tests/ui/UiFixture.h"
#include "tests/ui/UserInput.h"
#include "ui/CFirmUpProgressDlg.h"

namespace krm::test {
namespace {

// Drives the progress window by posting messages to its handle and reads back what its controls
// show. One test covers the texts per language and the keys and close request that must leave it
// open, one posts bar positions, and two post update states stamped with a tick count and match
// the step line against a pattern. A post is handled later, in the event loop, so results are
// awaited with WaitFor. The steps' names come from the job handed to Follow, which therefore
// precedes the first state.
struct ProgressCase {
    const char* name;
    // Index as SetLanguage takes it; in the cases below 0 is English, 1 Japanese and 2 Chinese.
    int language;
    const char* title;
    const char* warning;
};

// UiFixture already brings the test base class, so the parameter is added with WithParamInterface;
// TestWithParam would bring that base in a second time.
class ProgressDialogTest : public UiFixture, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressDialogTest, ShowsTheWarningInRedAndBoldAndCannotBeClosed) {
    const ProgressCase& c = GetParam();
    // Set before the window is created, because the texts are compared with no refresh in between.
    SetLanguage(c.language);
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    progress.ShowWindow(true);
    EXPECT_EQ(progress.GetWindowText(), c.title);
    EXPECT_EQ(progress.GetDlgItemText(CFirmUpProgressDlg::kWarningText), c.warning);
    // 400 is the normal weight: the window's own font must stay regular, so that the bold belongs
    // to the warning's control.
    EXPECT_EQ(CDialogFace::Widget(progress)->font().weight(), 400);
    EXPECT_TRUE(ShowsWarning(progress, CFirmUpProgressDlg::kWarningText));
    EXPECT_FALSE(CDialogFace::Widget(progress)->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // Return and Escape are the usual keys to confirm or cancel a dialog; with the close request
    // they make three ways out, and each must fail.
    UserInput::PressKeyIn(CDialogFace::Widget(progress), Qt::Key_Return);
    UserInput::PressKeyIn(CDialogFace::Widget(progress), Qt::Key_Escape);
    EXPECT_FALSE(UserInput::RequestClose(CDialogFace::Widget(progress)));
    // Runs what the keys and the request may have left in the queue, so that a delayed close would
    // show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(progress.HasWindow());
    EXPECT_TRUE(CDialogFace::Widget(progress)->isVisible());
    progress.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ProgressDialogTest,
    ::testing::Values(ProgressCase{"English", 0, "KRM-2468 Firmware updating...",
                                   "!!! DON'T DISCONNECT THE KRM-2468 FROM THE USB PORT !!!"},
                      ProgressCase{"Japanese", 1, "KRM-2468 ファームウェア アップデート中...",
                                   "!!! USBポートからKRM-2468を抜かないでください !!!"},
                      ProgressCase{"Chinese", 2, "KRM-2468 固件正在更新...",
                                   "!!! 不要断开 KRM-2468 与 USB 端口的连接 !!!"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(UiFixture, ProgressMessagesMoveTheBarWithinItsRange) {
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    EXPECT_EQ(progress.ProgressPosition(), 0);
    // Pairs of posted value and position shown. 150 must come out as 100, and the bar may also go
    // back, as from 100 to 0. Neighbouring positions differ, so the wait for one step cannot be
    // satisfied by the position the step before left.
    const std::pair<uintptr_t, int> steps[] = {{40, 40}, {150, 100}, {0, 0}, {100, 100}, {7, 7}};
    for (const auto& [posted, shown] : steps) {
        ASSERT_TRUE(
            CDialog::Post(progress.Handle(), CFirmUpProgressDlg::kProgressMessage, posted, 0));
        ASSERT_TRUE(WaitFor([&] { return progress.ProgressPosition() == shown; })) << posted;
    }
    // Copied while the window exists, to address it after it is gone. A late post must then be
    // refused through the return value.
    const WindowHandle gone = progress.Handle();
    progress.DestroyWindow();
    EXPECT_FALSE(CDialog::Post(gone, CFirmUpProgressDlg::kProgressMessage, 50, 0));
}

// What the update thread enters, at clock milliseconds after the first state.
struct Entered {
    UpdateState state;
    // Added to a start one minute in the past to give the tick count that is posted with the
    // state.
    uint32_t atMs;
};

struct StepCase {
    const char* name;
    // Posted in this order; an empty list checks the line as it stands right after Follow.
    std::vector<Entered> entered;
    const char* step;      // the step as the line names it
    // nullptr when the line must end after the time in brackets.
    const char* timeLeft;  // after it, once it can be estimated
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the bytes of the struct.
void PrintTo(const StepCase& step, std::ostream* out) {
    *out << step.name;
}

class StepLineTest : public UiFixture, public ::testing::WithParamInterface<StepCase> {};

// Both lengths enter the estimate: 100,000 + 50,000 - 40,960 leaves the 109,040 bytes behind the
// expected "0:11". Changing either one changes that text.
constexpr uint32_t kUamcLength = 100000;
constexpr uint32_t kFwupLength = 50000;

// `index` is the entry in the job and `bytes` what has been written of that entry, not of the
// whole job.
UpdateState Writing(uint32_t index, uint32_t bytes) {
    return {UpdatePhase::kWriting, index, bytes};
}

// "UAMC" then "FWUP", as the carried package has them.
UpdateJob TwoComponentJob() {
    // The order matters: the cases name entry 0 as UAMC and entry 1 as FWUP, and count has to
    // match the entries filled here.
    UpdateJob job;
    job.entries[0].kind = kKindUamc;
    job.entries[0].length = kUamcLength;
    job.entries[1].kind = kKindFwup;
    job.entries[1].length = kFwupLength;
    job.count = 2;
    return job;
}

TEST_P(StepLineTest, NamesTheStepWithItsTimeAndTheTimeLeftOnceKnown) {
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    // The states carry an index and a byte count; names and lengths come from this job, so it has
    // to be known before the first state arrives.
    progress.Follow(TwoComponentJob());
    // In the past, so the last state entered is not ahead of the clock.
    const uint32_t start = Clock::TickCount() - 60000;
    // The largest offset is 9000 ms, so the last state still lies about 51 s back. The estimate
    // must come from the stamps: in its case the clock is already some 56 s past the last one, and
    // "0:11" is still expected.
    for (const Entered& entered : GetParam().entered) {
        ASSERT_TRUE(
            CFirmUpProgressDlg::PostStep(progress.Handle(), entered.state, start + entered.atMs));
    }
    // The time in the step depends on how fast the clock runs during the test, so its digits are
    // left open. The estimate is exact: "Writing UAMC (1:00), about 0:11 left" matches.
    QString pattern = QRegularExpression::escape(QString::fromUtf8(GetParam().step)) +
                      QStringLiteral(R"( \((\d+):\d\d\))");
    if (GetParam().timeLeft != nullptr) {
        pattern += QStringLiteral(", about ") + QRegularExpression::escape(GetParam().timeLeft) +
                   QStringLiteral(" left");
    }
    // Anchored at both ends; without the end anchor, an estimate shown where none is expected
    // would still match.
    const QRegularExpression expected(QStringLiteral("^") + pattern + QStringLiteral("$"));
    EXPECT_TRUE(WaitFor([&] {
        return expected
            .match(QString::fromStdString(TextOf(progress, CFirmUpProgressDlg::kStepText)))
            .hasMatch();
    })) << TextOf(progress, CFirmUpProgressDlg::kStepText);
    // The bar follows kProgressMessage alone, even when the states report 40,960 bytes written.
    EXPECT_EQ(progress.ProgressPosition(), 0) << "steps moved the bar";
    progress.DestroyWindow();
}

// A single writing state gives no rate and so no time left; it takes two with bytes and time
// between them. The last case has an estimate first and must lose it on finishing. Leaving update
// mode and confirming share one text.
INSTANTIATE_TEST_SUITE_P(
    Phases, StepLineTest,
    ::testing::Values(StepCase{"BeforeTheFirstStep", {}, "Preparing the update", nullptr},
                      StepCase{"RestartingIntoUpdateMode",
                               {{{UpdatePhase::kEnteringUpdateMode}, 0}},
                               "Restarting the KRM-2468 into update mode",
                               nullptr},
                      StepCase{"WaitingForTheDevice",
                               {{{UpdatePhase::kWaitingForDevice}, 0}},
                               "Waiting for the KRM-2468 to get ready",
                               nullptr},
                      StepCase{"WritingTheFirst", {{Writing(0, 4096), 0}}, "Writing UAMC", nullptr},
                      StepCase{"FinishingTheFirst",
                               {{{UpdatePhase::kFinishing, 0, kUamcLength}, 0}},
                               "Finishing UAMC",
                               nullptr},
                      StepCase{"WritingTheSecond", {{Writing(1, 0), 0}}, "Writing FWUP", nullptr},
                      StepCase{"LeavingUpdateMode",
                               {{{UpdatePhase::kLeavingUpdateMode}, 0}},
                               "Restarting the KRM-2468 into normal mode",
                               nullptr},
                      StepCase{"BackInNormalMode",
                               {{{UpdatePhase::kConfirming}, 0}},
                               "Restarting the KRM-2468 into normal mode",
                               nullptr},
                      // 109,040 bytes left at 40,960 bytes per 4 s: 10.6 s, rounded up.
                      StepCase{"WritingLongEnoughToEstimate",
                               {{Writing(0, 0), 0}, {Writing(0, 40960), 4000}},
                               "Writing UAMC",
                               "0:11"},
                      StepCase{"NoTimeLeftWhileFinishing",
                               {{Writing(0, 0), 0},
                                {Writing(0, 40960), 4000},
                                {{UpdatePhase::kFinishing, 0, kUamcLength}, 9000}},
                               "Finishing UAMC",
                               nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

// The time in the step counts from the step's own start: a new step starts near 0:00 again.
TEST_F(UiFixture, TimeInTheStepCountsFromTheStepsStart) {
    // At real speed the patterns below leave room: 2:05 has 54 s to go before it no longer
    // matches, and a faster clock could use that up while waiting.
    Clock::SetSpeedup(1);
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    progress.Follow(TwoComponentJob());
    const auto shows = [&](const char* pattern) {
        const QRegularExpression expected(QString::fromUtf8(pattern));
        return WaitFor([&] {
            return expected
                .match(QString::fromStdString(TextOf(progress, CFirmUpProgressDlg::kStepText)))
                .hasMatch();
        });
    };
    // Read once, so that both stamps are measured from the same moment.
    const uint32_t now = Clock::TickCount();
    // 125,000 ms is 2:05, and the pattern accepts 2:00 to 2:59.
    ASSERT_TRUE(CFirmUpProgressDlg::PostStep(progress.Handle(), {UpdatePhase::kEnteringUpdateMode},
                                             now - 125000));
    ASSERT_TRUE(shows(R"(^Restarting the KRM-2468 into update mode \(2:[0-5]\d\)$)"))
        << TextOf(progress, CFirmUpProgressDlg::kStepText);
    // Entered 122 s after the first step. Had the time run on from there, the line would show 2:05
    // or more and miss the pattern's "0:".
    ASSERT_TRUE(CFirmUpProgressDlg::PostStep(progress.Handle(), {UpdatePhase::kWaitingForDevice},
                                             now - 3000));
    EXPECT_TRUE(shows(R"(^Waiting for the KRM-2468 to get ready \(0:[0-5]\d\)$)"))
        << TextOf(progress, CFirmUpProgressDlg::kStepText);
    progress.DestroyWindow();
}

}  // namespace
}  // namespace krm::test
