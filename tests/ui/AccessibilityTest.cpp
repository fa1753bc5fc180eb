// What a screen reader is told about the windows: every shown control named, the version boxes
// named after their labels and tied to them, the progress bar's value, and the warning's second
// cue beside red and bold. The offscreen platform has no accessibility bridge, so Qt raises no
// events here; accessibility.sh sees them over AT-SPI.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"
#include "framework/qt/CAccessibility.h"
#include "framework/qt/CDialogFace.h"
#include "tests/ui/LanguageName.h"
#include "tests/ui/UiFixture.h"
#include "ui/AppText.h"
#include "ui/CAboutDlg.h"
#include "ui/CFirmUpProgressDlg.h"
#include "ui/CLicenseDlg.h"
#include "ui/StatusFont.h"

namespace krm::test {
namespace {

// Qt keeps the interface in its own cache, so callers must not delete it. The helpers below use
// the result unchecked and need a widget that exists.
QAccessibleInterface* Accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// Names and texts as std::string, so that a failure prints them.
std::string NameOf(QWidget* widget) {
    return Accessible(widget)->text(QAccessible::Name).toStdString();
}

std::string DescriptionOf(QWidget* widget) {
    return Accessible(widget)->text(QAccessible::Description).toStdString();
}

std::string Text(int id) {
    return LoadText(id);
}

// Every shown control of `window` that has no name, as "objectName (role)".
QStringList UnnamedControls(QWidget* window) {
    QStringList unnamed;
    QAccessibleInterface* root = Accessible(window);
    // Looks at the direct accessible children of the window and does not descend into them. Hidden
    // ones are passed over, so the window has to be shown first, or an empty list proves nothing.
    // A name of spaces alone counts as none.
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child->state().invisible && child->text(QAccessible::Name).trimmed().isEmpty()) {
            unnamed << QStringLiteral("%1 (%2)")
                           .arg(child->object()->objectName())
                           .arg(static_cast<int>(child->role()));
        }
    }
    return unnamed;
}

// The parameter is the language number that the TEST_P cases hand to SetLanguage. The TEST_F case
// on this class has no parameter and must not call GetParam.
class AccessibilityTest : public UiFixture, public ::testing::WithParamInterface<int> {
  protected:
    static QLabel* Label(const CDialog& dialog, int id) {
        return qobject_cast<QLabel*>(CDialogFace::Control(dialog, id));
    }
    static bool StatusIs(const CMainDlg& dialog, int id) { return dialog.StatusId() == id; }
    // The string table marks the shortcut letter with '&', which the accessible name leaves out:
    // "&Close" is expected as "Close".
    static std::string ButtonName(int textId) {
        std::string name = LoadText(textId);
        std::erase(name, '&');
        return name;
    }
    static bool LabelledBy(QWidget* box, QWidget* label) {
        // Each relation pairs another object with its role towards the box. The match is by
        // object, so a different label with the same text does not count.
        for (const auto& [other, relation] : Accessible(box)->relations(QAccessible::Label)) {
            if (other->object() == label) {
                return true;
            }
        }
        return false;
    }
};

// Shown with its icon and told in the description exactly while the text is a warning; the text
// itself stays as the string table has it, in red and bold.
void ExpectWarningCue(const CDialog& dialog, int id, int textId, bool warning) {
    SCOPED_TRACE(::testing::Message() << "text " << textId);
    auto* label = qobject_cast<QLabel*>(CDialogFace::Control(dialog, id));
    // Leaves this helper only; the calling test goes on after the failure.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(dialog.GetDlgItemText(id), Text(textId));
    EXPECT_EQ(NameOf(label), Text(textId));
    EXPECT_EQ(DescriptionOf(label), warning ? Text(StatusFont::kWarningCueText) : "");
    // Comparing with `warning` checks both ways: red has to be there for a warning and gone for
    // any other text.
    EXPECT_EQ(label->palette().color(QPalette::WindowText) == QColor(255, 0, 0), warning);
    QLabel* cue = CAccessibility::WarningCue(label);
    // A cue that exists but is hidden counts as no cue, so the label may keep it for the next
    // warning.
    EXPECT_EQ(cue != nullptr && cue->isVisibleTo(CDialogFace::Widget(dialog)), warning);
    if (warning && cue != nullptr) {
        EXPECT_FALSE(cue->pixmap().isNull());
        EXPECT_EQ(NameOf(cue), Text(StatusFont::kWarningCueText));
        // Clear of the text and of every other control.
        const QRect text = label->contentsRect().translated(label->pos());
        // The text area was moved by the label's position into the parent's coordinates, the ones
        // the cue's geometry uses as its sibling.
        EXPECT_FALSE(cue->geometry().intersects(text)) << "cue over the text";
        // Only direct children share those coordinates, so deeper widgets cannot be compared this
        // way. The label itself is exempt because its frame may reach under the cue; its text was
        // checked above.
        for (QWidget* other : CDialogFace::Widget(dialog)->findChildren<QWidget*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            EXPECT_TRUE(other == cue || other == label || other->isHidden() ||
                        !other->geometry().intersects(cue->geometry()))
                << "cue over " << other->objectName().toStdString();
        }
    }
}

TEST_P(AccessibilityTest, LicenceControlsAreNamedAndTheAgreementIsNamedAfterTheWindow) {
    SetLanguage(GetParam());
    // Starts out non-empty, so the test fails if the licence action never runs.
    QStringList unnamed = {QStringLiteral("not looked at")};
    std::string agreementName;
    QAccessible::Role agreementRole = QAccessible::NoRole;
    // The checks' inputs are copied out while the licence is open, since its widgets may be gone
    // once OpenMainDialog returns. Accepting comes last because it ends that window.
    auto dialog = OpenMainDialog([&](QWidget* licence) {
        unnamed = UnnamedControls(licence);
        auto* view = licence->findChild<QTextEdit*>(
            QString::fromStdString(CDialog::ControlName(CLicenseDlg::kTextView)));
        agreementName = NameOf(view);
        agreementRole = Accessible(view)->role();
        ModalDriver::AcceptLicence()(licence);
    });
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString();
    EXPECT_EQ(agreementName, Text(506));
    EXPECT_EQ(agreementRole, QAccessible::EditableText);
    CloseMainDialog(dialog);
}

TEST_P(AccessibilityTest, VersionBoxesAreNamedAfterTheirLabelsAndEveryControlIsNamed) {
    SetLanguage(GetParam());
    PlugDevice("uamc=3.12,fwup=3.12");
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    // The status line and the version box are separate signs, and the names below depend on both.
    ASSERT_TRUE(WaitFor([&] { return TextOf(*dialog, CMainDlg::kCurrentVersionBox) == "3.12"; }));

    const QStringList unnamed = UnnamedControls(CDialogFace::Widget(*dialog));
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString();
    struct Box {
        int box;
        int label;
        std::string version;
    };
    // Only 3.12 comes from the plugged device; 3.13 is the version on offer, so a swap of the two
    // boxes would be noticed.
    for (const Box& box : {Box{CMainDlg::kCurrentVersionBox, CMainDlg::kCurrentLabel, "3.12"},
                           Box{CMainDlg::kUpdatedVersionBox, CMainDlg::kUpdatedLabel, "3.13"}}) {
        QWidget* widget = CDialogFace::Control(*dialog, box.box);
        QWidget* label = CDialogFace::Control(*dialog, box.label);
        // The expected name is the label's text, a space and the version, so a reader hears which
        // version the number is.
        EXPECT_EQ(NameOf(widget), TextOf(*dialog, box.label) + ' ' + box.version);
        EXPECT_TRUE(LabelledBy(widget, label)) << "box " << box.box;
    }
    EXPECT_EQ(NameOf(CDialogFace::Control(*dialog, CMainDlg::kStatusLine)), Text(4000));
    for (const auto& [id, textId] :
         {std::pair{CMainDlg::kStartButton, 607}, std::pair{CMainDlg::kCloseButton, 601}}) {
        EXPECT_EQ(Accessible(CDialogFace::Control(*dialog, id))->role(), QAccessible::Button);
        EXPECT_EQ(NameOf(CDialogFace::Control(*dialog, id)), ButtonName(textId));
    }

    // A version that changes renames its box.
    UnplugDevice();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4001); }));
    // Without a device the name is the label's text alone, with neither the old version nor a
    // trailing space.
    EXPECT_EQ(NameOf(CDialogFace::Control(*dialog, CMainDlg::kCurrentVersionBox)),
              TextOf(*dialog, CMainDlg::kCurrentLabel));
    CloseMainDialog(dialog);
}

// Takes one status line through two warnings and then two plain texts, so the cue has to be taken
// away again as well as shown.
TEST_F(AccessibilityTest, WarningCueFollowsTheStatusLine) {
    inhibitSource.refuse = false;
    auto dialog = OpenMainDialog();
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4001); }));
    ExpectWarningCue(*dialog, CMainDlg::kStatusLine, 4001, true);
    PlugDevice("uamc=3.12,fwup=3.12");
    ASSERT_TRUE(WaitFor([&] { return StatusIs(*dialog, 4000); }));
    ExpectWarningCue(*dialog, CMainDlg::kStatusLine, 4000, true);
    dialog->ClickDlgItem(CMainDlg::kStartButton);
    // Checked without waiting: the click has to change the status before it returns.
    ASSERT_TRUE(StatusIs(*dialog, 4004));
    ExpectWarningCue(*dialog, CMainDlg::kStatusLine, 4004, false);
    // A whole update runs here, so this wait gets a limit of its own. The final text has to be in
    // place as soon as the state is Finished.
    ASSERT_TRUE(WaitFor([&] { return dialog->State() == CMainDlg::Finished; }, 60000));
    ExpectWarningCue(*dialog, CMainDlg::kStatusLine, 4005, false);
    CloseMainDialog(dialog);
}

TEST_P(AccessibilityTest, ProgressWindowNamesItsBarAndExposesItsValue) {
    SetLanguage(GetParam());
    CFirmUpProgressDlg progress;
    ASSERT_TRUE(progress.Create(nullptr));
    // UnnamedControls skips invisible controls, so the window is shown before it is asked.
    progress.ShowWindow(true);
    const QStringList unnamed = UnnamedControls(CDialogFace::Widget(progress));
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString();
    QWidget* bar = CDialogFace::Control(progress, CFirmUpProgressDlg::kProgressBar);
    EXPECT_EQ(NameOf(bar), Text(505));
    ASSERT_TRUE(CDialog::Post(progress.Handle(), CFirmUpProgressDlg::kProgressMessage, 42, 0));
    // The position is posted, not set directly, and changes only once the event loop has delivered
    // the message.
    ASSERT_TRUE(WaitFor([&] { return progress.ProgressPosition() == 42; }));
    // An assertion, because the next line dereferences the interface.
    ASSERT_NE(Accessible(bar)->valueInterface(), nullptr);
    EXPECT_EQ(Accessible(bar)->valueInterface()->currentValue().toInt(), 42);
    ExpectWarningCue(progress, CFirmUpProgressDlg::kWarningText, 4002, true);
    progress.DestroyWindow();
}

TEST_P(AccessibilityTest, AboutBoxControlsAreNamed) {
    SetLanguage(GetParam());
    QStringList unnamed = {QStringLiteral("not looked at")};
    // Queued before DoModal, which blocks until the box closes. The action collects the names
    // first and then presses Esc, without which the test would not get past DoModal.
    modals.Then([&](QWidget* about) {
        unnamed = UnnamedControls(about);
        ModalDriver::PressKey(Qt::Key_Escape)(about);
    });
    CAboutDlg about;
    about.DoModal(nullptr);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u',').toStdString();
}

// Runs each TEST_P case once for languages 0, 1 and 2; the warning cue test is a TEST_F and runs
// once.
INSTANTIATE_TEST_SUITE_P(Languages, AccessibilityTest, ::testing::Values(0, 1, 2), LanguageName);

}  // namespace
}  // namespace krm::test
